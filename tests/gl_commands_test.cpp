// What the track draws, read from the recorded commands of real frames:
// shapes and their heights, the transforms of notes, frets and trails, the
// floor, turning round when the rig runs backwards, what draws nothing, and
// the overlay drawn after the 3D scene with the depth test off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "play/constants.hpp"
#include "play/lanes.hpp"
#include "play/rig.hpp"
#include "tests/play_fixture.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

// One recorded shape with the state it was drawn in.
struct Shape {
  DrawOp op;
  // Points into the Draw's own command list, so a Shape is good only until the next frame is
  // recorded.
  const DrawCmd* cmd;
  std::optional<Vec3> offset;  // the object's transform, if one was in force
  double rotation = 0;
  // Set from an Ortho command until the next Perspective.
  bool overlay = false;
  bool depth_test = true;
};

// Tells commands that put something on screen from those that only change state.
bool is_shape(DrawOp op) {
  return op == DrawOp::Box || op == DrawOp::Floor || op == DrawOp::Wall || op == DrawOp::Sprite ||
         op == DrawOp::Background || op == DrawOp::Text || op == DrawOp::Rect;
}

// Replays the commands in order, keeping the state they set, and copies that state into each shape
// met. A frame starts with no transform, in the scene, with the depth test on.
std::vector<Shape> shapes_of(const Draw& d) {
  std::vector<Shape> out;
  std::optional<Vec3> offset;
  double rotation = 0;
  bool overlay = false, depth = true;
  for (const DrawCmd& c : d.commands()) {
    switch (c.op) {
      // a[0] is the turn in degrees and a[1] to a[3] the place.
      case DrawOp::Transform: offset = Vec3{c.a[1], c.a[2], c.a[3]}, rotation = c.a[0]; break;
      case DrawOp::ResetTransform: offset.reset(), rotation = 0; break;
      case DrawOp::Ortho: overlay = true; break;
      case DrawOp::Perspective: overlay = false; break;
      case DrawOp::DepthTest: depth = c.i != 0; break;
      default:
        if (is_shape(c.op)) out.push_back({c.op, &c, offset, rotation, overlay, depth});
    }
  }
  return out;
}

// The shapes drawn under the transform of an object placed at (x + dx, y).
std::vector<Shape> drawn_at(const std::vector<Shape>& all, double x, double y) {
  // Height is not compared, and shapes drawn without a transform never match. The small tolerance
  // allows for places recorded as floats.
  std::vector<Shape> out;
  for (const Shape& s : all)
    if (s.offset && std::abs(s.offset->x - x) < 1e-3 && std::abs(s.offset->y - y) < 1e-3) out.push_back(s);
  return out;
}

// frame() steps the game and reads what was drawn; fret_shapes() reads the last frame again
// without stepping. Call frame() first, or there is no current drawing to look at.
class TrackDrawing : public ::testing::Test {
 protected:
  test::PlayFixture play;
  std::vector<Shape> frame() {
    play.step();
    return shapes_of(play.game().draw());
  }
  std::vector<Shape> fret_shapes(int lane) {
    const Instance& f = play.fret(lane);
    // Frets are drawn 3 units behind their place, so that is where their transform is looked for.
    return drawn_at(shapes_of(play.game().draw()), f.x - 3, f.y);
  }
};

TEST_F(TrackDrawing, AnIdleFretsKeyStandsAboveItsBaseAndAHeldOneIsLevelWithALongerBase) {
  const struct {
    bool held;
    double key_top, base_end;
  } cases[] = {{false, 1.45, 3.5}, {true, 0.45, 4.2}};
  for (const auto& c : cases) {
    // The key stays down once pressed, so the idle case has to run first.
    if (c.held) play.press(play::kOrange);
    frame();
    EXPECT_EQ(play.fret_state(play::kOrange), c.held ? "obj_tab_orange2" : "obj_tab_orange");
    const std::vector<Shape> s = fret_shapes(play::kOrange);
    // The key is recorded before its base. That order matters because the frame builder moves the
    // later of two level shapes back.
    ASSERT_EQ(s.size(), 2u);
    // a[0] to a[2] are the first corner, a[3] to a[5] the second, and a[8] the texture.
    const float* key = s[0].cmd->a;
    const float* base = s[1].cmd->a;
    EXPECT_FLOAT_EQ(key[2], c.key_top);
    EXPECT_FLOAT_EQ(key[8], play::kLanes[play::kOrange].note_texture);
    EXPECT_FLOAT_EQ(base[2], 0.45);
    EXPECT_FLOAT_EQ(base[0], 1.2);
    EXPECT_FLOAT_EQ(base[3], c.base_end);
    EXPECT_FLOAT_EQ(base[4], 2.7);
    EXPECT_FLOAT_EQ(base[8], play::kFretBaseTexture);
    EXPECT_EQ(s[0].rotation, 0);
  }
}

TEST_F(TrackDrawing, NotesAndFretsDrawThreeUnitsBehindTheirPlaceAndTrailsFive) {
  Instance& tap = play.tap(play::kBlue, 40);
  Instance& head = play.long_note(play::kRed, 60, 2);
  frame();
  const std::vector<Shape> all = shapes_of(play.game().draw());
  const std::vector<Shape> tap_shapes = drawn_at(all, tap.x - 3, tap.y);
  ASSERT_EQ(tap_shapes.size(), 1u);
  EXPECT_EQ(tap_shapes[0].op, DrawOp::Box);
  EXPECT_EQ(tap_shapes[0].cmd->a[8], play::kLanes[play::kBlue].note_texture);
  ASSERT_EQ(drawn_at(all, head.x - 3, head.y).size(), 1u);
  // Segment s lies s spacings past the head and is drawn 5 units behind that, where the head
  // itself is drawn 3 behind.
  for (int s = 1; s <= 2; ++s) {
    const std::vector<Shape> trail = drawn_at(all, head.x + s * play::kTrailSpacing - 5, head.y);
    ASSERT_EQ(trail.size(), 1u) << "segment " << s;
    EXPECT_EQ(trail[0].op, DrawOp::Floor);
    EXPECT_EQ(trail[0].cmd->a[8], play::kLanes[play::kRed].trail_texture);
  }
  for (int lane = 0; lane < play::kLaneCount; ++lane) EXPECT_EQ(fret_shapes(lane).size(), 2u) << "lane " << lane;
}

TEST_F(TrackDrawing, TheFloorRunsFromAheadOfItsPlaceToTheRoomsEndWithoutATransform) {
  const std::vector<Shape> all = frame();
  const Instance* floor = play.world().first(play.world().kind_id("obj_lantai"));
  ASSERT_NE(floor, nullptr);
  const double width = play.world().room().width;
  int floors = 0;
  for (const Shape& s : all) {
    // Trails are floors as well but carry a transform, so having none singles out the track.
    if (s.op != DrawOp::Floor || s.offset) continue;
    ++floors;
    const float* a = s.cmd->a;
    // With no transform, the corners are room coordinates worked out from the object's own place.
    EXPECT_FLOAT_EQ(a[0], floor->x + 12.5);
    EXPECT_FLOAT_EQ(a[1], floor->y + 18.5);
    EXPECT_FLOAT_EQ(a[3], width);
    EXPECT_FLOAT_EQ(a[4], floor->y - 22.5);
    EXPECT_FLOAT_EQ(a[2], 0);
    EXPECT_FLOAT_EQ(a[5], 0);
    // The texture repeats once every 50 units: a room 1000 wide would show it 20 times.
    EXPECT_FLOAT_EQ(a[6], width / 50);
    EXPECT_FLOAT_EQ(a[7], 1);
    EXPECT_FLOAT_EQ(a[8], play::kFloorTexture);
  }
  EXPECT_EQ(floors, 1);
}

TEST_F(TrackDrawing, RunningBackwardsTurnsTheCameraAndEveryMovingObjectRound) {
  play.g().jalan = 1;  // the rig stands, so nothing sets its direction again
  Instance& note = play.tap(play::kRed, 30);
  // A copy of the running kinds, to which the camera is added so that it turns together with the
  // rig.
  KindSet rig = play::rig_kinds().running;
  rig.add(play::rig_kinds().camera);
  play.world().each_in(rig, [](Instance& i) { i.direction = 180; });
  frame();
  const Draw& d = play.game().draw();
  const auto camera = std::find_if(d.commands().begin(), d.commands().end(),
                                   [](const DrawCmd& c) { return c.op == DrawOp::Perspective; });
  ASSERT_NE(camera, d.commands().end());
  // a[0] to a[2] are the eye and a[3] to a[5] the point looked at, one unit away.
  EXPECT_NEAR(camera->a[3] - camera->a[0], -1, 1e-4) << "looking along -x";
  EXPECT_NEAR(camera->a[4] - camera->a[1], 0, 1e-4);
  // The frets are still found 3 units behind their place: turning changes the rotation recorded,
  // not the offset.
  for (int lane = 0; lane < play::kLaneCount; ++lane)
    for (const Shape& s : fret_shapes(lane)) EXPECT_EQ(s.rotation, 180) << "lane " << lane;
  const std::vector<Shape> note_shapes = drawn_at(shapes_of(d), note.x - 3, note.y);
  ASSERT_EQ(note_shapes.size(), 1u);
  EXPECT_EQ(note_shapes[0].rotation, 0) << "a chart object does not move";
}

TEST_F(TrackDrawing, HiddenAndSleepingChartObjectsDrawNothing) {
  Instance& hidden = play.tap(play::kGreen, 30);  // green notes show only near the activation window
  Instance& shown = play.tap(play::kRed, 30);
  Instance& sleeping = play.tap(play::kBlue, 300);  // out of the activation window's reach
  play.world().sleep(sleeping);
  // Made visible on purpose, so that sleep is the only thing left to keep it from being drawn.
  sleeping.visible = true;
  std::vector<Shape> all = frame();
  EXPECT_TRUE(drawn_at(all, hidden.x - 3, hidden.y).empty());
  EXPECT_EQ(drawn_at(all, shown.x - 3, shown.y).size(), 1u);
  EXPECT_TRUE(drawn_at(all, sleeping.x - 3, sleeping.y).empty());
  // Stops at the frame that wakes the note, so the check below wants it drawn in that very frame.
  // The limit of 100 keeps a note that never wakes from hanging the test.
  for (int f = 0; f < 100 && sleeping.asleep; ++f) all = frame();
  ASSERT_FALSE(sleeping.asleep) << "the activation window reaches it";
  EXPECT_EQ(drawn_at(all, sleeping.x - 3, sleeping.y).size(), 1u);
}

TEST_F(TrackDrawing, TrackObjectsDrawWhiteAndOpaque) {
  play.long_note(play::kGreen, 30, 1);
  const std::vector<Shape> all = frame();
  int track_shapes = 0;
  for (const Shape& s : all) {
    if (s.overlay || (s.op != DrawOp::Box && s.op != DrawOp::Floor)) continue;
    ++track_shapes;
    // For a shape, i holds the colour as packed RGB; for a DepthTest command the same field is the
    // on or off switch.
    EXPECT_EQ(static_cast<std::uint32_t>(s.cmd->i), 0xFFFFFFu);
    EXPECT_EQ(s.cmd->alpha, 1.0f);
  }
  EXPECT_GE(track_shapes, 13);  // floor, trail, long note and ten fret boxes
}

// The busiest scene: a held long note with its flames, a tap hit's colour flash, the overlay.
TEST(TrackDrawingOrder, TheOverlayComesAfterEvery3DShapeWithTheDepthTestOff) {
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  ASSERT_TRUE(game.start("room_golden"));
  // Keys go down before the step that should see them and are never released, so D is still held
  // when A is pressed at frame 39.
  for (int f = 0; f <= 40; ++f) {
    if (f == 16) game.input().key_down(key_of('D'));
    if (f == 39) game.input().key_down(key_of('A'));
    game.step();
  }
  const std::vector<Shape> all = shapes_of(game.draw());
  // first_overlay starts past the end so that the first overlay shape found lowers it. Without
  // overlay shapes the order check would pass by itself; the count of overlay sprites rules that
  // out.
  size_t first_overlay = all.size(), last_3d = 0, walls = 0, overlay_sprites = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].overlay) first_overlay = std::min(first_overlay, i);
    else last_3d = i;
    if (all[i].op == DrawOp::Wall) ++walls;
    if (all[i].overlay) {
      EXPECT_FALSE(all[i].depth_test) << "shape " << i << " of the overlay";
      overlay_sprites += all[i].op == DrawOp::Sprite;
    }
  }
  EXPECT_GT(walls, 0u) << "a flame burns in front of the held yellow fret";
  EXPECT_GE(overlay_sprites, 4u) << "background, two panels and the colour flash";
  // Compares the last shape of the scene with the first of the overlay, so a single scene shape
  // drawn late is enough to fail.
  EXPECT_LT(last_3d, first_overlay);
  // Between overlay drawers the depth test is on again.
  const std::vector<DrawCmd>& cmds = game.draw().commands();
  ASSERT_FALSE(cmds.empty());
  // Searches from the back, for the setting the frame ends with.
  const auto last_depth =
      std::find_if(cmds.rbegin(), cmds.rend(), [](const DrawCmd& c) { return c.op == DrawOp::DepthTest; });
  ASSERT_NE(last_depth, cmds.rend());
  EXPECT_EQ(last_depth->i, 1);
}

}  // namespace
}  // namespace lajur
