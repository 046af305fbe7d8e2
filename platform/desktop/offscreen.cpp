#include "platform/desktop/offscreen.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace lajur::desktop {

namespace {

// LeakSanitizer looks at the end of the run, after SDL has closed Mesa's
// drivers: what they still held is unreachable by then and would read as a
// leak of ours. Keeping every library that is loaded now to the end keeps
// it reachable; our own leaks are still found.
void keep_libraries_loaded() {
#if defined(__SANITIZE_ADDRESS__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

}  // namespace

Offscreen::Offscreen(int w, int h, const std::string& art_dir, bool try_es)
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
  keep_libraries_loaded();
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
