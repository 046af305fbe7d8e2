// Laying notes: the lane keys lay tap notes at the idle frets while running
// and while stopped, M hands the keys to the lane input, C and Ctrl put the
// notes to sleep or clear them, and the laid-notes list follows every change.
#include <gtest/gtest.h>

#include "play/constants.hpp"
#include "tests/tools_fixture.hpp"

namespace lajur {
namespace {

using test::RecordingFixture;

class ToolsLaying : public ::testing::Test {
 protected:
  RecordingFixture room;
  Key lane_key(int lane) { return play::kLanes[lane].key; }
};

TEST_F(ToolsLaying, EachLaneKeyLaysItsTapNoteWhereItsFretStoodWhileRunning) {
  room.step(10);
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    const double fret_x = room.fret(lane).x;  // before the frame's run
    room.tap(lane_key(lane));
    Instance& note = room.first(play::kLanes[lane].tap_note);
    EXPECT_DOUBLE_EQ(note.x, fret_x) << "lane " << lane;
    EXPECT_DOUBLE_EQ(note.y, play::kLaneY[lane]);
    EXPECT_EQ(note.speed, 0);
    ASSERT_EQ(room.laid().size(), static_cast<size_t>(lane + 1));
    EXPECT_EQ(room.laid().back().lane, lane);
    EXPECT_DOUBLE_EQ(room.laid().back().x, fret_x);
    EXPECT_EQ(room.count(play::kLanes[lane].tap_note), 1);
  }
  // The notes stay where they were laid while the rig runs on.
  const double first_x = room.first("obj_green").x;
  room.step(20);
  EXPECT_DOUBLE_EQ(room.first("obj_green").x, first_x);
}

TEST_F(ToolsLaying, PressesWhileStoppedLayNotesInOnePlace) {
  room.stop();
  const double fret_x = room.fret(play::kRed).x;
  for (int i = 0; i < 3; ++i) room.tap(lane_key(play::kRed));
  EXPECT_EQ(room.count("obj_red"), 3);
  ASSERT_EQ(room.laid().size(), 3u);
  for (const tools::LaidNote& n : room.laid()) EXPECT_DOUBLE_EQ(n.x, fret_x);
}

TEST_F(ToolsLaying, MTurnsTheControllerIntoTheLaneInput) {
  const std::uint64_t id = room.first("control_percobaan").id;
  room.tap(key_of('M'));
  EXPECT_EQ(room.count("control_percobaan"), 0);
  EXPECT_EQ(room.first("control_tombol").id, id);
  room.press(lane_key(play::kBlue));
  room.step();
  EXPECT_EQ(room.count("obj_blue"), 0);
  EXPECT_EQ(room.count(play::kLanes[play::kBlue].held_fret), 1);
  room.release(lane_key(play::kBlue));
  room.step();
  EXPECT_EQ(room.count(play::kLanes[play::kBlue].idle_fret), 1);
  EXPECT_TRUE(room.laid().empty());
}

TEST_F(ToolsLaying, ARemovalKeyTakesTheNoteUnderTheIdleFretOffTheList) {
  room.stop();
  room.tap(lane_key(play::kGreen));
  room.tap(lane_key(play::kYellow));
  ASSERT_EQ(room.laid().size(), 2u);
  room.tap(key_of('Q'));
  EXPECT_EQ(room.count("obj_green"), 0);
  ASSERT_EQ(room.laid().size(), 1u);
  EXPECT_EQ(room.laid()[0].lane, play::kYellow);
}

TEST_F(ToolsLaying, CtrlClearsTheAwakeNotesAndTheSleepingOnesComeBack) {
  // A note far down the track, out of the activation window's reach once the rig is back at the start.
  room.step(200);
  room.tap(lane_key(play::kOrange));
  room.stop();
  room.tap(Key::Space);
  room.tap(lane_key(play::kGreen));  // at the start
  ASSERT_EQ(room.laid().size(), 2u);

  room.press(key_of('C'));
  room.press(Key::Ctrl);  // C first: nothing is awake for Ctrl in this frame
  room.step();
  EXPECT_EQ(room.all_taps(), 2);
  EXPECT_EQ(room.count("obj_green") + room.count("obj_orange"), 1) << "the near note woke again at once";
  room.release(key_of('C'));
  room.release(Key::Ctrl);
  room.step();
  room.tap(Key::Ctrl);
  EXPECT_EQ(room.count("obj_green"), 0);
  EXPECT_EQ(room.all_taps(), 1);
  ASSERT_EQ(room.laid().size(), 1u);
  EXPECT_EQ(room.laid()[0].lane, play::kOrange);

  // The sleeping note wakes when the window's region reaches it.
  room.tap(key_of('X'));
  room.step(100);
  EXPECT_EQ(room.count("obj_orange"), 1);
}

TEST_F(ToolsLaying, ANoteHitWhileTryingTheChartStaysOnTheList) {
  room.tap(key_of('X'));
  room.step(28);
  room.tap(lane_key(play::kYellow));  // laid 30 frames after X
  room.tap(key_of('M'));
  room.tap(key_of('X'));
  room.step(28);
  room.press(lane_key(play::kYellow));  // 30 frames after X again, in time with the music
  room.step();
  EXPECT_EQ(room.count("obj_yellow"), 0);
  EXPECT_EQ(room.g().dapat, 1);
  EXPECT_EQ(room.g().score[5], 70);  // the recorded song's score
  ASSERT_EQ(room.laid().size(), 1u);
  EXPECT_TRUE(room.laid()[0].taken);
}

}  // namespace
}  // namespace lajur
