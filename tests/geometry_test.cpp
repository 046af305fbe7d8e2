// The camera's lens: each fret shows under its lane's colour flash at every
// fret distance step, neighbouring lanes stay apart on screen, and what the
// player must see lies between the clipping planes.
#include "play/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "feedback/hit_effects.hpp"
#include "platform/gl/gl_math.hpp"
#include "platform/gl/pictures.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"

namespace lajur {
namespace {

constexpr double kEyeHeight = 23, kLookSlope = -0.2;
constexpr double kFretCentreHeight = 0.7;  // halfway up an idle fret's key
constexpr double kFlashTolerance = 12;

struct OverlayPoint {
  double x, y;
};

// The camera as it stands at a fret distance step (it moves back one unit a
// step), through the straight or the flipped lens.
gl::Mat4 camera_at_step(int step, bool flipped = false) {
  const double x = play::kCameraX - step, y = play::kTrackCentreY;
  return gl::scene_projection({x, y, kEyeHeight}, {x + 1, y, kEyeHeight + kLookSlope}, {0, 0, 1}, play::lens(flipped));
}

// Where a point of the scene shows in the 640 x 480 overlay that covers the screen.
OverlayPoint to_overlay(const gl::Mat4& m, Vec3 p) {
  const gl::Clip c = transform_point(m, p);
  return {(c.nx() + 1) / 2 * 640, (1 - c.ny()) / 2 * 480};
}

const gl::PictureBook& art() {
  static const gl::PictureBook book = [] {
    gl::PictureBook b;
    std::string problems;
    b.load(std::string(LAJUR_TEST_DIR) + "/../assets/art/sprites.ini", &problems);
    return b;
  }();
  return book;
}

class FretUnderFlash : public ::testing::TestWithParam<int> {};

// Flipped, a lane's flash is drawn turned over at the mirrored place: its
// centre is the mirror image of the straight one's.
void expect_frets_under_flashes(int step, bool flipped) {
  const gl::Mat4 camera = camera_at_step(step, flipped);
  const feedback::FlashPlace& place = feedback::kFlashPlaces[static_cast<size_t>(step)];
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    const gl::Picture* flash = art().find(play::kLanes[static_cast<size_t>(lane)].flash_picture);
    ASSERT_NE(flash, nullptr) << play::kLanes[static_cast<size_t>(lane)].flash_picture;
    const double straight_x = place.x[static_cast<size_t>(lane)] - flash->origin_x + flash->width / 2;
    const double cx = flipped ? 640 - straight_x : straight_x;
    const double cy = place.y - flash->origin_y + flash->height / 2;
    const OverlayPoint fret =
        to_overlay(camera, {play::kFretX - 0.5, play::kLaneY[static_cast<size_t>(lane)], kFretCentreHeight});
    EXPECT_LT(std::hypot(fret.x - cx, fret.y - cy), kFlashTolerance)
        << (flipped ? "flipped, " : "") << "step " << step << ", lane " << lane << ": fret at (" << fret.x << ", "
        << fret.y << "), flash centre at (" << cx << ", " << cy << ")";
  }
}

TEST_P(FretUnderFlash, EveryFretShowsNearItsFlashCentre) { expect_frets_under_flashes(GetParam(), false); }
TEST_P(FretUnderFlash, FlippedEveryFretShowsNearItsMirroredFlashCentre) {
  expect_frets_under_flashes(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FretUnderFlash, ::testing::Range(0, 6));

// A note's box is 5 wide across y; neighbours must not touch on screen where
// the player reads them: at the frets and where notes come into sight.
TEST(Geometry, NeighbouringLanesNotesStayApartOnScreen) {
  for (int step : {0, 5}) {
    const gl::Mat4 camera = camera_at_step(step);
    for (double ahead : {0.0, play::kWindowAhead + 70}) {
      const double x = play::kFretX - 0.5 + ahead;
      for (int lane = 0; lane + 1 < play::kLaneCount; ++lane) {
        const double y = play::kLaneY[static_cast<size_t>(lane)], next = play::kLaneY[static_cast<size_t>(lane) + 1];
        EXPECT_GE(next - y, 6.0) << "lanes " << lane << " and " << lane + 1;
        const double right_edge = to_overlay(camera, {x, y + 2.5, 0}).x;
        const double next_left_edge = to_overlay(camera, {x, next - 2.5, 0}).x;
        EXPECT_GT(next_left_edge - right_edge, 1.0) << "step " << step << ", " << ahead << " ahead, lane " << lane;
      }
    }
  }
}

TEST(Geometry, FretsAndTheFarthestVisibleNotesLieBetweenTheClippingPlanes) {
  for (int step = 0; step <= 5; ++step) {
    const gl::Mat4 camera = camera_at_step(step);
    for (double ahead : {-5.0, 0.0, play::kWindowAhead + 70}) {
      for (double y : {play::kLaneY.front() - 2.7, play::kLaneY.back() + 2.7}) {
        const gl::Clip c = transform_point(camera, {play::kFretX + ahead, y, 0});
        EXPECT_GT(c.w, 0) << "behind the eye";
        EXPECT_GT(c.nz(), -1) << "nearer than the near plane: step " << step << ", " << ahead << " ahead";
        EXPECT_LT(c.nz(), 1) << "beyond the far plane: step " << step << ", " << ahead << " ahead";
        EXPECT_LT(std::abs(c.nx()), 1) << "off the side of the screen: step " << step << ", " << ahead << " ahead";
      }
    }
  }
}

}  // namespace
}  // namespace lajur
