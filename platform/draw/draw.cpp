#include "platform/draw/draw.hpp"

namespace lajur {

void Draw::begin_frame() {
  cmds_.clear();
  strings_.clear();
  colour_ = {};
  alpha_ = 1;
  ortho_now_ = false;
}

DrawCmd& Draw::push(DrawOp op) {
  DrawCmd& c = cmds_.emplace_back();
  c.op = op;
  c.space = ortho_now_ ? TextSpace::Overlay : TextSpace::Room;
  c.i = static_cast<std::int32_t>(colour_.rgb());
  c.alpha = static_cast<float>(alpha_);
  return c;
}

std::uint32_t Draw::store(std::string_view s, std::uint32_t* len) {
  const auto at = static_cast<std::uint32_t>(strings_.size());
  strings_.append(s);
  *len = static_cast<std::uint32_t>(s.size());
  return at;
}

void Draw::perspective(Vec3 eye, Vec3 target, Vec3 up) {
  ortho_now_ = false;
  DrawCmd& c = push(DrawOp::Perspective);
  const double v[] = {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z};
  for (int k = 0; k < 9; ++k) c.a[k] = v[k];
}

void Draw::ortho(double x, double y, double w, double h) {
  ortho_now_ = true;
  DrawCmd& c = push(DrawOp::Ortho);
  c.a[0] = x, c.a[1] = y, c.a[2] = w, c.a[3] = h;
}

void Draw::depth_test(bool on) { push(DrawOp::DepthTest).i = on ? 1 : 0; }
void Draw::blend(Blend b) { push(DrawOp::SetBlend).i = static_cast<int>(b); }

void Draw::colour(Colour c) {
  colour_ = c;
  push(DrawOp::SetColour);
}

void Draw::alpha(double a) {
  alpha_ = a;
  push(DrawOp::SetAlpha).a[0] = a;
}

void Draw::transform(double rotation_z_degrees, Vec3 t) {
  DrawCmd& c = push(DrawOp::Transform);
  c.a[0] = rotation_z_degrees, c.a[1] = t.x, c.a[2] = t.y, c.a[3] = t.z;
}

void Draw::reset_transform() { push(DrawOp::ResetTransform); }

void Draw::box(Vec3 c1, Vec3 c2, int texture, double repeat_h, double repeat_v) {
  DrawCmd& c = push(DrawOp::Box);
  const double v[] = {c1.x, c1.y, c1.z, c2.x, c2.y, c2.z, repeat_h, repeat_v};
  for (int k = 0; k < 8; ++k) c.a[k] = v[k];
  c.a[8] = texture;
}

void Draw::floor(Vec3 c1, Vec3 c2, int texture, double repeat_h, double repeat_v) {
  DrawCmd& c = push(DrawOp::Floor);
  const double v[] = {c1.x, c1.y, c1.z, c2.x, c2.y, c2.z, repeat_h, repeat_v};
  for (int k = 0; k < 8; ++k) c.a[k] = v[k];
  c.a[8] = texture;
}

void Draw::wall(double x, double y1, double y2, double z1, double z2, std::string_view picture) {
  DrawCmd& c = push(DrawOp::Wall);
  c.a[0] = x, c.a[1] = y1, c.a[2] = y2, c.a[3] = z1, c.a[4] = z2;
  c.text = store(picture, &c.text_len);
}

void Draw::sprite(std::string_view picture, int frame, double x, double y, double xscale, double yscale) {
  DrawCmd& c = push(DrawOp::Sprite);
  c.a[0] = x, c.a[1] = y, c.a[2] = xscale, c.a[3] = yscale, c.a[4] = frame;
  c.text = store(picture, &c.text_len);
}

void Draw::background(std::string_view picture, double x, double y) {
  DrawCmd& c = push(DrawOp::Background);
  c.a[0] = x, c.a[1] = y;
  c.text = store(picture, &c.text_len);
}

void Draw::text(std::string_view s, double x, double y, std::string_view font, double wrap_width) {
  DrawCmd& c = push(DrawOp::Text);
  c.a[0] = x, c.a[1] = y, c.a[2] = wrap_width;
  c.text = store(s, &c.text_len);
  c.font = store(font, &c.font_len);
}

void Draw::rect(double x1, double y1, double x2, double y2) {
  DrawCmd& c = push(DrawOp::Rect);
  c.a[0] = x1, c.a[1] = y1, c.a[2] = x2, c.a[3] = y2;
}

}  // namespace lajur
