// The game session: one run of the game on a front end's sound and device.
// It owns the world and all that the world's handlers reach (the globals,
// the input, the recorded picture, the saved files), the autoplay bot and
// the run's options, and runs the game one logic frame at a time. Each of
// the three mains builds one and hands its callbacks to its backend.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/game.hpp"
#include "app/options.hpp"
#include "core/globals.hpp"
#include "platform/device/device.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/front_end.hpp"
#include "platform/engine/world.hpp"
#include "platform/ini/ini.hpp"
#include "platform/sound/sound.hpp"
#include "play/autoplay.hpp"

namespace lajur::app {

class Session {
 public:
  // The game's own kinds and rooms unless others are given.
  Session(const Options& options, Sound& sound, Device& device, const GameData& data = game_data());
  Session(const Options& options, Sound& sound, Device& device, const Registry& kinds, const RoomSet& rooms);
  // On a real front end's services: saved files are reported to it as well.
  Session(const Options& options, const FrontEndServices& services);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // What keeps these options from running the game at all (broken game
  // data, --record with --room, a music that is no song's); empty when
  // nothing does. Every front end asks before it opens anything.
  static std::string problem_with(const Options& options);

  // Enters the room the options ask for (the start-up room, --room, or the
  // recording room for --record); an unknown room's problem text otherwise.
  std::string start();
  // Enters the start-up room, or `room` after giving every global its start value.
  bool start(std::string_view room);

  void event(const InputEvent& e) { input_.take(e); }
  // One logic frame, and what it leaves to show.
  FramePicture frame();
  // The same frame in two halves: everything up to its drawing, then its room change.
  void advance_frame();
  void finish_frame();
  // The game ends (window closed, page left, or it quit): the room ends as in a room change.
  void quit() { world_.shutdown(); }

  // The bot plays the lane keys before each frame while it is on.
  void set_autoplay(bool on);
  bool autoplay() const { return autoplay_; }
  // The music the recording room records against; a problem's text when
  // `music` is no playable song's, and the choice stays.
  std::string set_recording_music(std::string_view music);
  const std::string& recording_music() const { return globals_.run.recording_music; }
  void set_prototype_frets(bool on) { globals_.run.prototype_frets = on; }

  // Every song's music, and the calibration's click track: what a front
  // end's clock follows while it plays, and the web fetches as music.
  static std::vector<std::string> song_music();
  // What a real front end's clock and pictures take from the calibration:
  // the display offset. The audio offset is the game's own, the same on
  // every front end and headless: a song room starts its rig back by it.
  OutputLatency output_latency() const { return {0, globals_.calibration.display_ms / 1000}; }

  World& world() { return world_; }
  core::Globals& globals() { return globals_; }
  const core::Globals& globals() const { return globals_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Draw& draw() { return draw_; }
  ini::DiskFileStore& files() { return store_; }
  const Options& options() const { return options_; }
  long frames_run() const { return frames_; }

 private:
  void apply_offset_options();

  Options options_;
  Input input_;
  Draw draw_;
  ini::DiskFileStore store_;
  ini::Service ini_;
  core::Globals globals_;
  World world_;
  play::Autoplay bot_;
  bool autoplay_ = false;
  long frames_ = 0;
};

}  // namespace lajur::app
