// The overlay convention every 2D drawer on a 3D screen follows: an
// orthographic 640 x 480 projection with the depth test off while it draws.
#pragma once

#include <string_view>

#include "platform/draw/draw.hpp"
#include "platform/draw/screen.hpp"

namespace lajur::feedback {

inline constexpr double kOverlayW = screen::kOverlayWidth, kOverlayH = screen::kOverlayHeight;

inline void begin_overlay(Draw& d) {
  d.ortho(0, 0, kOverlayW, kOverlayH);
  d.depth_test(false);
}

inline void end_overlay(Draw& d) { d.depth_test(true); }

// An overlay picture placed for the lanes, mirrored with the highway when
// the lanes are flipped: drawn turned over at the mirrored place, it covers
// exactly the mirror image of where it stands unflipped.
inline void lane_sprite(Draw& d, bool flipped, std::string_view picture, double x, double y) {
  if (flipped) d.sprite(picture, 0, kOverlayW - x, y, -1, 1);
  else d.sprite(picture, 0, x, y);
}

}  // namespace lajur::feedback
