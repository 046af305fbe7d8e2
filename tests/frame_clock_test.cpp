// The frame clock: fixed steps, catch-up with a clamp, and music slaving;
// and the music follower that keeps it with a song's music.
#include "platform/engine/frame_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "platform/engine/front_end.hpp"
#include "platform/engine/music_follow.hpp"
#include "platform/sound/sound.hpp"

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

// An audio device's clock is never the wall's: SDL's dummy driver runs
// some 5 % fast. The clock keeps pace instead of trailing it by the ease's lag.
TEST(FrameClock, KeepsPaceWithAMusicThatRunsSteadilyFast) {
  for (double pace : {1.058, 0.97}) {
    SCOPED_TRACE("music at " + std::to_string(pace) + " of the wall clock");
    FakeTime time;
    FrameClock clock(time.source());
    clock.frames_due();
    double music = 0, worst_late = 0;
    for (int i = 0; i < 60 * 20; ++i) {
      time.t += 1.0 / 60;
      clock.frames_due();
      music += pace / 60;
      clock.follow_music(music, 0);
      // Once settled (two seconds), where the clock says frames stand against the music.
      if (i > 120) worst_late = std::max(worst_late, std::fabs(clock.frames_at(time.t) / 60 - music));
    }
    EXPECT_LT(worst_late, 0.0005) << "within half a millisecond, not the ease's lag of several";
  }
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

// An event is timed against the moment of the logic frame that will apply it.
TEST(FramePacer, EventsAreTimedAgainstTheNextLogicFrame) {
  FakeTime time;
  FramePacer pacer(time.source(), {});
  EXPECT_NEAR(pacer.frames_before_next(time.t - 1.0 / 120), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(pacer.frames_before_next(time.t), 0);
  // A frame running late applies events that came after its moment.
  EXPECT_NEAR(pacer.frames_before_next(time.t + 0.025), -1.5, 1e-9);
}

class FakeSound final : public Sound {
 public:
  void play(std::string_view name, bool, int) override { voices[std::string(name)] = 0; }
  void pause(std::string_view) override {}
  void resume(std::string_view) override {}
  void stop(std::string_view name) override { voices.erase(std::string(name)); }
  void set_gain(std::string_view, double) override {}
  double position(std::string_view name) const override {
    const auto it = voices.find(std::string(name));
    return it == voices.end() ? -1 : it->second;
  }
  bool playing(std::string_view name) const override { return voices.count(std::string(name)) > 0; }
  std::map<std::string, double> voices;
};

// Two clocks on one time line: one follows the music, the other does not.
class MusicFollowing : public ::testing::Test {
 protected:
  void run_frames(int frames, double music_per_frame) {
    for (int f = 0; f < frames; ++f) {
      now += 1.0 / 60;
      followed.frames_due();
      alone.frames_due();
      for (auto& [name, position] : sound.voices) position += music_per_frame;
      follower.after_frame(sound, followed.frames_run() - 1, followed);
    }
  }
  double now = 0;
  FrameClock followed{[this] { return now; }};
  FrameClock alone{[this] { return now; }};
  FakeSound sound;
  MusicFollower follower{app::Session::song_music()};
};

TEST_F(MusicFollowing, TheClockCatchesUpWithMusicThatRunsAhead) {
  run_frames(10, 0);
  EXPECT_EQ(follower.following(), "");
  sound.play("garuda_pancasila", false, 0);
  run_frames(120, 1.1 / 60);  // the music plays a tenth fast
  EXPECT_EQ(follower.following(), "garuda_pancasila");
  EXPECT_GT(followed.frames_run(), alone.frames_run() + 6);
  EXPECT_LT(std::abs(followed.lead_over_music(sound.position("garuda_pancasila"), 10)), 2.0 / 60);
}

TEST_F(MusicFollowing, MusicStandingStillIsNotFollowed) {
  sound.play("garuda_pancasila", false, 0);
  run_frames(30, 1.0 / 60);
  const long gap = followed.frames_run() - alone.frames_run();
  run_frames(120, 0);  // paused: the game goes on without it
  EXPECT_EQ(followed.frames_run() - alone.frames_run(), gap);
  sound.stop("garuda_pancasila");
  run_frames(1, 0);
  EXPECT_EQ(follower.following(), "");
}

TEST_F(MusicFollowing, AfterAPauseTheClockGoesOnWithoutWaitingForTheMusic) {
  sound.play("garuda_pancasila", false, 0);
  run_frames(30, 1.0 / 60);
  const long gap = followed.frames_run() - alone.frames_run();
  run_frames(120, 0);        // paused for two seconds
  run_frames(60, 1.0 / 60);  // resumed: the frames must not stand to wait two seconds
  EXPECT_LE(std::abs(followed.frames_run() - alone.frames_run() - gap), 1);
}

TEST_F(MusicFollowing, TheHardwaresAudioLatencyDelaysTheFrames) {
  MusicFollower late{app::Session::song_music()};
  late.set_latency(0.05);  // three frames between the device and the ear
  FrameClock delayed{[this] { return now; }};
  delayed.frames_due();
  sound.play("garuda_pancasila", false, 0);
  for (int f = 0; f < 240; ++f) {
    now += 1.0 / 60;
    followed.frames_due();
    delayed.frames_due();
    for (auto& [name, position] : sound.voices) position += 1.0 / 60;
    follower.after_frame(sound, followed.frames_run() - 1, followed);
    late.after_frame(sound, delayed.frames_run() - 1, delayed);
  }
  EXPECT_NEAR(followed.frames_at(now) - delayed.frames_at(now), 3.0, 0.05);
}

TEST_F(MusicFollowing, SoundsThatAreNoSongsMusicAreNotFollowed) {
  sound.play("pemberitahuan", false, 0);
  run_frames(60, 2.0 / 60);
  EXPECT_EQ(follower.following(), "");
  EXPECT_EQ(followed.frames_run(), alone.frames_run());
}

}  // namespace
}  // namespace lajur

namespace lajur {
namespace {

class QuietDevice final : public HouseDevice {
 public:
  void haptic(int) override {}
  bool network_connected() override { return true; }
  void open_url(const std::string&) override {}
  bool message_box(const std::string&, bool) override { return true; }
};

// The pacer places each picture for when it is expected on screen: the
// music clock's frame at that moment, less the frame the picture shows.
class Placing : public ::testing::Test {
 protected:
  Placing() {
    game.frame = [this] {
      picture.begin_frame();
      picture.set_motion(2);
      picture.perspective({10, 0, 13}, {11, 0, 13}, {0, 0, 1}, {70, 2.0 / 3, 1, 1000});
      FramePicture shown;
      shown.draw = &picture;
      return shown;
    };
    game.shown = [this](const PictureShown& p) { told.push_back(p); };
  }
  // One loop round: the due frames, then a picture that takes `drawing` seconds to its swap.
  void round(double drawing, double slow_ms = 0) {
    FramePicture last;
    for (int due = pacer.frames_due(); due > 0; --due) last = pacer.logic_frame(game, sound, device);
    if (!last.draw) return;
    const double started = now;
    placed_eye = pacer.placed(last).commands().front().a[0];
    now += drawing;
    if (pacer.slow_picture_due(slow_ms)) now += slow_ms / 1000;
    pacer.shown(game, started);
  }
  double now = 50;
  FakeSound sound;
  QuietDevice device;
  Draw picture;
  FrontEndCallbacks game;
  FramePacer pacer{[this] { return now; }, {}};
  std::vector<PictureShown> told;
  double placed_eye = 0;
};

TEST_F(Placing, APictureIsPlacedForTheMomentItUsuallyTakesToShow) {
  // Each round begins as its frame is due and takes four milliseconds to the swap.
  for (int i = 1; i <= 30; ++i) {
    now = 50 + i / 60.0 + 1e-9;
    round(0.004);
  }
  ASSERT_FALSE(told.empty());
  const PictureShown& p = told.back();
  EXPECT_NEAR(p.expected_at, p.shown_at, 1e-9) << "as long as pictures take what they usually take";
  EXPECT_NEAR(p.frames_ahead, 0.004 * 60, 1e-6);
  EXPECT_NEAR(placed_eye, 10 + 2 * p.frames_ahead, 1e-4) << "the camera drawn where it will be";
  EXPECT_EQ(p.held_back, 0);
}

// The game's display offset, asked after each logic frame, places what moves
// further ahead by as long as the picture takes to reach the eye.
TEST_F(Placing, TheDisplayOffsetPlacesPicturesForWhenTheyAreSeen) {
  double display = 0.010;
  game.latency = [&display] { return OutputLatency{0, display}; };
  for (int i = 1; i <= 30; ++i) {
    now = 50 + i / 60.0 + 1e-9;
    round(0.004);
  }
  EXPECT_NEAR(told.back().frames_ahead, (0.004 + 0.010) * 60, 1e-6);
  display = 0;  // the player calibrated again
  now = 50 + 31 / 60.0 + 1e-9;
  round(0.004);
  EXPECT_NEAR(told.back().frames_ahead, 0.004 * 60, 1e-6);
}

TEST_F(Placing, APictureHeldBackIsCountedSoAndDoesNotMoveTheOthers) {
  for (int i = 0; i < 40; ++i) {
    now += 1.0 / 60;
    round(0.002, 20);
  }
  int held = 0;
  for (size_t i = 0; i < told.size(); ++i) {
    const PictureShown& p = told[i];
    if (p.held_back > 0) {
      ++held;
      EXPECT_DOUBLE_EQ(p.held_back, 0.020);
      EXPECT_NEAR(p.shown_at - p.expected_at, 0.020, 1e-9) << "late by its holding back, no more";
    } else if (i > 8) {  // once the usual time is known
      EXPECT_NEAR(p.shown_at - p.expected_at, 0, 1e-9) << "the others are placed as if none were held";
    }
  }
  EXPECT_EQ(held, static_cast<int>(told.size()) / 4);
}

TEST_F(Placing, AStallIsNotGuessedPastTwoFrames) {
  now += 1.0 / 60;
  round(0.001);
  now += 1.0 / 60 - 1e-4;
  for (int due = pacer.frames_due(); due > 0; --due) pacer.logic_frame(game, sound, device);
  now += 0.1;  // the loop stood a tenth of a second between the logic frame and its picture
  FramePicture last;
  last.draw = &picture;
  pacer.placed(last);
  pacer.shown(game, now);
  EXPECT_DOUBLE_EQ(told.back().frames_ahead, 2.0);
}

}  // namespace
}  // namespace lajur
