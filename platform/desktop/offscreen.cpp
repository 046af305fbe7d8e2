#include "platform/desktop/offscreen.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace lajur::desktop {

Offscreen::Offscreen(int w, int h, bool try_es, const std::string& art_dir)
    : window_(std::make_unique<GlWindow>()), renderer_(std::make_unique<gl::Renderer>()) {
  // The driver is picked when video starts, so this must come first.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("SDL's offscreen video does not start: ") + SDL_GetError();
    return;
  }
  WindowConfig config;
  config.width = w;
  config.height = h;
  config.vsync = false;
  config.try_es = try_es;
  ok_ = window_->open(config, &error_) && renderer_->init(&GlWindow::proc, art_dir, &error_);
}

Offscreen::~Offscreen() {
  renderer_.reset();
  window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

gl::Image Offscreen::render(const Draw& draw, const View& view, bool renders_3d) {
  window_->make_current();
  const gl::Target t = target();
  renderer_->render(draw, view, renders_3d, t);
  return renderer_->read_pixels(t, t.game);
}

}  // namespace lajur::desktop
