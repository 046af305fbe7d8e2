/*
 * Makes and tears down the SDL window and its GL context as a pair. Opening drops any earlier
 * pair, settles a size, then tries OpenGL ES if asked and falls back to desktop core, with a new
 * window for each attempt. Sizing, swapping and fullscreen hand the stored window straight to SDL,
 * so they need a successful open() first.
 */
#include "platform/desktop/window.hpp"

#include "platform/gl/images.hpp"

namespace lajur::desktop {

// Height leads and width follows at 2:3, unless that is too wide. A usable 1920 x 1080 gives 648 x
// 972; a usable 600 x 1000 would give 600 x 900, over the 540 limit, so it becomes 540 x 810.
void fit_display(int* w, int* h) {
  SDL_Rect usable{0, 0, 720, 1080};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = {0, 0, 720, 1080};
  // Leave room for the window's frame and the desktop's panels.
  *h = usable.h * 9 / 10;
  *w = *h * 2 / 3;
  if (*w > usable.w * 9 / 10) {
    *w = usable.w * 9 / 10;
    *h = *w * 3 / 2;
  }
}

GlWindow::~GlWindow() { close(); }

void GlWindow::close() {
  // The context goes before the window it was made for. Clearing both pointers lets close() run
  // again, as the destructor does, without deleting anything twice.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

bool GlWindow::try_context(const WindowConfig& config, bool es, int w, int h) {
  // SDL reads these attributes when it creates the window and context, so they are set first, and
  // reset so that nothing lingers from a failed attempt.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) return false;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    close();
    return false;
  }
  es_ = es;
  return true;
}

bool GlWindow::open(const WindowConfig& config, std::string* error) {
  close();
  int w = config.width, h = config.height;
  if (w <= 0 || h <= 0) fit_display(&w, &h);
  if (!(config.try_es && try_context(config, true, w, h)) && !try_context(config, false, w, h)) {
    *error = std::string("no OpenGL ES 3.0 or OpenGL 3.3 context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // The swap interval applies to the current context, hence after SDL_GL_MakeCurrent.
  SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
  SDL_SetWindowMinimumSize(window_, 160, 240);
  return true;
}

void* GlWindow::proc(const char* name) { return SDL_GL_GetProcAddress(name); }

gl::Target GlWindow::target() const {
  gl::Target t;
  SDL_GL_GetDrawableSize(window_, &t.width, &t.height);
  t.game = gl::letterbox(t.width, t.height);
  return t;
}

void GlWindow::size_in_points(int* w, int* h) const { SDL_GetWindowSize(window_, w, h); }

void GlWindow::swap() { SDL_GL_SwapWindow(window_); }

void GlWindow::make_current() { SDL_GL_MakeCurrent(window_, context_); }

void GlWindow::toggle_fullscreen() {
  // The desktop fullscreen flag contains the plain fullscreen bit, so this is true for either
  // kind.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool GlWindow::set_icon(const std::string& png) {
  if (!window_) return false;
  gl::Image icon = gl::load_png(png);
  if (icon.empty()) return false;
  // The surface borrows the pixels of icon, which must outlive it; freeing the surface leaves them
  // alone.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                            icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  SDL_SetWindowIcon(window_, surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace lajur::desktop
