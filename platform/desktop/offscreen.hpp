// A GL context with no screen, through SDL's offscreen driver and Mesa's
// software renderer: golden-image tests, the render benchmark and
// screenshots draw real frames with it, with no display needed.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/window.hpp"
#include "platform/gl/renderer.hpp"

namespace lajur::desktop {

class Offscreen {
 public:
  // Starts SDL's video on the offscreen driver and opens a w x h drawable
  // with the renderer on it, its pictures and fonts from `art_dir`; ok()
  // says whether that worked, error() why not.
  Offscreen(int w, int h, const std::string& art_dir, bool try_es = true);
  ~Offscreen();
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  gl::Renderer& renderer() { return *renderer_; }
  GlWindow& window() { return *window_; }
  gl::Target target() const { return window_->target(); }
  // Renders a frame and reads back the game area.
  gl::Image render(const Draw& draw, const View& view, bool renders_3d);

 private:
  // The renderer's GL objects go before the context, the context before SDL's video.
  std::unique_ptr<GlWindow> window_;
  std::unique_ptr<gl::Renderer> renderer_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace lajur::desktop
