// The command line every front end shares.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lajur::app {

struct Options {
  bool headless = false;
  bool help = false;
  long frames = -1;  // -1: until the game quits
  std::string room;
  std::string data_dir;
  std::string script;
  bool autoplay = false;
  std::optional<std::string> record;  // the music to record against
  bool dump_all = false;
  std::set<long> dump_frames;
  bool debug_fps = false;        // place the frame-rate read-out in song rooms
  bool prototype_frets = false;  // place the prototype frets in the recording room
  double slow_draw_ms = 0;       // every fourth frame's drawing takes this much longer
  bool sync_stats = false;       // print how far each picture's rig was from the music heard (desktop)
  // The player's offsets for this run, instead of the calibration's saved ones.
  std::optional<double> audio_offset_ms, display_offset_ms;
  bool from_page = false;  // read from the page's address, so messages name its keys
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is sound
};

ParseResult parse_options(const std::vector<std::string>& args);
std::string usage();
std::string default_data_dir();

}  // namespace lajur::app
