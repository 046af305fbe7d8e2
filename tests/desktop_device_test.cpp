// The desktop's device services that can run without a person at the
// screen: which interfaces count as a network, how message-box answers are
// read, the banner's place, and the frame clock following the music.
#include <gtest/gtest.h>

#if LAJUR_HAVE_DESKTOP

#include <net/if.h>
#include <sys/socket.h>

#include <map>
#include <string>

#include "app/session.hpp"
#include "platform/desktop/desktop_device.hpp"
#include "platform/engine/frame_clock.hpp"
#include "platform/engine/music_follow.hpp"

namespace lajur {
namespace {

using desktop::DesktopDevice;

TEST(DesktopDevice, OnlyARunningInterfaceWithAnAddressOtherThanLoopbackIsANetwork) {
  const unsigned up = IFF_UP | IFF_RUNNING;
  const struct {
    unsigned flags;
    int family;
    bool network;
  } cases[] = {
      {up, AF_INET, true},      {up, AF_INET6, true},          {up | IFF_LOOPBACK, AF_INET, false},
      {IFF_UP, AF_INET, false}, {IFF_RUNNING, AF_INET, false}, {up, AF_PACKET, false},
      {0, AF_INET6, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(desktop::counts_as_network(c.flags, c.family), c.network) << c.flags << " " << c.family;
}

TEST(DesktopDevice, AMessageBoxIsConfirmedByOkAndByNothingElseWhenItCanBeCancelled) {
  DesktopDevice device;
  int shown_buttons = 0;
  std::string shown_text;
  int answer = 0;
  device.show_box = [&](const SDL_MessageBoxData& data) {
    shown_buttons = data.numbuttons;
    shown_text = data.message;
    return answer;
  };
  const struct {
    bool with_cancel;
    int chosen;  // the button id, -1 closed, kBoxNotShown
    bool confirmed;
  } cases[] = {
      {true, 1, true},
      {true, 0, false},
      {true, -1, false},
      {true, desktop::kBoxNotShown, true},
      {false, 1, true},
      {false, -1, true},
      {false, desktop::kBoxNotShown, true},
  };
  for (const auto& c : cases) {
    answer = c.chosen;
    EXPECT_EQ(device.message_box("Anda Tidak Terhubung Dengan Internet!", c.with_cancel), c.confirmed)
        << "cancel offered " << c.with_cancel << ", chosen " << c.chosen;
    EXPECT_EQ(shown_buttons, c.with_cancel ? 2 : 1);
    EXPECT_EQ(shown_text, "Anda Tidak Terhubung Dengan Internet!");
  }
}

TEST(DesktopDevice, TheBannerShowsOnceAddedWhereItWasMoved) {
  DesktopDevice device;
  device.banner_init("unit");
  device.banner_move(0, 0);
  EXPECT_FALSE(device.banner_shown()) << "initialised but not added";
  device.banner_add("unit", 1);
  device.banner_move(20, 40);
  EXPECT_TRUE(device.banner_shown());
  EXPECT_EQ(device.banner_x(), 20);
  EXPECT_EQ(device.banner_y(), 40);
  EXPECT_FALSE(device.quit_requested());
  device.quit();
  EXPECT_TRUE(device.quit_requested());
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

#endif  // LAJUR_HAVE_DESKTOP
