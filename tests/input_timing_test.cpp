// Presses timed from their events: how long before the frame that applies it
// a key or a finger went down, as its device said, for keys and touch keys.
#include <gtest/gtest.h>

#include <functional>

#include "platform/device/input.hpp"

namespace lajur {
namespace {

const Key kLane = key_of('G');

struct Case {
  const char* what;
  std::function<void(Input&)> events;
  double pressed_at;  // of kLane, in frames from the frame that applies it
};

TEST(InputTiming, APressIsTimedFromTheEventThatMadeIt) {
  const Case cases[] = {
      {"a key without a time of its own", [](Input& in) { in.key_down(kLane); }, 0},
      {"a key that says when", [](Input& in) { in.key_down(kLane, 0.3); }, -0.3},
      {"a finger over its touch key", [](Input& in) { in.touch_down(1, 500, 700, 0.6); }, -0.6},
      {"a finger sliding onto the touch key",
       [](Input& in) {
         in.touch_down(1, 10, 700, 0.9);
         in.touch_move(1, 500, 700, 0.2);
       },
       -0.2},
      {"the first of two fingers",
       [](Input& in) {
         in.touch_down(1, 480, 700, 0.1);
         in.touch_down(2, 520, 700, 0.7);
       },
       -0.7},
      {"the keyboard before a finger on the same key",
       [](Input& in) {
         in.key_down(kLane, 0.1);
         in.touch_down(1, 500, 700, 0.8);
       },
       -0.1},
  };
  for (const Case& c : cases) {
    Input in;
    in.add_touch_key(465, 540, 72, 500, kLane);
    in.begin_frame();
    c.events(in);
    in.begin_frame();
    EXPECT_TRUE(in.pressed(kLane)) << c.what;
    EXPECT_DOUBLE_EQ(in.pressed_at(kLane), c.pressed_at) << c.what;
  }
}

TEST(InputTiming, AFingersTimeIsItsEventOfThisFrame) {
  Input in;
  in.touch_down(4, 100, 100, 0.5);
  in.begin_frame();
  ASSERT_EQ(in.fingers().size(), 1u);
  EXPECT_DOUBLE_EQ(in.fingers()[0].at, -0.5);
  EXPECT_TRUE(in.fingers()[0].went_down);
  in.begin_frame();  // no event: nothing to time
  EXPECT_DOUBLE_EQ(in.fingers()[0].at, 0);
}

TEST(InputTiming, EventsThatWaitAFrameHappenedAFrameFurtherBack) {
  // Two taps of one finger within a frame: the lift waits for the next
  // frame, and the touch after it for the one after that.
  Input in;
  in.touch_down(4, 100, 100, 0.5);
  in.touch_up(4, 0.4);
  in.touch_down(4, 100, 100, 0.3);
  in.begin_frame();
  ASSERT_EQ(in.fingers().size(), 1u);
  EXPECT_DOUBLE_EQ(in.fingers()[0].at, -0.5);
  in.begin_frame();
  ASSERT_EQ(in.fingers().size(), 1u);
  EXPECT_TRUE(in.fingers()[0].went_up);
  in.begin_frame();
  ASSERT_EQ(in.fingers().size(), 1u);
  EXPECT_TRUE(in.fingers()[0].went_down);
  EXPECT_DOUBLE_EQ(in.fingers()[0].at, -2.3);
}

}  // namespace
}  // namespace lajur
