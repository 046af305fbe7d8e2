// The screen every front end shows: a portrait 2:3 area of 640 x 960 units
// (touch space is the same), letterboxed in whatever window or page holds
// it, and the 640 x 480 overlay space stretched over the whole of it.
#pragma once

namespace lajur::screen {

inline constexpr double kWidth = 640, kHeight = 960;
inline constexpr double kOverlayWidth = 640, kOverlayHeight = 480;

struct Area {
  double x = 0, y = 0, w = 0, h = 0;
};

// The largest 2:3 area centred in w x h; an empty one when there is no room.
constexpr Area letterbox(double w, double h) {
  if (w <= 0 || h <= 0) return {};
  if (w * kHeight > h * kWidth) return {(w - h * kWidth / kHeight) / 2, 0, h * kWidth / kHeight, h};
  return {0, (h - w * kHeight / kWidth) / 2, w, w * kHeight / kWidth};
}

}  // namespace lajur::screen
