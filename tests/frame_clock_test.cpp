// The frame clock: fixed steps, catch-up with a clamp, and music slaving.
#include "platform/engine/frame_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace lajur {
namespace {

struct FakeTime {
  double t = 100.0;
  FrameClock::TimeSource source() {
    return [this] { return t; };
  }
};

TEST(FrameClock, OneFramePerSixtiethOfASecond) {
  FakeTime time;
  FrameClock clock(time.source());
  EXPECT_EQ(clock.frames_due(), 1);  // frame 0 is due at once
  EXPECT_EQ(clock.frames_due(), 0);
  time.t += 1.0 / 120;
  EXPECT_EQ(clock.frames_due(), 0);
  time.t += 1.0 / 120 + 1e-9;
  EXPECT_EQ(clock.frames_due(), 1);
  int total = 0;
  for (int i = 0; i < 600; ++i) {
    time.t += 1.0 / 60;
    total += clock.frames_due();
  }
  EXPECT_EQ(total, 600);
  EXPECT_EQ(clock.frames_run(), 602);
}

TEST(FrameClock, LateDrawingCatchesUpButAStallIsClamped) {
  FakeTime time;
  FrameClock clock(time.source(), 60, 5, 30);
  clock.frames_due();
  time.t += 3.0 / 60 + 1e-9;  // a slow draw: three frames late
  EXPECT_EQ(clock.frames_due(), 3);
  time.t += 12.0 / 60 + 1e-9;  // a slower one: twelve frames, caught up five at a time
  EXPECT_EQ(clock.frames_due(), 5);
  EXPECT_EQ(clock.frames_due(), 5);
  EXPECT_EQ(clock.frames_due(), 2);
  EXPECT_EQ(clock.frames_due(), 0);
  time.t += 2.0;  // a two-second stall: half a second of it is made up, the rest given up
  int caught_up = 0;
  for (int draw = 0; draw < 20; ++draw) caught_up += clock.frames_due();
  EXPECT_EQ(caught_up, 30);
  time.t += 1.0 / 60;
  EXPECT_EQ(clock.frames_due(), 1);
}

TEST(FrameClock, FollowsTheMusicWhenItDrifts) {
  FakeTime time;
  FrameClock clock(time.source());
  clock.frames_due();
  const long start_frame = 1;
  double music = 0;
  // The music plays 0.5 % slow; slaving keeps the frames within one frame of it.
  for (int i = 0; i < 60 * 60; ++i) {
    time.t += 1.0 / 60;
    music += (1.0 / 60) * 0.995;
    clock.frames_due();
    if (clock.frames_run() > start_frame) clock.follow_music(music, start_frame);
  }
  EXPECT_LT(std::fabs(clock.lead_over_music(music, start_frame)), 1.0 / 60);
}

TEST(FrameClock, JumpsWhenFarFromTheMusic) {
  FakeTime time;
  FrameClock clock(time.source());
  clock.frames_due();
  for (int i = 0; i < 60; ++i) {
    time.t += 1.0 / 60;
    clock.frames_due();
  }
  clock.follow_music(0.0, 30);  // the music only now starts, though frame 30 started it: far behind
  time.t += 1.0 / 60;
  EXPECT_EQ(clock.frames_due(), 0);
}

}  // namespace
}  // namespace lajur
