// The desktop front end: the game session in the desktop backend's window.
#include "app/desktop_main.hpp"

#include <iostream>
#include <memory>

#include "app/session.hpp"
#include "app/sync_meter.hpp"
#include "core/assets.hpp"
#include "platform/desktop/desktop.hpp"

namespace lajur::app {

// The callbacks below capture locals by reference, so those locals must live until desktop::run()
// returns. session is empty until init makes it from the backend's services, and the other
// callbacks use it unchecked: they may run only after init and before cleanup.
int run_desktop(const Options& o) {
  if (const std::string problem = Session::problem_with(o); !problem.empty()) {
    // A problem text may already end its last line; a newline is added only when it does not.
    std::cerr << "lajur: " << problem << (problem.back() == '\n' ? "" : "\n");
    return 2;
  }
  std::unique_ptr<Session> session;
  Sound* sound = nullptr;
  SyncMeter sync;
  desktop::RunDesc d;
  d.asset_dir = core::asset_dir();
  d.data_dir = o.data_dir;
  d.song_music = Session::song_music();
  d.frames = o.frames;
  d.slow_draw_ms = o.slow_draw_ms;
  d.game.init = [&](const FrontEndServices& services) {
    session = std::make_unique<Session>(o, services);
    sound = &services.sound;
    return session->start();
  };
  d.game.event = [&](const InputEvent& e) { session->event(e); };
  d.game.frame = [&] { return session->frame(); };
  if (o.sync_stats) d.game.shown = [&](const PictureShown& p) { sync.picture_shown(session->world(), *sound, p); };
  d.game.quit = [&] { session->quit(); };
  d.game.cleanup = [&] { session.reset(); };
  d.game.latency = [&] { return session->output_latency(); };
  const int code = desktop::run(d);
  // sync stands outside the session, so its report can still be read after cleanup has destroyed
  // the session.
  if (o.sync_stats && !sync.report().empty()) std::cerr << sync.report() << "\n";
  return code;
}

}  // namespace lajur::app
