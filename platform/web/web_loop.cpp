#include "platform/web/web_loop.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "platform/web/page_calls.hpp"

namespace lajur::web {

namespace {

double now_seconds() { return emscripten_get_now() / 1000.0; }

}  // namespace

WebLoop::WebLoop(const RunDesc& desc, Services& services, gl::Renderer* renderer, const char* canvas)
    : d_(desc),
      services_(services),
      renderer_(renderer),
      canvas_(canvas),
      events_(desc.game.event),
      pacer_(now_seconds, desc.song_music) {
  events_.attach();
  events_.set_event_clock([this](double at) { return pacer_.frames_before_next(at); });
  services.sound.preload_effects();
}

void WebLoop::frame() {
  if (!running_) return;
  const double started_ms = emscripten_get_now();
  const double interval_ms = last_refresh_ms_ < 0 ? 0 : started_ms - last_refresh_ms_;
  last_refresh_ms_ = started_ms;
  if (resized_) fit_canvas();
  // Controllers have no events of their own here: they are read once a refresh.
  lajur_pads_poll();
  const int due = pacer_.frames_due();
  for (int i = 0; i < due && running_; ++i) logic_frame();
  if (!running_) {
    close();
    return;
  }
  if (due > 0 && shown_.draw && !graphics_lost_) present();
  lajur_page_frame_time(interval_ms, emscripten_get_now() - started_ms);
}

// Input arrives between refreshes, so each logic frame sees what came before it.
void WebLoop::logic_frame() {
  shown_ = pacer_.logic_frame(d_.game, services_.sound, services_.device);
  room_entered_ = room_entered_ || shown_.room_entered;
  // The game has seen the suspension by now, so the music is paused where it stood.
  if (events_.take_shown_again()) lajur_audio_hold(0);
  if (services_.device.quit_requested()) running_ = false;
}

// The browser swaps when frame() returns; the picture counts as shown then.
void WebLoop::present() {
  const double started = now_seconds();
  const gl::Target target{width_, height_, gl::letterbox(width_, height_)};
  renderer_->render(pacer_.placed(shown_), shown_.view, shown_.renders_3d, target);
  banner_.render(*renderer_, services_.device, target);
  pacer_.rendered(now_seconds() - started);
  // A benchmark of the music sync asks for a slow picture now and then.
  if (pacer_.slow_picture_due(d_.slow_draw_ms)) {
    const double until = emscripten_get_now() + d_.slow_draw_ms;
    while (emscripten_get_now() < until) {
    }
  }
  pacer_.shown(d_.game, started);
  if (!first_shown_) {
    first_shown_ = true;
    lajur_page_ready();
  }
  if (room_entered_) {
    room_entered_ = false;
    lajur_page_room(std::string(shown_.room).c_str());
  }
}

void WebLoop::graphics_lost() {
  if (graphics_lost_) return;
  graphics_lost_ = true;
  events_.put_aside();
}

void WebLoop::graphics_restored(gl::Renderer& renderer) {
  renderer_ = &renderer;
  graphics_lost_ = false;
  resized_ = true;
  events_.back();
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

// A page cannot close itself: the game ends its room as closing does, and the page says goodbye.
void WebLoop::close() {
  if (closed_) return;
  closed_ = true;
  d_.game.quit();
  emscripten_cancel_main_loop();
  lajur_page_closed();
}

// As closing the desktop's window: a result room on screen still stores its high score.
void WebLoop::page_leaving() {
  if (closed_) return;
  closed_ = true;
  running_ = false;
  d_.game.quit();
  emscripten_cancel_main_loop();
}

}  // namespace lajur::web
