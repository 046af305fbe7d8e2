// A headless game for the menu screens: runs frames while keeping what each
// frame asked of the device, the sound and the saved files, taps and drags
// in touch space, and reads the frame's texts and pictures back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless_game.hpp"
#include "core/globals.hpp"
#include "platform/ini/ini.hpp"
#include "tests/test_support.hpp"

namespace lajur::test {

struct DrawnText {
  std::string text, font;
  double x, y, wrap;
  std::uint32_t colour;
};

struct DrawnPicture {
  std::string picture;
  double x, y, scale;
};

// What the frames since the last clear() asked for.
struct Records {
  std::vector<std::string> sounds;  // "name:event"
  std::vector<std::string> messages, urls, files;
  std::vector<headless::BannerCall> banner;
  bool quit = false;
  std::vector<std::string> rooms;  // the room of every frame run
  void clear() { *this = Records{}; }
  int count_sound(std::string_view s) const {
    int n = 0;
    for (const std::string& e : sounds) n += e == s;
    return n;
  }
};

class MenuGame {
 public:
  // A game on `dir`'s data folder; a second MenuGame on the same folder is the next run.
  explicit MenuGame(const TempDir& dir) : dir_(dir), game_(dir.str()) {}

  app::HeadlessGame& game() { return game_; }
  World& world() { return game_.world(); }
  core::Globals& g() { return game_.globals(); }
  Input& input() { return game_.input(); }
  Records records;

  void start(std::string_view room = {}) {
    heading_to_.clear();
    ASSERT_TRUE(game_.start(room)) << room;
  }
  // The room the next frame runs in: a room change asked for in the last
  // frame counts at once.
  const std::string& room() { return heading_to_.empty() ? world().room().name : heading_to_; }

  // One frame, keeping its records; the last frame's dump when asked for.
  void frame() {
    game_.advance_frame();
    collect();
    if (keep_dump) last_dump = game_.dump();
    heading_to_ = world().pending_room();
    game_.finish_frame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs frames until the room is `name` or `limit` frames have passed.
  bool run_until_room(std::string_view name, int limit) {
    for (int i = 0; i < limit && room() != name; ++i) frame();
    return room() == name;
  }

  // The first living instance of a kind (awake), or nullptr.
  Instance* find(std::string_view kind) { return world().first(world().kind_id(kind)); }
  int count(std::string_view kind) { return world().count(world().kind_id(kind)); }

  // The centre of an instance's box in touch space (the view's 640 x 960 mapped to the screen).
  std::pair<double, double> touch_point(std::string_view kind) {
    Instance* inst = find(kind);
    EXPECT_NE(inst, nullptr) << kind;
    if (!inst) return {-1, -1};
    const Box b = world().bounds(*inst);
    const View& v = world().view();
    return {((b.x1 + b.x2) / 2 - v.x) * 640 / v.w, ((b.y1 + b.y2) / 2 - v.y) * 960 / v.h};
  }
  // A tap: down in one frame, up in the next.
  void tap_at(double x, double y, int finger = 1) {
    input().touch_down(finger, x, y);
    frame();
    input().touch_up(finger);
    frame();
  }
  void tap(std::string_view kind) {
    const auto [x, y] = touch_point(kind);
    tap_at(x, y);
  }
  void press_back() {
    input().key_down(Key::Back);
    frame();
    input().key_up(Key::Back);
    frame();
  }

  // The last frame's drawing.
  std::vector<DrawnText> texts() {
    std::vector<DrawnText> out;
    const Draw& d = game_.draw();
    for (const DrawCmd& c : d.commands())
      if (c.op == DrawOp::Text)
        out.push_back({std::string(d.text_of(c)), std::string(d.font_of(c)), c.a[0], c.a[1], c.a[2],
                       static_cast<std::uint32_t>(c.i) & 0xFFFFFFu});
    return out;
  }
  std::vector<DrawnPicture> pictures() {
    std::vector<DrawnPicture> out;
    const Draw& d = game_.draw();
    for (const DrawCmd& c : d.commands())
      if (c.op == DrawOp::Sprite) out.push_back({std::string(d.text_of(c)), c.a[0], c.a[1], c.a[2]});
    return out;
  }
  int count_picture(std::string_view picture) {
    int n = 0;
    for (const DrawnPicture& p : pictures()) n += p.picture == picture;
    return n;
  }
  // Saved files in the data folder.
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }
  void write_file(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
  bool has_file(const std::string& name) const { return std::filesystem::exists(file(name)); }
  // A key's value in a saved file; nullopt when the file or key is missing.
  std::optional<std::string> saved(const std::string& name, std::string_view section, std::string_view key) const {
    std::ifstream in(file(name));
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const ini::Document doc = ini::Document::parse(text);
    const std::string* v = doc.get(section, key);
    return v ? std::optional<std::string>(*v) : std::nullopt;
  }

  bool keep_dump = false;
  std::string last_dump;

 private:
  void collect() {
    for (const auto& e : game_.sound().events) records.sounds.push_back(e.sound + ":" + e.event);
    const headless::HeadlessDevice& d = game_.device();
    records.messages.insert(records.messages.end(), d.messages.begin(), d.messages.end());
    records.urls.insert(records.urls.end(), d.urls.begin(), d.urls.end());
    records.banner.insert(records.banner.end(), d.banner.begin(), d.banner.end());
    records.quit = records.quit || d.quit_now;
    const auto& written = game_.files_written();
    records.files.insert(records.files.end(), written.begin(), written.end());
    records.rooms.push_back(world().room().name);
  }

  const TempDir& dir_;
  app::HeadlessGame game_;
  std::string heading_to_;
};

// A fresh data folder and a game on it.
class MenuTest : public ::testing::Test {
 protected:
  TempDir dir;
  MenuGame m{dir};
};

}  // namespace lajur::test
