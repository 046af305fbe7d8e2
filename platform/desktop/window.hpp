// The desktop window: an SDL2 window with an OpenGL ES 3.0 context (or GL
// 3.3 core where ES is not offered), vsync on, sized to fit the display
// with the portrait game area letterboxed inside. Also opens hidden
// windows on SDL's offscreen driver for tests and benchmarks.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "platform/gl/renderer.hpp"

namespace lajur::desktop {

struct WindowConfig {
  std::string title = "Lajur";
  int width = 0, height = 0;  // 0: fit the display
  bool vsync = true;
  bool try_es = true;  // false: go straight to desktop GL 3.3 core (tests of that path)
};

class GlWindow {
 public:
  GlWindow() = default;
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  // SDL's video must be initialised. False, with the reason, when no
  // window or no usable context can be made.
  bool open(const WindowConfig& config, std::string* error);
  void close();

  // The GL entry point loader for the renderer.
  static void* proc(const char* name);

  // The drawable in pixels and the game area within it.
  gl::Target target() const;
  // The window in points (mouse and touch coordinates).
  void size_in_points(int* w, int* h) const;
  void swap();
  void make_current();
  void toggle_fullscreen();
  // The window's icon from a PNG; false (and the window keeps its own) when it cannot be read.
  bool set_icon(const std::string& png);
  bool is_es() const { return es_; }
  SDL_Window* sdl() const { return window_; }

 private:
  bool try_context(const WindowConfig& config, bool es, int w, int h);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool es_ = true;
};

// A window size that fits the usable area of the display with a 2:3 game area.
void fit_display(int* w, int* h);

}  // namespace lajur::desktop
