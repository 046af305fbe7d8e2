/*
 * Records a frame's drawing calls as a flat command list, with strings in one buffer that commands
 * refer to by offset and length. Projection and state calls record at once, while shapes go
 * through push_shape, which first records any pending change of transform. Commands that shift
 * with a moving instance are also noted by index in moving_, and place_ahead uses those notes to
 * move a copy of the frame. begin_frame must come first, or the new frame adds to the old one.
 */
#include "platform/draw/draw.hpp"

namespace lajur {

namespace {
constexpr float f(double v) { return static_cast<float>(v); }
}  // namespace

// Emptying cmds_ also makes the first colour() or alpha() call record even an unchanged value.
// Both transforms restart at identity, so an untransformed first shape records no reset.
void Draw::begin_frame() {
  cmds_.clear();
  strings_.clear();
  colour_ = {};
  alpha_ = 1;
  ortho_now_ = perspective_now_ = read_out_ = false;
  wanted_ = recorded_ = {};
  motion_ = recorded_motion_ = 0;
  moving_.clear();
}

// Every shape records one or two commands through here.
inline DrawCmd& Draw::push(DrawOp op) {
  // The reference points into the vector, so it holds only until the next push; callers fill their
  // fields before that.
  DrawCmd& c = cmds_.emplace_back();
  c.op = op;
  c.space = ortho_now_ ? TextSpace::Overlay : TextSpace::Room;
  c.read_out = read_out_;
  // depth_test and blend overwrite i afterwards, so their commands carry the switch or mode
  // instead of the colour.
  c.i = static_cast<std::int32_t>(colour_.rgb());
  c.alpha = static_cast<float>(alpha_);
  return c;
}

std::uint32_t Draw::store(std::string_view s, std::uint32_t* len) {
  // An offset stays right when strings_ grows and moves, or when the frame is copied.
  const auto at = static_cast<std::uint32_t>(strings_.size());
  strings_.append(s);
  *len = static_cast<std::uint32_t>(s.size());
  return at;
}

void Draw::perspective(Vec3 eye, Vec3 target, Vec3 up, const Lens& lens) {
  ortho_now_ = false;
  perspective_now_ = true;
  DrawCmd& c = push(DrawOp::Perspective);
  // Must follow the push, since it notes the last command, and the flag above, or a first camera
  // would go unnoted.
  note_moving();
  const double v[] = {eye.x,         eye.y, eye.z, target.x,           target.y,    target.z,
                      up.x,          up.y,  up.z,  lens.fov_y_degrees, lens.aspect, lens.near_plane,
                      lens.far_plane};
  for (int k = 0; k < 13; ++k) c.a[k] = static_cast<float>(v[k]);
}

void Draw::ortho(double x, double y, double w, double h) {
  ortho_now_ = true;
  perspective_now_ = false;
  DrawCmd& c = push(DrawOp::Ortho);
  c.a[0] = f(x), c.a[1] = f(y), c.a[2] = f(w), c.a[3] = f(h);
}

void Draw::depth_test(bool on) { push(DrawOp::DepthTest).i = on ? 1 : 0; }
void Draw::blend(Blend b) { push(DrawOp::SetBlend).i = static_cast<int>(b); }

void Draw::set_colour(Colour c) {
  colour_ = c;
  push(DrawOp::SetColour);
}

void Draw::set_alpha(double a) {
  alpha_ = a;
  push(DrawOp::SetAlpha).a[0] = f(a);
}

DrawCmd& Draw::push_shape(DrawOp op) {
  // A transform recorded for a still instance cannot serve a moving one, nor the other way round.
  const bool same =
      wanted_.identity == recorded_.identity &&
      (wanted_.identity || (wanted_.rotation == recorded_.rotation && wanted_.offset.x == recorded_.offset.x &&
                            wanted_.offset.y == recorded_.offset.y && wanted_.offset.z == recorded_.offset.z &&
                            motion_ == recorded_motion_));
  // Compares what is wanted with what the list last set: three shapes under one transform record
  // it once, and a transform replaced before any shape leaves no command.
  if (!same) {
    if (wanted_.identity) {
      push(DrawOp::ResetTransform);
    } else {
      DrawCmd& t = push(DrawOp::Transform);
      t.a[0] = static_cast<float>(wanted_.rotation);
      t.a[1] = static_cast<float>(wanted_.offset.x);
      t.a[2] = static_cast<float>(wanted_.offset.y);
      t.a[3] = static_cast<float>(wanted_.offset.z);
      note_moving();
    }
    recorded_ = wanted_;
    recorded_motion_ = motion_;
  }
  DrawCmd& shape = push(op);
  // Under a transform the shape moves with it; on its own, by its own coordinates.
  if (recorded_.identity) note_moving();
  return shape;
}

// Must directly follow the push it is about. push_shape leaves out shapes under a transform, as
// shifting both would move them twice.
void Draw::note_moving() {
  if (motion_ != 0 && perspective_now_)
    moving_.push_back({static_cast<std::uint32_t>(cmds_.size() - 1), static_cast<float>(motion_)});
}

void Draw::place_ahead(const Draw& picture, double frames) {
  *this = picture;
  // moving_ came over with the copy, so its indexes fit the copied list. At 4 units a frame and
  // frames 0.5, dx is 2.
  for (const Moving& m : moving_) {
    DrawCmd& c = cmds_[m.command];
    const auto dx = static_cast<float>(m.x_per_frame * frames);
    switch (c.op) {
      case DrawOp::Perspective:  // the eye and what it looks at
      case DrawOp::Box:          // both corners
      case DrawOp::Floor:
        // The x of both points. A camera keeps its direction this way, and its up vector, a[6] to
        // a[8], needs no shift.
        c.a[0] += dx;
        c.a[3] += dx;
        break;
      case DrawOp::Transform: c.a[1] += dx; break;
      case DrawOp::Rect:
        c.a[0] += dx;
        c.a[2] += dx;
        break;
      case DrawOp::Wall:
      case DrawOp::Sprite:
      case DrawOp::Text: c.a[0] += dx; break;
      // A background recorded in motion lands here and stays in place.
      default: break;
    }
  }
}

void Draw::box(Vec3 c1, Vec3 c2, int texture, double repeat_h, double repeat_v) {
  DrawCmd& c = push_shape(DrawOp::Box);
  const double v[] = {c1.x, c1.y, c1.z, c2.x, c2.y, c2.z, repeat_h, repeat_v};
  for (int k = 0; k < 8; ++k) c.a[k] = static_cast<float>(v[k]);
  c.a[8] = static_cast<float>(texture);
}

void Draw::floor(Vec3 c1, Vec3 c2, int texture, double repeat_h, double repeat_v) {
  DrawCmd& c = push_shape(DrawOp::Floor);
  const double v[] = {c1.x, c1.y, c1.z, c2.x, c2.y, c2.z, repeat_h, repeat_v};
  for (int k = 0; k < 8; ++k) c.a[k] = static_cast<float>(v[k]);
  c.a[8] = static_cast<float>(texture);
}

void Draw::wall(double x, double y1, double y2, double z1, double z2, std::string_view picture) {
  DrawCmd& c = push_shape(DrawOp::Wall);
  c.a[0] = f(x), c.a[1] = f(y1), c.a[2] = f(y2), c.a[3] = f(z1), c.a[4] = f(z2);
  c.text = store(picture, &c.text_len);
}

void Draw::sprite(std::string_view picture, int frame, double x, double y, double xscale, double yscale) {
  DrawCmd& c = push_shape(DrawOp::Sprite);
  c.a[0] = f(x), c.a[1] = f(y), c.a[2] = f(xscale), c.a[3] = f(yscale), c.a[4] = static_cast<float>(frame);
  c.text = store(picture, &c.text_len);
}

void Draw::background(std::string_view picture, double x, double y) {
  DrawCmd& c = push_shape(DrawOp::Background);
  c.a[0] = f(x), c.a[1] = f(y);
  c.text = store(picture, &c.text_len);
}

void Draw::text(std::string_view s, double x, double y, std::string_view font, double wrap_width) {
  DrawCmd& c = push_shape(DrawOp::Text);
  c.a[0] = f(x), c.a[1] = f(y), c.a[2] = f(wrap_width);
  c.text = store(s, &c.text_len);
  c.font = store(font, &c.font_len);
}

void Draw::rect(double x1, double y1, double x2, double y2) {
  DrawCmd& c = push_shape(DrawOp::Rect);
  c.a[0] = f(x1), c.a[1] = f(y1), c.a[2] = f(x2), c.a[3] = f(y2);
}

}  // namespace lajur
