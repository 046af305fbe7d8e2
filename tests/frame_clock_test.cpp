// The frame clock: fixed steps, catch-up with a clamp, and music slaving;
// and the music follower that keeps it with a song's music.
#include "platform/engine/frame_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "app/session.hpp"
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

TEST_F(MusicFollowing, SoundsThatAreNoSongsMusicAreNotFollowed) {
  sound.play("pemberitahuan", false, 0);
  run_frames(60, 2.0 / 60);
  EXPECT_EQ(follower.following(), "");
  EXPECT_EQ(followed.frames_run(), alone.frames_run());
}

}  // namespace
}  // namespace lajur
