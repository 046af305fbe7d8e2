#include <SDL2/SDL.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/desktop/desktop.hpp"
#include "platform/desktop/desktop_device.hpp"
#include "platform/desktop/events.hpp"
#if LAJUR_HAVE_SDL_SOUND
#include "platform/desktop/sound/sdl_sound.hpp"
#else
#include "platform/desktop/null_sound.hpp"
#endif
#include "platform/desktop/window.hpp"
#include "platform/gl/house_banner.hpp"
#include "platform/gl/renderer.hpp"

namespace lajur::desktop {

namespace {

constexpr const char* kNoDisplay = "lajur: no display found (set DISPLAY, or use --headless)";

// SDL falls back to a driver without a screen when there is no display;
// that counts as no display unless it was asked for (tests, benchmarks).
bool display_found() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool asked_any = asked && *asked;
  if (!asked_any && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !(asked_any && driver == asked)) {
    SDL_Quit();
    return false;
  }
  return true;
}

double now_seconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The desktop's services, which the game is built on.
struct Services {
#if LAJUR_HAVE_SDL_SOUND
  SdlSound sound;
  explicit Services(const RunDesc& d) : sound(d.asset_dir, d.data_dir) {}
#else
  NullSound sound;
  explicit Services(const RunDesc&) {}
#endif
  DesktopDevice device;
};

class Loop {
 public:
  Loop(const RunDesc& d, Services& services, GlWindow& window, gl::Renderer& renderer)
      : d_(d),
        services_(services),
        window_(window),
        renderer_(renderer),
        pump_(d.game.event),
        pacer_(now_seconds, d.song_music) {
    int w = 0, h = 0;
    window.size_in_points(&w, &h);
    pump_.set_window_size(w, h);
    pump_.set_event_clock([this](double ago) { return pacer_.frames_before_next(now_seconds() - ago); });
  }

  void run() {
    while (running_) {
      const int due = pacer_.frames_due();
      if (due == 0) {
        // SDL stamps events as it takes them from the system: taken while
        // waiting, they keep their own time to the millisecond.
        SDL_PumpEvents();
        SDL_Delay(1);
        continue;
      }
      for (int i = 0; i < due && running_; ++i) logic_frame();
      if (shown_.draw) present();
    }
  }

 private:
  // Input is polled right before each logic frame, so it acts in the frame it arrives.
  void logic_frame() {
    const WindowRequests r = pump_.poll();
    if (r.toggle_fullscreen) window_.toggle_fullscreen();
    if (r.quit) {
      // Closing the window ends the room as a room change would: a result on screen still stores its high score.
      d_.game.quit();
      running_ = false;
      return;
    }
    shown_ = pacer_.logic_frame(d_.game, services_.sound, services_.device);
    const bool quit = services_.device.quit_requested();
    if (quit) d_.game.quit();
    if (quit || (d_.frames >= 0 && pacer_.frames_run() >= d_.frames)) running_ = false;
  }

  void present() {
    const double started = now_seconds();
    const gl::Target target = window_.target();
    renderer_.render(pacer_.placed(shown_), shown_.view, shown_.renders_3d, target);
    banner_.render(renderer_, services_.device, target);
    // The picture is finished before its swap, so that the swap is when it
    // shows: a swap of an offscreen surface waits for nothing, and pictures
    // would pile up in a software renderer's queue, unseen, each holding its
    // memory.
    renderer_.finish();
    pacer_.rendered(now_seconds() - started);
    // A benchmark of the music sync asks for a slow picture now and then.
    if (pacer_.slow_picture_due(d_.slow_draw_ms)) SDL_Delay(static_cast<Uint32>(d_.slow_draw_ms));
    window_.swap();
    pacer_.shown(d_.game, started);
  }

  const RunDesc& d_;
  Services& services_;
  GlWindow& window_;
  gl::Renderer& renderer_;
  EventPump pump_;
  FramePacer pacer_;
  gl::HouseBanner banner_;
  FramePicture shown_;
  bool running_ = true;
};

int run_in_window(const RunDesc& d) {
  GlWindow window;
  std::string error;
  if (!window.open({}, &error)) {
    std::cerr << "lajur: " << error << "\n";
    return 1;
  }
  // The game's icon, as its desktop entry shows it; a missing one leaves SDL's.
  window.set_icon(d.asset_dir + "/icons/lajur-128.png");
  gl::Renderer renderer;
  if (!renderer.init(&GlWindow::proc, d.asset_dir + "/art", &error)) {
    std::cerr << "lajur: the GL renderer cannot start: " << error << "\n";
    return 1;
  }
  renderer.preload();
  Services services(d);
  const std::string problem = d.game.init({services.sound, services.device, {}});
  if (problem.empty()) Loop(d, services, window, renderer).run();
  else std::cerr << "lajur: " << problem << "\n";
  if (d.game.cleanup) d.game.cleanup();
  return problem.empty() ? 0 : 2;
}

}  // namespace

int run(const RunDesc& d) {
  if (!display_found()) {
    std::cerr << kNoDisplay << "\n";
    return 1;
  }
  // Controllers plugged in now or later; without the subsystem the keyboard still plays.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  const int code = run_in_window(d);
  SDL_Quit();
  return code;
}

}  // namespace lajur::desktop
