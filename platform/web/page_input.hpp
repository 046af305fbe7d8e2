// What the page's events mean to the game: which game key a keyboard event
// is, and where a point of the canvas lies in the 640 x 960 touch space.
#pragma once

#include <optional>
#include <string_view>

#include "platform/device/key.hpp"

namespace lajur::web {

// `key` and `code` as a KeyboardEvent gives them. Letters, digits and the
// other printable characters go by the character typed; where that is no
// Latin one (another layout) the key's place on the board decides. Escape
// and the browser's back key are the game's back key; F11 stays the
// browser's.
std::optional<Key> game_key(std::string_view key, std::string_view code);

struct TouchPoint {
  double x = 0, y = 0;
};

// (x, y) in CSS pixels of a canvas of w x h CSS pixels, whose 2:3 game area
// is letterboxed in the middle, to touch space. Points on the bars lie
// outside 0..640 x 0..960.
TouchPoint to_touch_space(double x, double y, double w, double h);

}  // namespace lajur::web
