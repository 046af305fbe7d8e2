/*
 * Runs a session on the headless backend, fed by a script, and writes the dumps asked for.
 * Options, script and start-up are checked in that order, and a failure in one of them writes to
 * err and returns 2 before a frame has run. From then on headless::run() sets the pace and reaches
 * the game through the callbacks filled in here.
 */
#include "app/headless_main.hpp"

#include <iostream>

#include "app/headless_game.hpp"
#include "app/session.hpp"
#include "platform/ini/ini.hpp"

namespace lajur::app {

namespace {

// The script's actions, or false after saying what is wrong with it.
bool read_script(const std::string& file, std::vector<headless::ScriptAction>* script, std::ostream& err) {
  // Having no script is fine: the list stays empty and the game simply gets no scripted input.
  if (file.empty()) return true;
  const auto text = ini::read_whole_file(file);
  if (!text) {
    err << "lajur: cannot read the script " << file << "\n";
    return false;
  }
  std::optional<headless::ScriptError> error;
  *script = headless::parse_script(*text, &error);
  if (error) {
    err << file << ":" << error->line << ": " << error->message << "\n";
    return false;
  }
  return true;
}

}  // namespace

int run_headless(const Options& o, std::ostream& out, std::ostream& err) {
  if (const std::string problem = Session::problem_with(o); !problem.empty()) {
    err << "lajur: " << problem << (problem.back() == '\n' ? "" : "\n");
    return 2;
  }
  headless::RunDesc run;
  if (!read_script(o.script, &run.script, err)) return 2;
  HeadlessGame game(o);
  if (const std::string problem = game.session().start(); !problem.empty()) {
    err << "lajur: " << problem << "\n";
    return 2;
  }
  run.frames = o.frames;
  run.event = [&](const InputEvent& e) { game.session().event(e); };
  run.autoplay = [&](bool on) { game.set_autoplay(on); };
  run.frame = [&](long frame) {
    game.advance_frame();
    // Dumped after the frame has advanced but before run.finish, which would clear the frame's
    // list of written files.
    if (o.dump_all || o.dump_frames.count(frame)) out << game.dump() << '\n';
  };
  run.finish = [&] { game.finish_frame(); };
  run.quit = [&] { game.session().quit(); };
  headless::run(game.backend(), run);
  out.flush();
  return 0;
}

}  // namespace lajur::app
