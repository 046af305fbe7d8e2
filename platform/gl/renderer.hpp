// The GL renderer: runs one recorded frame (the Draw commands) into the
// current GL context, OpenGL ES 3.0 / WebGL2 or desktop GL 3.3 core. The
// portrait 2:3 game area is letterboxed inside the drawable; a room with a
// 3D scene gets the camera's perspective and the 640 x 480 overlay, any
// other room is drawn through its view. Pictures and fonts come from the
// art build's folder (sprites.ini, fonts.ini and the PNGs).
#pragma once

#include <memory>
#include <string>

#include "platform/draw/draw.hpp"
#include "platform/engine/room.hpp"
#include "platform/gl/gl_functions.hpp"
#include "platform/gl/images.hpp"

namespace lajur {
class FontBook;
}

namespace lajur::gl {

// A rectangle of the drawable in pixels, from its top-left corner.
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Viewport&) const = default;
};

// The largest 2:3 portrait area centred in a drawable of w x h pixels.
Viewport letterbox(int w, int h);

struct Target {
  int width = 0, height = 0;  // the whole drawable, in pixels
  Viewport game;              // where the game area goes
};

struct FrameStats {
  int draw_calls = 0;
  size_t vertices = 0;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Loads the GL entry points, checks GL_VERSION, compiles the shaders and
  // reads the manifests in `art_dir`. False, with the reason in *error, when
  // GL cannot be used. Missing art is reported on stderr, never fatal.
  bool init(ProcLoader loader, const std::string& art_dir, std::string* error);
  const std::string& gl_version() const { return version_; }

  // Draws the frame. `clear` paints the letterbox bars and the game area
  // black first; without it the frame goes over what is there (a banner).
  void render(const Draw& draw, const View& view, bool renders_3d, const Target& target, bool clear = true);
  const FrameStats& last_stats() const { return stats_; }

  // The pixels of an area of the drawable, rows top to bottom.
  Image read_pixels(const Target& target, const Viewport& area) const;
  void finish() const;

  // Loads the small pictures and the fonts now rather than at their first use.
  void preload();

  FontBook& fonts();
  // Messages about missing pictures and fonts so far.
  const std::vector<std::string>& reports() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
  std::string version_;
  FrameStats stats_;
};

}  // namespace lajur::gl
