// The intro never lets the rig run without its music: a music still on its
// way holds the loading screen at frame 300 until it can start at once, and
// the steps after keep their spacing; a music found missing while it waited
// says so and leads back to the song list. With the music at hand (as it always is
// headless) the intro is frame-exact, which song_flow_test holds.
#include <gtest/gtest.h>

#include "core/catalogue.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

constexpr const char* kMusic = "garuda_pancasila";

class SongIntro : public ::testing::Test {
 protected:
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  World& world = game.world();

  int count(std::string_view kind) { return world.count(world.kind_id(kind)); }
  void run_to(int room_frame) {
    while (world.room_frame() < room_frame) game.step();
  }
  bool frame_plays_music() {
    game.advance_frame();
    bool played = false;
    for (const auto& e : game.sound().events) played = played || (e.sound == kMusic && e.event == "play");
    game.finish_frame();
    return played;
  }
  bool drawn(std::string_view text) {
    game.advance_frame();
    bool found = false;
    for (const DrawCmd& c : game.draw().commands())
      found = found || (c.op == DrawOp::Text && game.draw().text_of(c) == text);
    game.finish_frame();
    return found;
  }
  double fret_x() { return world.first(world.kind_id("obj_tab_yellow"))->x; }
};

TEST_F(SongIntro, MusicArrivingLateHoldsTheLoadingScreenAndTheStepsAfterKeepTheirSpacing) {
  game.sound().set_availability(kMusic, Availability::kLoading);
  ASSERT_TRUE(game.start("room_garuda"));
  run_to(600);
  EXPECT_EQ(count("obj_hitam"), 1) << "the loading screen stays";
  EXPECT_EQ(count("text_loading"), 1);
  EXPECT_EQ(count("obj_garuda"), 0);
  EXPECT_EQ(count("tombol_back"), 0);
  // The icons go on with their cycle meanwhile.
  int icons_seen = 0;
  for (int f = 0; f < 120; ++f) {
    game.step();
    icons_seen = std::max(icons_seen, count("gitar1") + count("gitar2") + count("gitar3"));
  }
  EXPECT_EQ(icons_seen, 3);
  const double standing = fret_x();
  game.sound().set_availability(kMusic, Availability::kReady);
  const long ready = world.room_frame();
  game.step();  // the music can start now: the loading screen ends in this frame
  EXPECT_EQ(count("obj_hitam") + count("text_loading") + count("gitar1") + count("gitar2") + count("gitar3"), 0);
  EXPECT_EQ(count("obj_garuda"), 1);
  run_to(static_cast<int>(ready) + 19);
  EXPECT_TRUE(frame_plays_music()) << "19 frames after the starter";
  EXPECT_EQ(count("tombol_back"), 1);
  EXPECT_EQ(fret_x(), standing);
  game.step();  // 20 frames after: the rig runs and the lane keys listen
  EXPECT_EQ(fret_x(), standing + 2);
  EXPECT_EQ(count("control_tombol"), 1);
}

// Known missing before frame 300, the word has been up since: the song list
// comes back at frame 300 (song_flow_test holds that). Found missing only
// while the screen waited for it, the word stays three seconds first.
TEST_F(SongIntro, MusicFoundMissingWhileWaitingSaysSoAndLeadsBackToTheSongList) {
  game.sound().set_availability(kMusic, Availability::kLoading);
  ASSERT_TRUE(game.start("room_garuda"));
  run_to(400);
  EXPECT_FALSE(drawn(core::kMusicUnavailable));
  game.sound().set_availability(kMusic, Availability::kMissing);
  EXPECT_TRUE(drawn(core::kMusicUnavailable));
  EXPECT_TRUE(drawn("Loading . . ."));
  game.step(170);
  EXPECT_EQ(world.room().name, "room_garuda") << "the word is there to be read";
  EXPECT_EQ(count("obj_garuda") + count("tombol_back") + count("control_tombol"), 0) << "never a silent song";
  game.step(12);
  EXPECT_EQ(world.room().name, "list_lagu");
  EXPECT_FALSE(world.draw().mode_3d());
}

}  // namespace
}  // namespace lajur
