// Pictures placed on the music: what an instance in motion draws in the 3D
// scene moves on by its motion for the fraction of a frame until the picture
// is shown; what stands, and the overlay, stay where logic put them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "platform/draw/draw.hpp"
#include "play/constants.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

constexpr Lens kLens{70, 2.0 / 3, 1, 1000};

constexpr double kPlacesNothing = -1e9;

// The x each command puts something at (the eye for a projection).
std::vector<double> xs(const Draw& d) {
  std::vector<double> out;
  for (const DrawCmd& c : d.commands()) {
    switch (c.op) {
      case DrawOp::Perspective:
      case DrawOp::Box:
      case DrawOp::Floor:
      case DrawOp::Wall:
      case DrawOp::Sprite:
      case DrawOp::Rect: out.push_back(c.a[0]); break;
      case DrawOp::Transform: out.push_back(c.a[1]); break;
      default: out.push_back(kPlacesNothing);
    }
  }
  return out;
}

// A camera and a fret riding at 2 a frame, a note and the floor standing, a flame on its own coordinates, the overlay.
Draw a_scene() {
  Draw d;
  d.begin_frame();
  d.set_motion(2);
  d.perspective({10, 0, 13}, {11, 0, 13}, {0, 0, 1}, kLens);
  d.transform(0, {50, 100, 0});
  d.box({1, -2, 1}, {3, 2, 0}, 0);  // the fret, under its transform
  d.reset_transform();
  d.set_motion(0);
  d.transform(0, {90, 100, 0});
  d.box({1, -2, 1}, {3, 2, 0}, 0);  // a note
  d.reset_transform();
  d.floor({12, 80, 0}, {500, 140, 0}, 1);
  d.set_motion(2);
  d.wall(52, 95, 105, 0, 10, "flame");
  d.ortho(0, 0, 640, 480);
  d.sprite("panel", 0, 20, 30);  // an overlay drawn by a moving instance
  d.set_motion(0);
  return d;
}

TEST(DrawPlacement, WhatMovesMovesOnByItsMotionAndTheRestStays) {
  const Draw scene = a_scene();
  Draw placed;
  placed.place_ahead(scene, 0.25);
  const std::vector<double> before = xs(scene), after = xs(placed);
  ASSERT_EQ(before.size(), after.size());
  std::set<double> moved;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == kPlacesNothing) continue;
    const double shift = after[i] - before[i];
    EXPECT_TRUE(shift == 0 || std::fabs(shift - 0.5) < 1e-6) << "command " << i << " moved " << shift;
    if (shift != 0) moved.insert(before[i]);
  }
  EXPECT_EQ(moved, (std::set<double>{10, 50, 52})) << "the eye, the fret's transform and the flame, nothing else";
  const DrawCmd& eye = placed.commands().front();
  EXPECT_FLOAT_EQ(eye.a[3], 11.5f) << "the eye looks where it looked, from its new place";
}

TEST(DrawPlacement, NoFramesAheadIsThePictureItself) {
  const Draw scene = a_scene();
  Draw placed;
  placed.place_ahead(scene, 0);
  EXPECT_EQ(xs(placed), xs(scene));
  ASSERT_EQ(placed.commands().size(), scene.commands().size());
  placed.place_ahead(scene, -1);  // logic ran ahead of the music: drawn a frame back
  EXPECT_FLOAT_EQ(placed.commands().front().a[0], 8.0f);
}

TEST(DrawPlacement, AStillInstanceNeverSharesAMovingOnesTransform) {
  Draw d;
  d.begin_frame();
  d.perspective({0, 0, 13}, {1, 0, 13}, {0, 0, 1}, kLens);
  d.set_motion(2);
  d.transform(0, {50, 100, 0});
  d.box({1, -2, 1}, {3, 2, 0}, 0);
  d.set_motion(0);
  d.transform(0, {50, 100, 0});  // a note just where the fret stands
  d.box({1, -2, 1}, {3, 2, 0}, 0);
  int transforms = 0;
  for (const DrawCmd& c : d.commands()) transforms += c.op == DrawOp::Transform;
  EXPECT_EQ(transforms, 2);
  Draw placed;
  placed.place_ahead(d, 1);
  std::vector<double> x;
  for (const DrawCmd& c : placed.commands())
    if (c.op == DrawOp::Transform) x.push_back(c.a[1]);
  EXPECT_EQ(x, (std::vector<double>{52, 50}));
}

TEST(DrawPlacement, InASongRoomTheRigRidesAndTheChartStands) {
  test::GameFixture f;
  ASSERT_TRUE(f.game().start("room_garuda"));
  f.game().set_autoplay(true);
  f.game().step(420);  // the rig runs from room frame 320 on
  const Draw& picture = f.game().draw();
  ASSERT_FALSE(picture.moving().empty());
  Draw placed;
  placed.place_ahead(picture, 0.5);
  const DrawCmd& eye_before = picture.commands()[picture.moving().front().command];
  ASSERT_EQ(eye_before.op, DrawOp::Perspective);
  const double eye_shift = placed.commands()[picture.moving().front().command].a[0] - eye_before.a[0];
  EXPECT_NEAR(eye_shift, play::kRigSpeed * 0.5, 1e-4) << "the camera, after its friction, rides with the frets";
  size_t still = 0;
  for (size_t i = 0; i < picture.commands().size(); ++i) {
    const DrawCmd& c = picture.commands()[i];
    if (c.op != DrawOp::Transform) continue;
    const double shift = placed.commands()[i].a[1] - c.a[1];
    // Every transform belongs to a fret (riding) or a chart object (standing).
    EXPECT_TRUE(std::fabs(shift) < 1e-6 || std::fabs(shift - eye_shift) < 1e-4) << "transform " << i;
    still += shift == 0;
  }
  EXPECT_GT(still, 0u) << "the notes ahead stand";
}

}  // namespace
}  // namespace lajur
