// The web front end's loop: the browser calls frame() once per display
// refresh; it runs the logic frames the frame clock says are due (slaved to
// the music while a song plays), then draws the last one once.
#pragma once

#include <string>

#include "app/game.hpp"
#include "app/options.hpp"
#include "core/globals.hpp"
#include "platform/desktop/music_follow.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/frame_clock.hpp"
#include "platform/engine/world.hpp"
#include "platform/gl/renderer.hpp"
#include "platform/ini/ini.hpp"
#include "platform/web/page_state.hpp"
#include "platform/web/web_device.hpp"
#include "platform/web/web_events.hpp"
#include "platform/web/web_sound.hpp"
#include "play/autoplay.hpp"

namespace lajur::web {

// The game on the page's services, as app::HeadlessGame builds it headless.
struct Game {
  WebSound sound;
  WebDevice device;
  Input input;
  Draw draw;
  ini::DiskFileStore store;
  ini::Service ini;
  core::Globals globals;
  World world;
  play::Autoplay bot;

  Game(const std::string& data_dir, const std::string& asset_dir, const app::GameData& data);
  bool start(const std::string& room);
};

class WebLoop {
 public:
  WebLoop(const app::Options& options, Game& game, gl::Renderer& renderer, const char* canvas);
  WebLoop(const WebLoop&) = delete;
  WebLoop& operator=(const WebLoop&) = delete;

  // One display refresh.
  void frame();
  // The page goes away (closed, reloaded, left): the game ends as when it quits.
  void page_leaving();
  void resized() { resized_ = true; }
  PageEvents& events() { return events_; }
  std::string state() const;
  std::string find(const std::string& kind) const;

 private:
  struct Shown {
    View view;
    bool renders_3d = false;
    bool any = false;
    std::string room;
    bool room_entered = false;
  };

  void logic_frame();
  void present();
  void fit_canvas();
  void measure(double logic_seconds);
  void close();

  app::Options options_;
  Game& game_;
  gl::Renderer& renderer_;
  const char* canvas_;
  PageEvents events_;
  FrameClock clock_;
  desktop::MusicFollower music_;
  Draw banner_;
  Shown shown_;
  long frames_ = 0, presents_ = 0;
  bool running_ = true, closed_ = false, resized_ = true, first_shown_ = false;
  int width_ = 0, height_ = 0;
  double last_refresh_ms_ = -1, render_seconds_ = 0, average_cost_ = 0;
};

}  // namespace lajur::web
