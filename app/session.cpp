/*
 * Wires one run together and steps it. Both public ways in meet in the constructor that takes
 * kinds and rooms: it builds the world over the session's own members, copies the run's options
 * into the globals and loads the controls. After problem_with() has found nothing, a caller enters
 * a room with start() and then calls frame() repeatedly, or advance_frame() and finish_frame() in
 * that order.
 */
#include "app/session.hpp"

#include "core/calibration.hpp"
#include "core/catalogue.hpp"
#include "core/controls.hpp"
#include "core/saved_files.hpp"
#include "core/startup.hpp"
#include "tools/recording.hpp"

namespace lajur::app {

namespace {

// The view points into `o` or at a constant, so it must not outlive the options.
std::string_view start_room(const Options& o) { return o.record ? tools::kRecordingRoom : std::string_view(o.room); }

}  // namespace

Session::Session(const Options& options, Sound& sound, Device& device, const GameData& data)
    : Session(options, sound, device, data.kinds, data.rooms) {}

Session::Session(const Options& options, Sound& sound, Device& device, const Registry& kinds, const RoomSet& rooms)
    : options_(options),
      store_(options.data_dir),
      ini_(store_),
      world_(kinds, rooms, Services{draw_, sound, device, input_, ini_}, globals_) {
  core::RunOptions& run = globals_.run;
  if (options.record) run.recording_music = *options.record;
  run.prototype_frets = options.prototype_frets;
  run.frame_rate_readout = options.debug_fps;
  autoplay_ = options.autoplay;
  core::load_controls(world_);
  apply_offset_options();
}

// A real front end plays with the player's calibration; a test sets its own.
Session::Session(const Options& options, const FrontEndServices& services)
    : Session(options, services.sound, services.device) {
  store_.on_written = services.file_written;
  globals_.calibration = core::read_calibration(world_);
  // The calibration just read replaced the whole struct, so the offsets given as options are laid
  // over it a second time.
  apply_offset_options();
}

void Session::apply_offset_options() {
  if (options_.audio_offset_ms) globals_.calibration.audio_ms = *options_.audio_offset_ms;
  if (options_.display_offset_ms) globals_.calibration.display_ms = *options_.display_offset_ms;
}

std::string Session::problem_with(const Options& o) {
  const GameData& data = game_data();
  if (!data.problems.empty()) return "the game's data is broken:\n" + data.problems;
  // Only a recording has more to check here; an unknown room comes to light in start().
  if (!o.record) return {};
  if (!o.room.empty())
    return o.from_page ? "record= opens the recording room; leave out room="
                       : "--record opens the recording room; leave out --room";
  return tools::recording_music_problem(*o.record);
}

std::string Session::start() {
  const std::string_view room = start_room(options_);
  if (start(room)) return {};
  return "unknown room '" + std::string(room) + "'";
}

bool Session::start(std::string_view room) { return core::start_game(world_, room); }

FramePicture Session::frame() {
  advance_frame();
  // The room change below may leave the room; the picture is this room's.
  const FramePicture picture{&draw_, world_.view(), world_.renders_3d(), world_.room().name, world_.room_frame() == 0};
  finish_frame();
  return picture;
}

void Session::advance_frame() {
  // The bot goes first, so that its key presses are in the input the world reads in this same
  // frame.
  if (autoplay_) bot_.before_frame(world_, input_);
  world_.advance();
}

void Session::finish_frame() {
  world_.finish();
  // Counted last: the first frame runs with frames_ at 0, and frame() returns with it at 1.
  ++frames_;
}

void Session::set_autoplay(bool on) {
  // Only a switch from on to off lets go of the bot's keys; otherwise a lane it was holding would
  // stay pressed.
  if (autoplay_ && !on) bot_.release_all(input_);
  autoplay_ = on;
}

std::string Session::set_recording_music(std::string_view music) {
  std::string problem = tools::recording_music_problem(music);
  if (problem.empty()) globals_.run.recording_music = std::string(music);
  return problem;
}

std::vector<std::string> Session::song_music() {
  std::vector<std::string> music;
  for (const core::SongSlot& s : core::slots())
    if (!s.music.empty()) music.emplace_back(s.music);
  // The click track belongs to no slot, so it is added by hand.
  music.emplace_back(core::kClickTrack);
  return music;
}

}  // namespace lajur::app
