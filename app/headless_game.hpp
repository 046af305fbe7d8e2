// The real game on the headless backend, stepped frame by frame. The
// headless runner drives it from the command line; scenario tests drive it
// directly through the same calls.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/globals.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"
#include "platform/headless/headless.hpp"
#include "platform/headless/script.hpp"
#include "platform/ini/ini.hpp"
#include "play/autoplay.hpp"

namespace lajur::app {

struct GameData;

class HeadlessGame {
 public:
  // Uses the game's own kinds and rooms unless others are given.
  explicit HeadlessGame(const std::string& data_dir, const GameData* data = nullptr);
  HeadlessGame(const std::string& data_dir, const Registry& kinds, const RoomSet& rooms);

  // Enters the start-up room, or `room` after giving every global its start value.
  bool start(std::string_view room = {});
  void apply(const headless::ScriptAction& action);
  // Runs one frame up to its drawing; finish_frame() then makes its room change.
  void advance_frame();
  void finish_frame();
  void step(int frames = 1);
  std::string dump() const;
  // The bot plays the lane keys before each frame while it is on.
  void set_autoplay(bool on);
  bool autoplay() const { return autoplay_; }

  World& world() { return world_; }
  core::Globals& globals() { return globals_; }
  Input& input() { return input_; }
  Draw& draw() { return draw_; }
  headless::HeadlessSound& sound() { return sound_; }
  headless::HeadlessDevice& device() { return device_; }
  ini::DiskFileStore& files() { return store_; }
  const std::vector<std::string>& files_written() const { return files_written_; }

 private:
  headless::HeadlessSound sound_;
  headless::HeadlessDevice device_;
  Input input_;
  Draw draw_;
  ini::DiskFileStore store_;
  ini::Service ini_;
  core::Globals globals_;
  World world_;
  std::vector<std::string> files_written_;
  play::Autoplay bot_;
  bool autoplay_ = false;
};

}  // namespace lajur::app
