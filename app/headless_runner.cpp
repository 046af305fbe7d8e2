/*
 * Runs the game without a window in a frame loop of its own: each pass applies the script actions
 * due, advances, dumps if asked and finishes. Game data, recording options, script and room are
 * checked before the loop, and a failure there returns 2.
 */
#include "app/headless_runner.hpp"

#include <iostream>

#include "app/game.hpp"
#include "app/headless_game.hpp"
#include "platform/ini/ini.hpp"
#include "song/song_room.hpp"
#include "tools/recording.hpp"

namespace lajur::app {

int run_headless(const Options& o, std::ostream& out, std::ostream& err) {
  const GameData& data = game_data();
  if (!data.problems.empty()) {
    err << "lajur: the game's data is broken:\n" << data.problems;
    return 2;
  }
  std::string room = o.room;
  tools::set_prototype_frets(o.prototype_frets);
  if (o.record) {
    if (!room.empty()) {
      err << "lajur: --record opens the recording room; leave out --room\n";
      return 2;
    }
    if (const std::string problem = tools::set_recording_music(*o.record); !problem.empty()) {
      err << "lajur: " << problem << "\n";
      return 2;
    }
    room = tools::kRecordingRoom;
  }
  std::vector<headless::ScriptAction> script;
  if (!o.script.empty()) {
    const auto text = ini::read_whole_file(o.script);
    if (!text) {
      err << "lajur: cannot read the script " << o.script << "\n";
      return 2;
    }
    std::optional<headless::ScriptError> error;
    script = headless::parse_script(*text, &error);
    if (error) {
      err << o.script << ":" << error->line << ": " << error->message << "\n";
      return 2;
    }
  }

  song::show_frame_rate_readout(o.debug_fps);
  HeadlessGame game(o.data_dir, &data);
  game.set_autoplay(o.autoplay);
  if (!game.start(room)) {
    err << "lajur: unknown room '" << room << "'\n";
    return 2;
  }
  size_t next = 0;
  // A negative o.frames, the default, sets no limit, so only a quit ends the loop.
  for (long frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    // next moves on only past actions of the current frame, so the script has to be in frame
    // order. With actions at frames 3, 3 and 7, frame 3 applies two and the third waits for frame
    // 7; one out of order would hold up all behind it.
    for (; next < script.size() && script[next].frame == frame; ++next) game.apply(script[next]);
    game.advance_frame();
    if (o.dump_all || o.dump_frames.count(frame)) out << game.dump() << '\n';
    // Read before finish_frame() so that it is the value this frame left. The quitting frame is
    // still dumped and finished before the world shuts down.
    const bool quit = game.device().quit_now;
    game.finish_frame();
    if (quit) {
      game.world().shutdown();
      break;
    }
  }
  out.flush();
  return 0;
}

}  // namespace lajur::app
