// The draw API that draw handlers call. It records a frame as a list of
// commands; the GL renderer runs them and tests read them. The 3D mode flag
// and the render state persist across frames; everything else is per frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lajur {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct Colour {
  std::uint8_t r = 255, g = 255, b = 255;
  bool operator==(const Colour&) const = default;
  static constexpr Colour hex(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
  }
  std::uint32_t rgb() const { return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b; }
};

enum class Blend : std::uint8_t { Normal, Additive };

// The perspective projection's lens: what a look-at leaves open. A
// negative aspect mirrors the picture left to right.
struct Lens {
  double fov_y_degrees, aspect, near_plane, far_plane;
};
enum class TextSpace : std::uint8_t { Room, Overlay };

struct RenderState {
  bool depth_test = true, lighting = false, culling = false, smooth = true, filtering = true, texture_blend = true;
  bool operator==(const RenderState&) const = default;
};

enum class DrawOp : std::uint8_t {
  Perspective,  // a: eye xyz, target xyz, up xyz, lens (fov y, aspect, near, far)
  Ortho,        // a: x, y, w, h
  DepthTest,    // i: on
  SetBlend,     // i: Blend
  SetColour,    // i: rgb
  SetAlpha,     // a0
  Transform,    // a: rotation about z (degrees), then translation xyz
  ResetTransform,
  Box,         // a: corner 1 xyz, corner 2 xyz, repeat h, v, texture slot
  Floor,       // a: x1 y1 z1 x2 y2 z2, repeat h, v, texture slot
  Wall,        // a: x, y1, y2, z1, z2; text: picture
  Sprite,      // a: x, y, xscale, yscale, frame; text: picture
  Background,  // a: x, y; text: picture
  Text,        // a: x, y, wrap width (0 = none); text; font; space
  Rect,        // a: x1 y1 x2 y2
  // Every command carries the colour (i: rgb) and alpha in force when it was recorded.
};

struct DrawCmd {
  DrawOp op;
  TextSpace space = TextSpace::Room;
  bool read_out = false;  // drawn by one of our read-outs, beside the game's own texts
  std::int32_t i = 0;
  float a[13] = {};                      // room and overlay coordinates need no more precision
  std::uint32_t text = 0, text_len = 0;  // into the frame's string store
  std::uint32_t font = 0, font_len = 0;
  float alpha = 1;
};

class Draw {
 public:
  // Persistent state.
  void set_3d(bool on) { mode_3d_ = on; }
  bool mode_3d() const { return mode_3d_; }
  void set_render_state(const RenderState& s) { render_state_ = s; }
  const RenderState& render_state() const { return render_state_; }

  // Frame.
  void begin_frame();
  const std::vector<DrawCmd>& commands() const { return cmds_; }
  std::string_view text_of(const DrawCmd& c) const { return {strings_.data() + c.text, c.text_len}; }
  std::string_view font_of(const DrawCmd& c) const { return {strings_.data() + c.font, c.font_len}; }

  // Projections and state.
  void perspective(Vec3 eye, Vec3 target, Vec3 up, const Lens& lens);
  void ortho(double x, double y, double w, double h);
  void depth_test(bool on);
  void blend(Blend b);
  // Setting what is already in force records nothing: the frame stays the
  // same. Every drawn object calls these, so the check is inline.
  void colour(Colour c) {
    if (c != colour_ || cmds_.empty()) set_colour(c);
  }
  void alpha(double a) {
    if (a != alpha_ || cmds_.empty()) set_alpha(a);
  }
  Colour colour() const { return colour_; }
  double alpha() const { return alpha_; }
  // Field by field: a whole-struct copy through the stack stalls on store forwarding.
  void transform(double rotation_z_degrees, Vec3 t) {
    wanted_.rotation = rotation_z_degrees;
    wanted_.offset.x = t.x;
    wanted_.offset.y = t.y;
    wanted_.offset.z = t.z;
    wanted_.identity = false;
  }
  void reset_transform() { wanted_.identity = true; }
  // What is drawn until it is turned off again belongs to a read-out of ours
  // (the state dump lists its texts apart from the game's).
  void read_out(bool on) { read_out_ = on; }

  // Shapes.
  void box(Vec3 c1, Vec3 c2, int texture, double repeat_h = 1, double repeat_v = 1);
  void floor(Vec3 c1, Vec3 c2, int texture, double repeat_h = 1, double repeat_v = 1);
  // An upright rectangle in the plane of constant x, textured once, top edge on top.
  void wall(double x, double y1, double y2, double z1, double z2, std::string_view picture);
  void sprite(std::string_view picture, int frame, double x, double y, double xscale = 1, double yscale = 1);
  void background(std::string_view picture, double x, double y);
  void text(std::string_view s, double x, double y, std::string_view font, double wrap_width = 0);
  void rect(double x1, double y1, double x2, double y2);

  // Motion. The instance that draws next moves this far along x each frame.
  // What it draws in the 3D scene (the camera's eye, its transforms, its
  // shapes in room coordinates) can then be placed where it will stand when
  // the picture is shown, a fraction of a frame later; the overlay stays.
  void set_motion(double x_per_frame) { motion_ = x_per_frame; }
  // Becomes a copy of `picture` with everything drawn in motion moved on by
  // `frames` frames of its motion. Logic never sees it: it is for showing.
  void place_ahead(const Draw& picture, double frames);
  // Commands drawn in motion: their index and their motion per frame.
  struct Moving {
    std::uint32_t command;
    float x_per_frame;
  };
  const std::vector<Moving>& moving() const { return moving_; }

 private:
  void set_colour(Colour c);
  void set_alpha(double a);
  DrawCmd& push(DrawOp op);
  // A transform is recorded just before the first shape that needs it, so
  // the reset after each object costs nothing unless something follows it.
  DrawCmd& push_shape(DrawOp op);
  std::uint32_t store(std::string_view s, std::uint32_t* len);

  bool mode_3d_ = false;
  RenderState render_state_;
  std::vector<DrawCmd> cmds_;
  std::string strings_;
  Colour colour_;
  double alpha_ = 1;
  bool ortho_now_ = false, perspective_now_ = false, read_out_ = false;
  double motion_ = 0, recorded_motion_ = 0;  // the drawing instance's, and that of the transform in force
  std::vector<Moving> moving_;
  void note_moving();
  // While identity holds, rotation and offset mean nothing.
  struct ModelTransform {
    double rotation = 0;
    Vec3 offset;
    bool identity = true;
  };
  ModelTransform wanted_, recorded_;
};

}  // namespace lajur
