// The music-sync meter against the headless backend's exact music clock: a
// picture of the rig where the music is has no gap; one placed ahead or held
// back has the gap its placing and its lateness give it, counted apart.
#include "app/sync_meter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "play/constants.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

constexpr double kFrame = 1.0 / play::kFramesPerSecond;
constexpr double kFrameMs = 1000 * kFrame;

// Garuda Pancasila's room with the bot, to a few seconds into its music; then
// each frame's picture is told to the meter as `picture` says it was shown.
class Metering : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.game().start("room_garuda"));
    f.game().set_autoplay(true);
    f.game().step(400);
  }
  void show(int frames, const std::function<PictureShown(long frame, double now)>& picture) {
    for (int i = 0; i < frames; ++i) {
      // Shown at its own time: before the virtual clock moves on to the next frame's.
      f.game().advance_frame();
      const long frame = f.game().session().frames_run() - 1;
      meter.picture_shown(f.game().world(), f.game().sound(), picture(frame, frame * kFrame));
      f.game().finish_frame();
    }
  }
  test::GameFixture f;
  app::SyncMeter meter;
};

TEST_F(Metering, ARigDrawnWhereTheMusicIsHasNoGap) {
  show(120, [](long frame, double now) { return PictureShown{frame, now, now, 0, 0}; });
  const auto s = meter.summary();
  EXPECT_EQ(s.on_time.pictures, 120u);
  EXPECT_NEAR(s.on_time.largest_ms, 0, 1e-6);
  EXPECT_NEAR(s.drift_ms_per_minute, 0, 1e-6);
  EXPECT_NEAR(s.music_seconds, 119 * kFrame, 1e-9);
  EXPECT_EQ(s.held_back.pictures + s.stalled.pictures, 0u);
}

TEST_F(Metering, ARigPlacedAheadShowsAheadOfTheMusic) {
  // Half a frame ahead: the picture shows the music of 8.33 ms later.
  show(60, [](long frame, double now) { return PictureShown{frame, now, now, 0.5, 0}; });
  const auto s = meter.summary();
  EXPECT_NEAR(s.on_time.median_ms, kFrameMs / 2, 1e-6);
  EXPECT_NEAR(s.on_time.largest_ms, kFrameMs / 2, 1e-6);
}

// A player's offsets: the rig runs back by the audio one and each picture is
// placed ahead by the display one, which is where it belongs for them.
TEST_F(Metering, WithThePlayersOffsetsTheRigWhereItBelongsHasNoGap) {
  f.game().globals().calibration = {50, 20};
  ASSERT_TRUE(f.game().start("room_garuda"));
  f.game().step(400);
  const double ahead = 0.020 / kFrame;
  show(60, [ahead](long frame, double now) { return PictureShown{frame, now, now, ahead, 0}; });
  EXPECT_NEAR(meter.summary().on_time.largest_ms, 0, 1e-4);
  // Placed as if there were no display offset, it is that much behind.
  show(60, [](long frame, double now) { return PictureShown{frame, now, now, 0, 0}; });
  EXPECT_NEAR(meter.summary().on_time.largest_ms, 20, 1e-4);
}

TEST_F(Metering, LatePicturesAreCountedApartFromThoseOnTime) {
  // Every fourth picture held back 20 ms on purpose, and one stalled by 50 ms;
  // the music heard moved on while a late picture waited (the headless
  // music is read when the frame ends, so that is played by placing it back).
  show(80, [](long frame, double now) {
    if (frame % 4 == 0) return PictureShown{frame, now + 0.020, now, -0.020 * 60, 0.020};
    if (frame % 80 == 1) return PictureShown{frame, now + 0.050, now, 0, 0};
    return PictureShown{frame, now, now, 0, 0};
  });
  const auto s = meter.summary();
  EXPECT_EQ(s.held_back.pictures, 20u);
  EXPECT_EQ(s.stalled.pictures, 1u);
  EXPECT_EQ(s.on_time.pictures, 59u);
  EXPECT_NEAR(s.on_time.largest_ms, 0, 1e-6) << "the late ones do not spoil those on time";
  EXPECT_NEAR(s.held_back.largest_ms, 20, 1e-6);
  EXPECT_DOUBLE_EQ(s.held_back_ms, 20);
  EXPECT_NEAR(s.held_back.most_past_lateness_ms, 0, 1e-6) << "late by their lateness and no more";
  EXPECT_NEAR(s.stalled.most_past_lateness_ms, -50, 1e-6) << "this one's placing was not late at all";
  const std::string report = meter.report();
  for (const char* line : {"on time: 59", "held back 20 ms: 20", "late by a stall: 1"})
    EXPECT_NE(report.find(line), std::string::npos) << report;
}

TEST_F(Metering, APictureThatFallsBehindMoreAndMoreIsDrift) {
  // The drawn rig slips back a tenth of a frame each second: 100 ms a minute.
  show(240, [](long frame, double now) { return PictureShown{frame, now, now, -0.1 * (frame - 400) * kFrame, 0}; });
  EXPECT_NEAR(meter.summary().drift_ms_per_minute, 100, 1e-3);
}

TEST_F(Metering, NothingIsMeasuredBeforeTheMusicOrOutsideASongRoom) {
  app::SyncMeter early;
  test::GameFixture g;
  ASSERT_TRUE(g.game().start("room_garuda"));
  g.game().step(370);  // the music started at room frame 319: not yet a second in
  early.picture_shown(g.game().world(), g.game().sound(), {369, 0, 0, 0, 0});
  g.game().step(100);
  // Paused by a suspension: the music stands and so does the rig.
  g.game().apply({.frame = g.game().session().frames_run(), .type = headless::ScriptAction::Suspend});
  g.game().step(5);
  ASSERT_TRUE(g.game().sound().paused("garuda_pancasila"));
  early.picture_shown(g.game().world(), g.game().sound(), {475, 0, 0, 0, 0});
  test::GameFixture menu;
  ASSERT_TRUE(menu.game().start("menu"));
  menu.game().step(10);
  early.picture_shown(menu.game().world(), menu.game().sound(), {9, 0, 0, 0, 0});
  EXPECT_EQ(early.report(), "");
}

}  // namespace
}  // namespace lajur
