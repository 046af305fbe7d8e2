/*
 * Builds a one-sprite draw list from the device's banner position and passes it to the shared
 * renderer without clearing, so the picture already there stays underneath.
 */
#include "platform/gl/house_banner.hpp"

#include "platform/draw/screen.hpp"

namespace lajur::gl {

void HouseBanner::render(Renderer& renderer, const HouseDevice& device, const Target& target) {
  if (!device.banner_shown()) return;
  const View screen_view{0, 0, screen::kWidth, screen::kHeight};
  draw_.begin_frame();
  draw_.ortho(screen_view.x, screen_view.y, screen_view.w, screen_view.h);
  draw_.depth_test(false);
  draw_.sprite("banner_house", 0, device.banner_x(), device.banner_y());
  renderer.render(draw_, screen_view, false, target, false);
}

}  // namespace lajur::gl
