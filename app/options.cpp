/*
 * Turns the command line into an Options value, and supplies the usage text and the default data
 * folder. parse_options() walks the arguments once from left to right and stops at the first bad
 * one, leaving a message in error. The helpers before it convert the text of one value and return
 * false when it does not fit. Nothing is printed here; that is left to the caller.
 */
#include "app/options.hpp"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/run_options.hpp"
#include "core/timing.hpp"
#include "platform/headless/script.hpp"

namespace lajur::app {

namespace {

// Writes *out only on success, so a failed parse leaves the caller's value as it was.
bool to_long(const std::string& s, long* out) {
  const std::optional<long> v = headless::parse_whole_number(s);
  if (v) *out = *v;
  return v.has_value();
}

// Milliseconds, fractions allowed, within a device's reach.
bool to_offset(const std::string& s, std::optional<double>* out) {
  // strtod reads nothing from an empty string and leaves end at its terminator, so without this
  // test it would pass as 0.
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // end has to reach the terminator, which refuses "12ms". The range test is written as a negation
  // to refuse NaN too: every ordered comparison with NaN is false, so a plain "greater than the
  // limit" would let it through.
  if (*end != '\0' || !(std::fabs(v) <= core::kMostOffsetMs)) return false;
  *out = v;
  return true;
}

bool parse_dump(const std::string& list, Options* o) {
  if (list == "all") {
    o->dump_all = true;
    return true;
  }
  std::stringstream ss(list);
  std::string item;
  bool any = false;
  // "0,5,5" leaves the frames 0 and 5, since the set drops repeats. A comma at the very end yields
  // no further item, so "3," reads as "3".
  while (std::getline(ss, item, ',')) {
    long f = 0;
    if (!to_long(item, &f) || f < 0) return false;
    o->dump_frames.insert(f);
    any = true;
  }
  // False for an empty list, which would otherwise ask for a dump of no frames.
  return any;
}

}  // namespace

// The offset range is written out here and in parse_options()'s error message, while to_offset()
// checks core::kMostOffsetMs; a new limit has to be changed in each place.
std::string usage() {
  return "usage: lajur [options]\n"
         "  --headless          run without window or sound device (tests, replays, bots)\n"
         "  --frames N          run frames 0 to N-1, then exit (headless)\n"
         "  --room NAME         start in room NAME instead of the start-up room\n"
         "  --data-dir DIR      keep saved files in DIR\n"
         "  --script FILE       feed input from FILE: lines 'FRAME ACTION ARGS' (headless); a key or\n"
         "                      touch action may end with @E, E frames (0 <= E < 1) before FRAME\n"
         "  --dump LIST         print the state after frames LIST (comma separated, or 'all') (headless)\n"
         "  --autoplay          let the bot play the lane keys\n"
         "  --record [MUSIC]    open the recording room with MUSIC (default " +
         std::string(core::kDefaultRecordingMusic) +
         ")\n"
         "  --debug-fps         show the frame-rate read-out in song rooms (Ctrl jumps to a result room)\n"
         "  --prototype-frets   place the prototype frets in the recording room\n"
         "  --slow-draw MS      make every fourth frame's drawing MS milliseconds slower\n"
         "  --sync-stats        at the end, print how far each picture's rig was from the music heard (desktop)\n"
         "  --audio-offset MS   taps land MS milliseconds after the sound they answer (instead of the\n"
         "                      calibration's; -300 to 300)\n"
         "  --display-offset MS pictures reach the eye MS milliseconds after they are shown (likewise)\n"
         "  --help              show this help\n"
         "script actions: press KEY, release KEY, touch-down ID X Y, touch-move ID X Y, touch-up ID,\n"
         "  wheel STEPS (positive scrolls down), suspend, network on|off, answer ok|cancel, autoplay on|off\n"
         "  KEY: a letter, a digit or another character, SPACE, UP, DOWN, LEFT, RIGHT, CTRL, BACK, ENTER,\n"
         "  PAGEUP, PAGEDOWN, HOME, END, TAB, SHIFT, ALT, BACKSPACE, DELETE, INSERT, F1 to F12,\n"
         "  a controller's PAD0 to PAD23 (0 A, 1 B, 2 X, 3 Y, 4 LB, 5 RB, 8 Back, 9 Start), PAD_UP,\n"
         "  PAD_DOWN, PAD_LEFT, PAD_RIGHT\n";
}

// A variable that is set but empty counts as unset. With only HOME=/home/me the result is
// /home/me/.local/share/lajur; with neither variable it is a folder relative to the working
// directory.
std::string default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/lajur";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/lajur";
  return "lajur-data";
}

ParseResult parse_options(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  // Returns a copy of r, including the options read up to the bad argument, so callers must look
  // at error before using options.
  auto fail = [&](std::string msg) {
    r.error = std::move(msg);
    return r;
  };
  // When an option is repeated its later value replaces the earlier one, except that the frames of
  // several --dump lists add up.
  for (size_t i = 0; i < args.size(); ++i) {
    // Bound to the option's own argument, so it still names the option in messages after value()
    // has moved i on.
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, so "--room --headless" names a room
    // "--headless". Moving i here keeps the loop from reading the value as an option.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--debug-fps") o.debug_fps = true;
    else if (a == "--prototype-frets") o.prototype_frets = true;
    else if (a == "--sync-stats") o.sync_stats = true;
    else if (a == "--frames") {
      // Negative counts are refused, so -1, the mark for no limit, can only come from the default.
      if (!value(&v) || !to_long(v, &o.frames) || o.frames < 0) return fail("--frames needs a whole number >= 0");
    } else if (a == "--room") {
      if (!value(&o.room) || o.room.empty()) return fail("--room needs a room name");
    } else if (a == "--data-dir") {
      if (!value(&o.data_dir) || o.data_dir.empty()) return fail("--data-dir needs a folder");
    } else if (a == "--script") {
      if (!value(&o.script) || o.script.empty()) return fail("--script needs a file");
    } else if (a == "--dump") {
      if (!value(&v) || !parse_dump(v, &o)) return fail("--dump needs frame numbers separated by commas, or 'all'");
    } else if (a == "--record") {
      // The music is optional, so the default goes in first and the next argument replaces it
      // unless it starts with "--". "--record --autoplay" keeps the default and leaves --autoplay
      // to the next pass.
      o.record = std::string(core::kDefaultRecordingMusic);
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.record = args[++i];
    } else if (a == "--audio-offset" || a == "--display-offset") {
      std::optional<double>& offset = a == "--audio-offset" ? o.audio_offset_ms : o.display_offset_ms;
      if (!value(&v) || !to_offset(v, &offset)) return fail(a + " needs milliseconds from -300 to 300");
    } else if (a == "--slow-draw") {
      long ms = 0;
      if (!value(&v) || !to_long(v, &ms) || ms < 0) return fail("--slow-draw needs milliseconds >= 0");
      o.slow_draw_ms = static_cast<double>(ms);
    } else {
      return fail("unknown option '" + a + "' (see --help)");
    }
  }
  // Done last so that the environment is consulted only when --data-dir was not given; an empty
  // folder was refused above, so empty here means absent.
  if (o.data_dir.empty()) o.data_dir = default_data_dir();
  return r;
}

}  // namespace lajur::app
