// Matrix maths of the renderer, free of GL so that tests can project points
// exactly as the GPU will. Matrices are column-major (GL's layout); clip
// coordinates follow GL: x, y, z in -1..1 after the divide by w.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

#include "platform/draw/draw.hpp"

namespace lajur::gl {

struct Mat4 {
  std::array<float, 16> m{};  // column-major: m[column * 4 + row]

  static Mat4 identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
  }
  float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
  float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
  bool operator==(const Mat4&) const = default;
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.at(row, k) * b.at(k, col);
      r.at(row, col) = sum;
    }
  return r;
}

struct Clip {
  double x, y, z, w;
  // Normalised device coordinates.
  double nx() const { return x / w; }
  double ny() const { return y / w; }
  double nz() const { return z / w; }
};

inline Clip transform_point(const Mat4& a, Vec3 p) {
  auto row = [&](int r) { return a.at(r, 0) * p.x + a.at(r, 1) * p.y + a.at(r, 2) * p.z + a.at(r, 3); };
  return {row(0), row(1), row(2), row(3)};
}

// A left-handed look-at: looking from `eye` towards `target` with `up` on
// top, the screen's right is up x forward, so along +x with +z up, +y lies
// to the right.
Mat4 look_at_left_handed(Vec3 eye, Vec3 target, Vec3 up);
// A perspective projection for a view space whose forward axis is +z.
Mat4 perspective_left_handed(double fov_y_degrees, double aspect, double near_plane, double far_plane);
// Maps x..x+w to -1..1 and y..y+h to 1..-1 (y grows downwards); z passes.
Mat4 ortho_y_down(double x, double y, double w, double h);
// The camera of the 3D scene: the lens its Perspective command carries, and a look-at.
Mat4 scene_projection(Vec3 eye, Vec3 target, Vec3 up, const Lens& lens);

// A track object's transform: rotate about z by `degrees` (the object's
// direction of motion: 90 turns +x towards -y, as the camera's heading
// does), then move by `t`.
struct ModelTransform {
  double c = 1, s = 0;
  Vec3 t;
  static ModelTransform make(double degrees, Vec3 translate) {
    const double r = degrees * std::numbers::pi / 180.0;
    return {std::cos(r), std::sin(r), translate};
  }
  Vec3 apply(Vec3 p) const { return {c * p.x + s * p.y + t.x, -s * p.x + c * p.y + t.y, p.z + t.z}; }
};

}  // namespace lajur::gl
