// The overlay convention every 2D drawer on a 3D screen follows: an
// orthographic 640 x 480 projection with the depth test off while it draws.
#pragma once

#include "platform/draw/draw.hpp"
#include "platform/draw/screen.hpp"

namespace lajur::feedback {

inline constexpr double kOverlayW = screen::kOverlayWidth, kOverlayH = screen::kOverlayHeight;

inline void begin_overlay(Draw& d) {
  d.ortho(0, 0, kOverlayW, kOverlayH);
  d.depth_test(false);
}

inline void end_overlay(Draw& d) { d.depth_test(true); }

}  // namespace lajur::feedback
