// The prototype frets in the recording room: their keys, their speeds, the
// yellow one's take of a tap note with its flame and flash, and their drawing.
#include <gtest/gtest.h>

#include "play/constants.hpp"
#include "tests/tools_fixture.hpp"
#include "tools/prototype_frets.hpp"

namespace lajur {
namespace {

using test::RecordingFixture;

// Drives the recording room with the prototype frets switched on and checks how they move, change
// kind, take a note and are drawn. The transport is stopped and M pressed before each test, so the
// rig stands and a lane key reaches a prototype instead of laying a note. A test keeps one
// Instance reference and watches its kind change in place: idle, held and, for the yellow one,
// flashing.
class ToolsPrototype : public ::testing::Test {
 protected:
  RecordingFixture room{{.prototype_frets = true}};

  void SetUp() override {
    room.stop();
    room.tap(key_of('M'));  // the lane keys no longer lay notes
  }
  // The event list covers the current frame, so the take test reads it after advance_frame and
  // before finish_frame.
  std::vector<headless::SoundEvent> gains() {
    std::vector<headless::SoundEvent> out;
    for (const auto& e : room.game().sound().events)
      if (e.event == "gain") out.push_back(e);
    return out;
  }
};

struct LaneCase {
  int lane;
  const char* idle;
  const char* held;
  // Units per frame while held. At 0 the press still changes the kind, but the prototype stands.
  double held_speed;
};
// GoogleTest finds this by argument-dependent lookup and prints the idle name for a failed case
// instead of raw bytes.
void PrintTo(const LaneCase& c, std::ostream* os) { *os << c.idle; }

class ToolsPrototypeLanes : public ToolsPrototype, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(ToolsPrototypeLanes, TheLaneKeyHoldsItAtItsSpeedAndReleasingLetsItStand) {
  const LaneCase& c = GetParam();
  Instance& proto = room.first(c.idle);
  EXPECT_DOUBLE_EQ(proto.x, play::kFretX + tools::kPrototypeAhead);
  EXPECT_DOUBLE_EQ(proto.y, play::kLaneY[c.lane]);
  const double x = proto.x;
  room.press(play::kLanes[c.lane].key);
  room.step(5);
  EXPECT_EQ(room.world().kind_name(proto), c.held);
  // At speed 2 this is 10 units; a start one frame after the press would give 8.
  EXPECT_DOUBLE_EQ(proto.x - x, 5 * c.held_speed) << "held from the frame of the press";
  room.release(play::kLanes[c.lane].key);
  room.step(3);
  EXPECT_EQ(room.world().kind_name(proto), c.idle);
  EXPECT_DOUBLE_EQ(proto.x - x, 5 * c.held_speed);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolsPrototypeLanes,
                         ::testing::Values(LaneCase{play::kGreen, "tes_hijau", "aha_hijau", 2},
                                           LaneCase{play::kRed, "tes_merah", "aha_merah", 2},
                                           LaneCase{play::kYellow, "tes_kuning", "aha_kuning", 2},
                                           LaneCase{play::kBlue, "tes_biru", "aha_biru", 0},
                                           LaneCase{play::kOrange, "tes_orange", "aha_orange", 0}),
                         [](const auto& info) { return std::string(info.param.idle); });

TEST_F(ToolsPrototype, TheYellowOneTakesATapNoteWithAFlameAndFlashesBackToIdle) {
  Instance& proto = room.first("tes_kuning");
  // Boxes meet 9 units apart: the second held frame reaches the note.
  Instance& note = room.world().create("obj_yellow", proto.x + 12, proto.y);
  // The handle outlives the note: once the note is taken, the reference dangles while get(note_id)
  // returns null.
  const InstanceId note_id = note.handle;
  // The gap is 12 at the press, 10 after the first held frame and 8 after the second, the first
  // value under 9.
  room.press(key_of('D'));
  room.step();
  room.game().advance_frame();
  EXPECT_EQ(room.world().get(note_id), nullptr);
  EXPECT_EQ(room.world().kind_name(proto), "ahe_kuning");
  Instance& flame = room.first("obj_fire");
  EXPECT_DOUBLE_EQ(flame.x, proto.x);
  EXPECT_DOUBLE_EQ(flame.y, proto.y);
  const auto g = gains();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].sound, "flame");
  EXPECT_EQ(g[1].sound, "combo_combo");
  for (const auto& e : g) EXPECT_EQ(e.value, 1);
  room.game().finish_frame();

  // It flashes on at the rig's speed, then stands idle with the key still down.
  int flashing = 1;
  double x = proto.x;
  // The bound makes a flash that does not end fail instead of hanging. The step that turns it idle
  // must still move it 2.
  while (room.world().kind_name(proto) == "ahe_kuning" && flashing < 60) {
    room.step();
    EXPECT_DOUBLE_EQ(proto.x - x, 2);
    x = proto.x;
    ++flashing;
  }
  EXPECT_EQ(room.world().kind_name(proto), "tes_kuning");
  EXPECT_GT(flashing, 1);
  EXPECT_LT(flashing, 60);
  room.step(3);
  EXPECT_EQ(room.world().kind_name(proto), "tes_kuning");
  EXPECT_DOUBLE_EQ(proto.x, x);
}

TEST_F(ToolsPrototype, OnlyTheYellowOneTakesNotes) {
  Instance& proto = room.first("tes_hijau");
  // 8 units is already inside the 9 at which the yellow one took its note, and three held frames
  // at 2 close the gap to 2.
  room.world().create("obj_green", proto.x + 8, proto.y);
  room.press(key_of('A'));
  room.step(3);
  EXPECT_EQ(room.count("obj_green"), 1);
  EXPECT_EQ(room.count("obj_fire"), 0);
  EXPECT_EQ(room.world().kind_name(proto), "aha_hijau");
}

TEST_F(ToolsPrototype, TheirBoxesAreMovedByTheirOwnPosition) {
  Instance& idle = room.first("tes_biru");
  Instance& held = room.first("tes_merah");
  room.press(key_of('S'));
  room.step();
  const Draw& d = room.game().draw();
  const auto& cmds = d.commands();
  // Each prototype's transform, then its key box and base box.
  auto boxes_at = [&](const Instance& p) -> std::pair<double, double> {
    // Draw commands hold floats, so the position is cast before comparing. The i + 2 bound keeps
    // both box reads inside the list.
    for (size_t i = 0; i + 2 < cmds.size(); ++i)
      if (cmds[i].op == DrawOp::Transform && cmds[i].a[1] == static_cast<float>(p.x) &&
          cmds[i].a[2] == static_cast<float>(p.y) && cmds[i + 1].op == DrawOp::Box && cmds[i + 2].op == DrawOp::Box)
        return {cmds[i + 1].a[2], cmds[i + 2].a[3]};  // key box height, base box length
    return {-1, -1};
  };
  // The pairs compare exactly, so 1.45f has to be a float literal widened to double; 3.5 is the
  // same in both types. Holding lowers the key box by 1.
  EXPECT_EQ(boxes_at(idle), (std::pair<double, double>{1.45f, 3.5}));
  EXPECT_EQ(boxes_at(held), (std::pair<double, double>{0.45f, 4.2f}));
}

}  // namespace
}  // namespace lajur
