/*
 * Builds the renderer's matrices, computing in double and storing floats. The scene camera is a
 * look-at, which takes points into a view space with forward as +z, followed by a perspective that
 * copies that z into w; flat drawing uses the orthographic matrix alone.
 */
#include "platform/gl/gl_math.hpp"

namespace lajur::gl {

namespace {

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalised(Vec3 v) {
  const double len = std::sqrt(dot(v, v));
  if (len == 0) return v;
  return {v.x / len, v.y / len, v.z / len};
}

}  // namespace

// `up` must not be parallel to the line of sight: s and u would both be zero and the picture would
// collapse to a point.
Mat4 look_at_left_handed(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 f = normalised(sub(target, eye));
  const Vec3 s = normalised(cross(up, f));
  const Vec3 u = cross(f, s);
  Mat4 r = Mat4::identity();
  const Vec3 rows[3] = {s, u, f};
  for (int i = 0; i < 3; ++i) {
    r.at(i, 0) = static_cast<float>(rows[i].x);
    r.at(i, 1) = static_cast<float>(rows[i].y);
    r.at(i, 2) = static_cast<float>(rows[i].z);
    r.at(i, 3) = static_cast<float>(-dot(rows[i], eye));
  }
  return r;
}

Mat4 perspective_left_handed(double fov_y_degrees, double aspect, double n, double f) {
  // Dividing by 360 gives half the angle in radians: 90 degrees make t = 1.
  const double t = 1.0 / std::tan(fov_y_degrees * std::numbers::pi / 360.0);
  Mat4 r;
  r.at(0, 0) = static_cast<float>(t / aspect);
  r.at(1, 1) = static_cast<float>(t);
  // Forward is +z in view space, so w = z and depth runs -1 (near) to 1 (far).
  r.at(2, 2) = static_cast<float>((f + n) / (f - n));
  // With n = 1 and f = 3, z = 3 gives 2 * 3 - 3 = 3, and 3 / 3 = 1.
  r.at(2, 3) = static_cast<float>(-2 * f * n / (f - n));
  r.at(3, 2) = 1;
  return r;
}

Mat4 ortho_y_down(double x, double y, double w, double h) {
  Mat4 r = Mat4::identity();
  r.at(0, 0) = static_cast<float>(2 / w);
  r.at(0, 3) = static_cast<float>(-1 - 2 * x / w);
  r.at(1, 1) = static_cast<float>(-2 / h);
  r.at(1, 3) = static_cast<float>(1 + 2 * y / h);
  r.at(2, 2) = 0;  // flat: everything sits at the middle of the depth range
  return r;
}

Mat4 scene_projection(Vec3 eye, Vec3 target, Vec3 up, const Lens& lens) {
  return perspective_left_handed(lens.fov_y_degrees, lens.aspect, lens.near_plane, lens.far_plane) *
         look_at_left_handed(eye, target, up);
}

}  // namespace lajur::gl
