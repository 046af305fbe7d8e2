#include "app/headless_runner.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game.hpp"
#include "app/headless_game.hpp"

namespace lajur::app {

namespace {

bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

}  // namespace

int run_headless(const Options& o, std::ostream& out, std::ostream& err) {
  const GameData& data = game_data();
  if (!data.problems.empty()) {
    err << "lajur: the game's data is broken:\n" << data.problems;
    return 2;
  }
  if (o.record) {
    err << "lajur: --record is not available in this build yet\n";
    return 2;
  }
  std::vector<headless::ScriptAction> script;
  if (!o.script.empty()) {
    std::string text;
    if (!read_file(o.script, &text)) {
      err << "lajur: cannot read the script " << o.script << "\n";
      return 2;
    }
    std::optional<headless::ScriptError> error;
    script = headless::parse_script(text, &error);
    if (error) {
      err << o.script << ":" << error->line << ": " << error->message << "\n";
      return 2;
    }
  }

  HeadlessGame game(o.data_dir, &data);
  game.set_autoplay(o.autoplay);
  if (!game.start(o.room)) {
    err << "lajur: unknown room '" << o.room << "'\n";
    return 2;
  }
  size_t next = 0;
  for (long frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    for (; next < script.size() && script[next].frame == frame; ++next) game.apply(script[next]);
    game.advance_frame();
    if (o.dump_all || o.dump_frames.count(frame)) out << game.dump() << '\n';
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
