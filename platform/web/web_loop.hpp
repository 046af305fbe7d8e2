// The web front end's loop: the browser calls frame() once per display
// refresh; it runs the logic frames the frame pacer says are due (kept with
// the music while a song plays), then draws the last one once.
#pragma once

#include <string>

#include "platform/engine/front_end.hpp"
#include "platform/gl/house_banner.hpp"
#include "platform/gl/renderer.hpp"
#include "platform/web/web.hpp"
#include "platform/web/web_device.hpp"
#include "platform/web/web_events.hpp"
#include "platform/web/web_sound.hpp"

namespace lajur::web {

// The page's services, which the game is built on.
struct Services {
  WebSound sound;
  WebDevice device;
  explicit Services(const RunDesc& d) : sound(d.data_dir, d.asset_dir, d.song_music) {}
};

class WebLoop {
 public:
  WebLoop(const RunDesc& desc, Services& services, gl::Renderer* renderer, const char* canvas);
  WebLoop(const WebLoop&) = delete;
  WebLoop& operator=(const WebLoop&) = delete;

  // One display refresh.
  void frame();
  // The page goes away (closed, reloaded, left): the game ends as when it quits.
  void page_leaving();
  void resized() { resized_ = true; }
  // The WebGL context was lost: nothing is drawn, and the game pauses as for
  // a suspension. Restored, it draws with `renderer`, made anew on it.
  void graphics_lost();
  void graphics_restored(gl::Renderer& renderer);
  PageEvents& events() { return events_; }
  bool running() const { return running_; }

 private:
  void logic_frame();
  void present();
  void fit_canvas();
  void close();

  const RunDesc& d_;
  Services& services_;
  gl::Renderer* renderer_;
  const char* canvas_;
  PageEvents events_;
  FramePacer pacer_;
  gl::HouseBanner banner_;
  FramePicture shown_;
  bool room_entered_ = false;  // since the last picture
  bool running_ = true, closed_ = false, resized_ = true, first_shown_ = false, graphics_lost_ = false;
  int width_ = 0, height_ = 0;
  double last_refresh_ms_ = -1;
};

}  // namespace lajur::web
