// A soak of the real game, headless: a million frames (or the count given)
// of random input from a fixed seed, lane keys, pause keys, the back key,
// touches anywhere, suspensions, the network and the bot, through the song
// rooms, their result rooms, the song list and the settings. A room the
// input does not leave in a while is left for the next of a tour, and a game
// that quits starts again. Prints the resident memory at the start, after
// warming up and at the end, and the frames per second. No asserts.
// Usage: soak_bench [FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/catalogue.hpp"
#include "platform/headless/script.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

using Clock = std::chrono::steady_clock;
using Action = headless::ScriptAction;

// The resident and the highest resident memory of this process, in MB.
std::pair<double, double> resident_mb() {
  std::ifstream status("/proc/self/status");
  double rss = 0, hwm = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) / 1024;
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::atof(line.c_str() + 6) / 1024;
  }
  return {rss, hwm};
}

enum class Place { Song, Result, List, Settings, Menu, Other };

Place place_of(const std::string& room) {
  for (const core::SongSlot& s : core::slots()) {
    if (!s.playable()) continue;
    if (room == s.song_room) return Place::Song;
    if (room == s.result_room) return Place::Result;
  }
  if (room == "list_lagu") return Place::List;
  if (room == "room_setting") return Place::Settings;
  if (room == "menu") return Place::Menu;
  return Place::Other;
}

constexpr const char* kPlaceNames[] = {"song rooms", "result rooms", "song list", "settings", "menu", "other"};

// The rooms a stuck soak goes on to, in turn: every song and its result room between the menus.
std::vector<std::string> tour() {
  std::vector<std::string> rooms;
  for (const core::SongSlot& s : core::slots()) {
    if (!s.playable()) continue;
    rooms.insert(rooms.end(), {"list_lagu", std::string(s.song_room), std::string(s.result_room), "room_setting"});
  }
  return rooms;
}

class Soak {
 public:
  explicit Soak(const std::string& data_dir) : data_dir_(data_dir), rooms_(tour()) { restart("menu"); }

  void frame() {
    random_input();
    game_->step();
    const std::string room(game_->world().room().name);
    ++frames_in_[static_cast<int>(place_of(room))];
    if (room != room_) entered(room);
    else if (++frames_here_ > patience(room)) go_on();
    if (game_->device().quit_requested()) {
      ++restarts_;
      restart("menu");
    }
  }

  void report() const {
    for (int p = 0; p < 6; ++p) std::printf("  %-13s %9lld frames\n", kPlaceNames[p], frames_in_[p]);
    std::printf(
        "  rooms entered %lld, songs ended in their result room %lld, tour steps %lld, restarts after quitting %lld\n",
        rooms_entered_, songs_ended_, tour_steps_, restarts_);
  }

 private:
  void restart(const std::string& room) {
    game_ = std::make_unique<app::HeadlessGame>(data_dir_);
    game_->start(room);
    room_.clear();
  }

  // A song room lasts its intro and a three-minute song; menus a few seconds of play.
  static long patience(const std::string& room) { return place_of(room) == Place::Song ? 12000 : 1500; }

  void entered(const std::string& room) {
    if (place_of(room_) == Place::Song && place_of(room) == Place::Result) ++songs_ended_;
    room_ = room;
    frames_here_ = 0;
    ++rooms_entered_;
    // Half the songs are left to the bot, undisturbed, so they end in their result rooms.
    bot_plays_ = place_of(room) == Place::Song && chance_(rng_) < 0.5;
    game_->set_autoplay(bot_plays_);
  }

  void go_on() {
    ++tour_steps_;
    game_->start(rooms_[next_ % rooms_.size()]);
    ++next_;
    room_.clear();
  }

  void apply(Action::Type type, Key key = key_of('A')) {
    Action a;
    a.type = type;
    a.key = key;
    game_->apply(a);
  }

  void touch(Action::Type type, int id, double x, double y) {
    Action a;
    a.type = type;
    a.touch_id = id;
    a.x = x;
    a.y = y;
    game_->apply(a);
  }

  void random_input() {
    static constexpr Key kLaneKeys[] = {key_of('A'), key_of('S'), key_of('D'), key_of('F'), key_of('G')};
    static constexpr Key kOtherKeys[] = {key_of('Z'), key_of('X'), key_of('C'), key_of('Y'),
                                         key_of('T'), Key::Space,  Key::Up,     Key::Down};
    if (chance_(rng_) < 0.08) {
      const int lane = static_cast<int>(rng_() % 5);
      apply(lane_down_[lane] ? Action::Release : Action::Press, kLaneKeys[lane]);
      lane_down_[lane] = !lane_down_[lane];
    }
    if (bot_plays_) return;
    if (chance_(rng_) < 0.01) {
      const Key k = kOtherKeys[rng_() % std::size(kOtherKeys)];
      apply(Action::Press, k);
      apply(Action::Release, k);
    }
    if (back_down_) {
      apply(Action::Release, Key::Back);
      back_down_ = false;
    } else if (chance_(rng_) < 0.002) {
      apply(Action::Press, Key::Back);
      back_down_ = true;
    }
    if (finger_frames_ > 0 && --finger_frames_ == 0) touch(Action::TouchUp, finger_, 0, 0);
    else if (finger_frames_ == 0 && chance_(rng_) < 0.02) {
      finger_ = static_cast<int>(rng_() % 4);
      finger_frames_ = 1 + static_cast<int>(rng_() % 12);
      touch(Action::TouchDown, finger_, chance_(rng_) * 640, chance_(rng_) * 960);
    } else if (finger_frames_ > 0 && chance_(rng_) < 0.3) {
      touch(Action::TouchMove, finger_, chance_(rng_) * 640, chance_(rng_) * 960);
    }
    if (chance_(rng_) < 0.0003) apply(Action::Suspend);
    if (chance_(rng_) < 0.001) game_->device().network = !game_->device().network;
    if (chance_(rng_) < 0.002) game_->device().answers.push_back(chance_(rng_) < 0.5);
  }

  std::string data_dir_;
  std::vector<std::string> rooms_;
  std::unique_ptr<app::HeadlessGame> game_;
  std::mt19937 rng_{8};
  std::uniform_real_distribution<double> chance_{0.0, 1.0};
  bool lane_down_[5] = {};
  bool back_down_ = false, bot_plays_ = false;
  int finger_ = 0, finger_frames_ = 0;
  std::string room_;
  long frames_here_ = 0;
  size_t next_ = 0;
  long long frames_in_[6] = {};
  long long rooms_entered_ = 0, songs_ended_ = 0, tour_steps_ = 0, restarts_ = 0;
};

}  // namespace
}  // namespace lajur

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
  lajur::test::TempDir dir;
  lajur::Soak soak(dir.str());
  const auto [rss_start, hwm_start] = lajur::resident_mb();
  (void)hwm_start;
  constexpr long kWarmUp = 20000;
  double rss_warm = 0;
  const auto started = lajur::Clock::now();
  for (long f = 0; f < frames; ++f) {
    soak.frame();
    if (f + 1 == kWarmUp) rss_warm = lajur::resident_mb().first;
  }
  const double seconds = std::chrono::duration<double>(lajur::Clock::now() - started).count();
  const auto [rss_end, hwm_end] = lajur::resident_mb();
  std::printf("soak: %ld frames of random input in %.1f s: %.0f frames/s (%.0fx real time)\n", frames, seconds,
              frames / seconds, frames / seconds / 60);
  std::printf(
      "soak: resident memory %.1f MB at the start, %.1f MB after %ld frames, %.1f MB at the end (highest %.1f MB)\n",
      rss_start, rss_warm, kWarmUp, rss_end, hwm_end);
  soak.report();
  return 0;
}
