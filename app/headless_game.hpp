// The game session on the headless backend, stepped frame by frame. The
// headless main drives it from the command line; scenario tests drive it
// directly through the same calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/session.hpp"
#include "platform/headless/headless.hpp"
#include "platform/headless/script.hpp"

namespace lajur::app {

class HeadlessGame {
 public:
  // Uses the game's own kinds and rooms unless others are given.
  explicit HeadlessGame(const std::string& data_dir, const GameData* data = nullptr);
  HeadlessGame(const std::string& data_dir, const Registry& kinds, const RoomSet& rooms);
  explicit HeadlessGame(const Options& options);

  // Enters the start-up room, or `room` after giving every global its start value.
  bool start(std::string_view room = {}) { return session_.start(room); }
  void apply(const headless::ScriptAction& action);
  // Runs one frame up to its drawing; finish_frame() then makes its room change.
  void advance_frame() { session_.advance_frame(); }
  void finish_frame();
  void step(int frames = 1);
  std::string dump() const;
  // The bot plays the lane keys before each frame while it is on.
  void set_autoplay(bool on) { session_.set_autoplay(on); }
  bool autoplay() const { return session_.autoplay(); }

  Session& session() { return session_; }
  headless::Backend& backend() { return backend_; }
  World& world() { return session_.world(); }
  core::Globals& globals() { return session_.globals(); }
  Input& input() { return session_.input(); }
  Draw& draw() { return session_.draw(); }
  headless::HeadlessSound& sound() { return backend_.sound; }
  headless::HeadlessDevice& device() { return backend_.device; }
  ini::DiskFileStore& files() { return session_.files(); }
  const std::vector<std::string>& files_written() const { return files_written_; }

 private:
  void record_files();

  headless::Backend backend_;
  Session session_;
  std::vector<std::string> files_written_;
};

}  // namespace lajur::app
