/*
 * Takes the game from its options to an exit code. run() settles the options, checks the game's
 * data and then the display, and run_in_window() opens the window, the renderer and the game in
 * that order. Loop asks the frame clock how many logic frames are due, runs them one by one and
 * draws one picture of the last. A logic frame polls input, advances the world, lets the song's
 * music steer the clock and then checks whether to stop. Bad options, data or rooms give 2; a
 * failed display, window or renderer gives 1.
 */
#include "platform/desktop/desktop_main.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/game.hpp"
#include "core/assets.hpp"
#include "core/globals.hpp"
#include "core/startup.hpp"
#include "platform/desktop/desktop_device.hpp"
#include "platform/desktop/events.hpp"
#include "platform/desktop/music_follow.hpp"
#include "platform/desktop/sync_meter.hpp"
#include "song/song_room.hpp"
#include "tools/recording.hpp"
#if LAJUR_HAVE_SDL_SOUND
#include "platform/desktop/sound/sdl_sound.hpp"
#else
#include "platform/desktop/null_sound.hpp"
#endif
#include "platform/desktop/window.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/frame_clock.hpp"
#include "platform/engine/world.hpp"
#include "platform/gl/renderer.hpp"
#include "platform/ini/ini.hpp"
#include "play/autoplay.hpp"

namespace lajur::desktop {

namespace {

constexpr const char* kNoDisplay = "lajur: no display found (set DISPLAY, or use --headless)";
constexpr View kScreenView{0, 0, 640, 960};
// How quickly the frame-rate read-out follows the measured cost of a frame.
constexpr double kRateSmoothing = 0.05;

// SDL falls back to a driver without a screen when there is no display;
// that counts as no display unless it was asked for (tests, benchmarks).
bool display_found() {
  // An empty SDL_VIDEODRIVER counts as unset. On success SDL's video is left running, and run()
  // shuts it down.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool asked_any = asked && *asked;
  if (!asked_any && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // With "dummy" asked for and running, this passes; the same driver without the request is SDL's
  // own fallback. Video is closed again here because run() then returns without reaching its
  // SDL_Quit().
  if ((driver == "offscreen" || driver == "dummy") && !(asked_any && driver == asked)) {
    SDL_Quit();
    return false;
  }
  return true;
}

double now_seconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The game on the desktop's services, as app::HeadlessGame builds it headless.
struct Game {
#if LAJUR_HAVE_SDL_SOUND
  SdlSound sound;
#else
  NullSound sound;
#endif
  DesktopDevice device;
  Input input;
  Draw draw;
  ini::DiskFileStore store;
  ini::Service ini;
  core::Globals globals;
  // Members are built in the order they stand, so world must stay below the services and globals
  // its constructor is given, as ini must stay below store.
  World world;
  play::Autoplay bot;
  bool autoplay = false;

  Game(const std::string& data_dir, const app::GameData& data)
      :
#if LAJUR_HAVE_SDL_SOUND
        sound(core::asset_dir(), data_dir),
#endif
        store(data_dir),
        ini(store),
        world(data.kinds, data.rooms, Services{draw, sound, device, input, ini}, globals) {
  }

  bool start(const std::string& room) { return core::start_game(world, room); }
};

// What the last logic frame drew, and how to show it.
struct Shown {
  View view;
  bool renders_3d = false;
  bool any = false;
};

class Loop {
 public:
  Loop(const app::Options& o, Game& game, GlWindow& window, gl::Renderer& renderer)
      : o_(o), game_(game), window_(window), renderer_(renderer), pump_(game.input), clock_(now_seconds) {
    int w = 0, h = 0;
    window.size_in_points(&w, &h);
    // Later sizes arrive as window events; without this first one, clicks would be mapped as if
    // the window had the pump's default size.
    pump_.set_window_size(w, h);
    game.autoplay = o.autoplay;
  }

  void run() {
    while (running_) {
      const int due = clock_.frames_due();
      if (due == 0) {
        SDL_Delay(1);
        continue;
      }
      // After a delay several frames may be due: with 3, the world advances three times and only
      // the third picture is drawn.
      for (int i = 0; i < due && running_; ++i) logic_frame();
      if (shown_.any) present();
    }
    if (o_.sync_stats && !sync_.report().empty()) std::cerr << sync_.report() << "\n";
  }

 private:
  // Input is polled right before each logic frame, so it acts in the frame it arrives.
  void logic_frame() {
    const WindowRequests r = pump_.poll();
    if (r.toggle_fullscreen) window_.toggle_fullscreen();
    if (r.quit) {
      // Closing the window ends the room as a room change would: a result on screen still stores its high score.
      game_.world.shutdown();
      running_ = false;
      return;
    }
    const double started = now_seconds();
    if (game_.autoplay) game_.bot.before_frame(game_.world, game_.input);
    game_.world.advance();
    // The room change below may leave the room; its picture is this room's.
    shown_ = {game_.world.view(), game_.world.renders_3d(), true};
    game_.world.finish();
    // frames_ still holds this frame's own number, counted from 0. The follower may keep it as the
    // frame its music started in, so the increment has to wait.
    music_.after_frame(game_.sound, frames_, clock_);
    if (o_.sync_stats) sync_.after_frame(game_.world, game_.sound, now_seconds(), clock_.due_time(frames_));
    ++frames_;
    measure(now_seconds() - started);
    if (game_.device.quit_requested()) game_.world.shutdown();
    // A negative limit means none. With 3, the loop ends after the third frame, when frames_ has
    // become 3.
    if (game_.device.quit_requested() || (o_.frames >= 0 && frames_ >= o_.frames)) running_ = false;
  }

  void present() {
    const double started = now_seconds();
    const gl::Target target = window_.target();
    renderer_.render(game_.draw, shown_.view, shown_.renders_3d, target);
    if (game_.device.banner_shown()) {
      banner_.begin_frame();
      banner_.ortho(kScreenView.x, kScreenView.y, kScreenView.w, kScreenView.h);
      banner_.depth_test(false);
      banner_.sprite("banner_house", 0, game_.device.banner_x(), game_.device.banner_y());
      renderer_.render(banner_, kScreenView, false, target, false);
    }
    // Taken before the deliberate delay and the swap, so neither that pause nor a wait for the
    // screen's refresh counts as cost.
    render_seconds_ = now_seconds() - started;
    // A benchmark of the music sync asks for a slow picture now and then.
    if (o_.slow_draw_ms > 0 && ++presents_ % 4 == 0) SDL_Delay(static_cast<Uint32>(o_.slow_draw_ms));
    window_.swap();
  }

  // The read-out is the rate the measured work would allow, not the rate the game runs at: logic
  // time plus the latest picture's time, smoothed and inverted. With an average of 0.010 s, a
  // frame costing 0.020 s moves it to 0.0105 s, about 95 a second. The first cost is taken as it
  // is.
  void measure(double logic_seconds) {
    const double cost = logic_seconds + render_seconds_;
    if (cost <= 0) return;
    average_cost_ = average_cost_ <= 0 ? cost : average_cost_ + (cost - average_cost_) * kRateSmoothing;
    game_.device.set_frame_rate(1.0 / average_cost_);
  }

  const app::Options& o_;
  Game& game_;
  GlWindow& window_;
  gl::Renderer& renderer_;
  EventPump pump_;
  FrameClock clock_;
  MusicFollower music_;
  SyncMeter sync_;
  Draw banner_;
  Shown shown_;
  long frames_ = 0, presents_ = 0;
  bool running_ = true;
  double render_seconds_ = 0, average_cost_ = 0;
};

// The order of the locals matters: on return the game goes first, then the renderer while its
// window still exists, and all of them before run() calls SDL_Quit().
int run_in_window(const app::Options& o, const app::GameData& data) {
  GlWindow window;
  std::string error;
  if (!window.open({}, &error)) {
    std::cerr << "lajur: " << error << "\n";
    return 1;
  }
  gl::Renderer renderer;
  if (!renderer.init(&GlWindow::proc, std::string(LAJUR_ASSET_DIR) + "/art", &error)) {
    std::cerr << "lajur: the GL renderer cannot start: " << error << "\n";
    return 1;
  }
  renderer.preload();
  Game game(o.data_dir, data);
  if (!game.start(o.room)) {
    std::cerr << "lajur: unknown room '" << o.room << "'\n";
    return 2;
  }
  Loop(o, game, window, renderer).run();
  return 0;
}

}  // namespace

int run(const app::Options& given) {
  app::Options o = given;
  song::show_frame_rate_readout(o.debug_fps);
  tools::set_prototype_frets(o.prototype_frets);
  if (o.record) {
    if (!o.room.empty()) {
      std::cerr << "lajur: --record opens the recording room; leave out --room\n";
      return 2;
    }
    if (const std::string problem = tools::set_recording_music(*o.record); !problem.empty()) {
      std::cerr << "lajur: " << problem << "\n";
      return 2;
    }
    o.room = std::string(tools::kRecordingRoom);
  }
  // Checked before the display, so broken data is reported even on a machine without one.
  const app::GameData& data = app::game_data();
  if (!data.problems.empty()) {
    std::cerr << "lajur: the game's data is broken:\n" << data.problems;
    return 2;
  }
  if (!display_found()) {
    std::cerr << kNoDisplay << "\n";
    return 1;
  }
  const int code = run_in_window(o, data);
  SDL_Quit();
  return code;
}

}  // namespace lajur::desktop
