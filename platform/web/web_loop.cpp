#include "platform/web/web_loop.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "core/startup.hpp"
#include "platform/web/page_calls.hpp"

namespace lajur::web {

namespace {

constexpr View kScreenView{0, 0, 640, 960};
// How quickly the frame-rate read-out follows the measured cost of a frame.
constexpr double kRateSmoothing = 0.05;

double now_seconds() { return emscripten_get_now() / 1000.0; }

}  // namespace

Game::Game(const std::string& data_dir, const std::string& asset_dir, const app::GameData& data)
    : sound(data_dir, asset_dir),
      store(data_dir),
      ini(store),
      world(data.kinds, data.rooms, Services{draw, sound, device, input, ini}, globals) {
  // IndexedDB keeps the data folder only when told to after each write.
  store.on_written = [](const std::string& name) { lajur_storage_written(name.c_str()); };
}

bool Game::start(const std::string& room) { return core::start_game(world, room); }

WebLoop::WebLoop(const app::Options& options, Game& game, gl::Renderer& renderer, const char* canvas)
    : options_(options), game_(game), renderer_(renderer), canvas_(canvas), events_(game.input), clock_(now_seconds) {
  events_.attach();
  game.sound.preload_effects();
}

void WebLoop::frame() {
  if (!running_) return;
  const double started_ms = emscripten_get_now();
  const double interval_ms = last_refresh_ms_ < 0 ? 0 : started_ms - last_refresh_ms_;
  last_refresh_ms_ = started_ms;
  if (resized_) fit_canvas();
  const int due = clock_.frames_due();
  for (int i = 0; i < due && running_; ++i) logic_frame();
  if (!running_) {
    close();
    return;
  }
  if (due > 0 && shown_.any) present();
  lajur_page_frame_time(interval_ms, emscripten_get_now() - started_ms);
}

// Input arrives between refreshes, so each logic frame sees what came before it.
void WebLoop::logic_frame() {
  const double started = now_seconds();
  events_.before_frame(frames_);
  if (options_.autoplay) game_.bot.before_frame(game_.world, game_.input);
  game_.world.advance();
  // The room change below may leave the room; its picture is this room's.
  const bool entered = game_.world.room_frame() == 0;
  shown_ = {game_.world.view(), game_.world.renders_3d(), true, game_.world.room().name,
            shown_.room_entered || entered};
  game_.world.finish();
  music_.after_frame(game_.sound, frames_, clock_);
  events_.after_frame(frames_);
  // The game has seen the suspension by now, so the music is paused where it stood.
  if (events_.take_shown_again()) lajur_audio_hold(0);
  ++frames_;
  measure(now_seconds() - started);
  if (game_.device.quit_requested()) running_ = false;
}

void WebLoop::present() {
  const double started = now_seconds();
  const gl::Target target{width_, height_, gl::letterbox(width_, height_)};
  renderer_.render(game_.draw, shown_.view, shown_.renders_3d, target);
  if (game_.device.banner_shown()) {
    banner_.begin_frame();
    banner_.ortho(kScreenView.x, kScreenView.y, kScreenView.w, kScreenView.h);
    banner_.depth_test(false);
    banner_.sprite("banner_house", 0, game_.device.banner_x(), game_.device.banner_y());
    renderer_.render(banner_, kScreenView, false, target, false);
  }
  // A benchmark of the music sync asks for a slow picture now and then.
  if (options_.slow_draw_ms > 0 && ++presents_ % 4 == 0) {
    const double until = emscripten_get_now() + options_.slow_draw_ms;
    while (emscripten_get_now() < until) {
    }
  }
  render_seconds_ = now_seconds() - started;
  if (!first_shown_) {
    first_shown_ = true;
    lajur_page_ready();
  }
  if (shown_.room_entered) {
    shown_.room_entered = false;
    lajur_page_room(shown_.room.c_str());
  }
}

// The drawable follows the canvas's size on the page, in device pixels, so it stays sharp.
void WebLoop::fit_canvas() {
  resized_ = false;
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size(canvas_, &css_w, &css_h);
  const double ratio = emscripten_get_device_pixel_ratio();
  const int w = static_cast<int>(std::lround(css_w * ratio)), h = static_cast<int>(std::lround(css_h * ratio));
  if (w <= 0 || h <= 0) return;
  if (w != width_ || h != height_) emscripten_set_canvas_element_size(canvas_, w, h);
  width_ = w;
  height_ = h;
  events_.set_css_size(css_w, css_h);
}

void WebLoop::measure(double logic_seconds) {
  const double cost = logic_seconds + render_seconds_;
  if (cost <= 0) return;
  average_cost_ = average_cost_ <= 0 ? cost : average_cost_ + (cost - average_cost_) * kRateSmoothing;
  game_.device.set_frame_rate(1.0 / average_cost_);
}

// A page cannot close itself: the game ends its room as closing does, and the page says goodbye.
void WebLoop::close() {
  if (closed_) return;
  closed_ = true;
  game_.world.shutdown();
  emscripten_cancel_main_loop();
  lajur_page_closed();
}

// As closing the desktop's window: a result room on screen still stores its high score.
void WebLoop::page_leaving() {
  if (closed_) return;
  closed_ = true;
  running_ = false;
  game_.world.shutdown();
  emscripten_cancel_main_loop();
}

std::string WebLoop::state() const {
  LoopFacts facts{frames_, game_.device.frame_rate(), !running_, game_.device.banner_shown(), events_.timing()};
  return state_json(game_.world, game_.globals, game_.input, facts);
}

std::string WebLoop::find(const std::string& kind) const { return find_json(game_.world, kind); }

}  // namespace lajur::web
