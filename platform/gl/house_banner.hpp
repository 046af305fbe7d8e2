// The house banner (ours; no ad network is reached), drawn by a real front
// end over the game's picture where the game moved it, once it added one.
#pragma once

#include "platform/device/house_device.hpp"
#include "platform/draw/draw.hpp"
#include "platform/gl/renderer.hpp"

namespace lajur::gl {

class HouseBanner {
 public:
  void render(Renderer& renderer, const HouseDevice& device, const Target& target);

 private:
  Draw draw_;
};

}  // namespace lajur::gl
