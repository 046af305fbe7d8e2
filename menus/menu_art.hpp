// Pieces the menu screens share: their text colours, buttons that draw
// their own picture over their touch box, and backdrops that stay at the
// view's top-left corner however far the view has scrolled.
#pragma once

#include <string>
#include <utility>

#include "core/focus.hpp"
#include "core/layers.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/instance.hpp"
#include "platform/engine/kind.hpp"
#include "platform/engine/world.hpp"

namespace lajur::menus {

inline constexpr Colour kWhite = Colour::hex(0xFFFFFF);
inline constexpr Colour kBlack = Colour::hex(0x000000);
inline constexpr Colour kRed = Colour::hex(0xFF0000);

inline void draw_text(World& w, Colour colour, std::string_view text, double x, double y, std::string_view font,
                      double wrap_width = 0) {
  Draw& d = w.draw();
  d.colour(colour);
  d.text(text, x, y, font, wrap_width);
}

// Draws the picture's current image at the instance, untinted.
inline Handler draw_picture(std::string picture) {
  return [picture = std::move(picture)](World& w, Instance& self) {
    Draw& d = w.draw();
    d.colour(kWhite);
    d.sprite(picture, static_cast<int>(self.image_index), self.x, self.y);
  };
}

// A button of `w` x `h` units whose picture (origin at its top-left) is its touch box.
inline KindDesc picture_button(std::string name, std::string picture, double w, double h, int frames = 1) {
  return {.name = std::move(name),
          .box = Box{0, 0, w, h},
          .depth = core::kDepthRoomItem,
          .frames = frames,
          .sprite = picture,
          .on_draw = draw_picture(picture)};
}

// A backdrop drawn where the view is, so the content scrolls over a still picture.
inline KindDesc view_backdrop(std::string name, std::string picture) {
  return {.name = std::move(name),
          .depth = core::kDepthRoomBack,
          .on_draw = [picture = std::move(picture)](World& w, Instance& self) {
            self.x = w.view().x;
            self.y = w.view().y;
            w.draw().colour(kWhite);
            w.draw().background(picture, self.x, self.y);
          }};
}

// The invisible holder of a screen's focus, drawing its ring over everything.
inline KindDesc screen_focus(std::string name, core::FocusDesc focus) {
  KindDesc d{.name = std::move(name), .depth = core::kDepthRoomFocus};
  core::add_focus(d, std::move(focus));
  return d;
}

}  // namespace lajur::menus
