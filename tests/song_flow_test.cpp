// Song flow: the song rooms' set-up and intro, pause and resume, results
// and the high score they store, played through the real rooms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/assets.hpp"
#include "core/catalogue.hpp"
#include "play/lanes.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

// Plays the song and result rooms in a headless game, frame by frame, and checks what a player
// would meet: instances, drawn text, sounds, globals and the stored high score. Tests seed the
// globals or the input, start a room, run to a given frame and look at the world.
// world.room_frame() is the number of the frame about to run, so run_to(319) followed by one step
// runs frame 319. Input set before a step acts in that step. Sound events are read between
// advance_frame and finish_frame, which together make up one frame.
constexpr int kGaruda = 7, kJoss = 8;

class SongFlow : public ::testing::Test {
 protected:
  // The two references below bind into this fixture, and members are initialised in the order they
  // are declared, so it has to stay first.
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  World& world = game.world();

  int count(std::string_view kind) { return world.count(world.kind_id(kind)); }
  void step(int n = 1) { game.step(n); }
  // Runs up to (not into) room frame `frame`.
  void run_to(int frame) {
    while (world.room_frame() < frame) step();
  }
  // Looks for an exact match of both names among the events the sound holds now, so call it after
  // advance_frame and before finish_frame.
  bool sound_event(std::string_view sound, std::string_view event) {
    for (const auto& e : game.sound().events)
      if (e.sound == sound && e.event == event) return true;
    return false;
  }
  // Runs one frame and tells whether it played or paused a sound.
  bool frame_has_sound(std::string_view sound, std::string_view event) {
    // This uses up a room frame just as step() does: after run_to(319), the call itself runs frame
    // 319. The answer is kept in a local so that the frame is finished before returning.
    game.advance_frame();
    const bool found = sound_event(sound, event);
    game.finish_frame();
    return found;
  }
  // The fret changes kind with its state (obj_tab_yellow2 while its key is held), so it is looked
  // up anew on each call under all three names. With none of them there it throws, which fails the
  // test instead of dereferencing null.
  Instance& yellow_fret() {
    for (auto name : {"obj_tab_yellow", "obj_tab_yellow2", "obj_tab_yellow3"})
      if (Instance* f = world.first(world.kind_id(name))) return *f;
    throw std::runtime_error("no yellow fret");
  }
};

TEST_F(SongFlow, SetUpMarksTheSongActiveAndClearsThePlay) {
  // Every value is put wrong first, so a set-up that skips one of them shows. The flag raised in
  // slot 0 must go down, as this room's own slot is 6.
  game.globals().score.fill(500);
  game.globals().combo = 9;
  game.globals().tinggal = 3;
  game.globals().active[0] = 1;
  game.globals().jalan = 0;
  game.sound().set_gain("satu_nusa", 0.1);
  ASSERT_TRUE(world.start("room_satu_nusa"));
  step();
  const core::Globals& g = game.globals();
  for (int s = 0; s < core::kSlotCount; ++s) {
    EXPECT_EQ(g.active[s], s == 6 ? 1 : 0) << s;
    EXPECT_EQ(g.score[s], 0) << s;
  }
  // The seeded values would give 9 + 3 = 12 if they were left alone.
  EXPECT_EQ(g.combo + g.tinggal + g.dapat, 0);
  EXPECT_EQ(game.sound().gain("satu_nusa"), 1);
  // Ten touch keys, red lane first, in the table's order; the lane keys drive their lanes.
  const auto& keys = game.input().touch_keys();
  // An assertion rather than an expectation, because keys[0] and keys[9] are indexed below.
  ASSERT_EQ(keys.size(), 10u);
  EXPECT_EQ(keys[0].key, play::kLanes[play::kRed].key);
  EXPECT_EQ(keys[0].x, 173);
  EXPECT_EQ(keys[9].key, key_of('C'));
  EXPECT_EQ(*g.touch_key[core::kMerahhh], 0);
  EXPECT_EQ(*g.touch_key[core::kMulailagi], 9);
}

// A song whose music cannot be had (in the browser: offline, a song never
// opened) is not played silently: the loading screen says so, and at its
// end the song list comes back instead of the rig.
TEST_F(SongFlow, ASongWhoseMusicCannotBeHadSaysSoAndLeadsBackToTheList) {
  game.sound().set_availability("garuda_pancasila", Availability::kMissing);
  ASSERT_TRUE(game.start("room_garuda"));
  auto says_so = [&] {
    for (const DrawCmd& c : game.draw().commands())
      if (c.op == DrawOp::Text && game.draw().text_of(c) == core::kMusicUnavailable) return true;
    return false;
  };
  bool said = false, played = false;
  long last_frame = -1;
  // The room's name is not asked before the first frame has run. The bound of 400 ends the loop if
  // the song list never comes.
  for (int frame = 0; frame < 400 && (frame == 0 || world.room().name == "room_garuda"); ++frame) {
    game.advance_frame();
    // Kept only while the song's room is current, so after the loop it holds the last frame that
    // room had.
    if (world.room().name == "room_garuda") last_frame = static_cast<long>(world.room_frame());
    said = said || says_so();
    played = played || sound_event("garuda_pancasila", "play");
    game.finish_frame();
  }
  EXPECT_TRUE(said);
  EXPECT_FALSE(played);
  EXPECT_EQ(world.room().name, "list_lagu");
  EXPECT_EQ(last_frame, 300) << "the list comes when the loading screen would end";
  EXPECT_FALSE(game.draw().mode_3d());
}

TEST_F(SongFlow, TheIntroShowsTheLoadingScreenForExactly300Frames) {
  ASSERT_TRUE(game.start("room_garuda"));
  run_to(299);
  step();  // room frame 299
  EXPECT_EQ(count("obj_hitam"), 1);
  EXPECT_EQ(count("gitar1") + count("gitar2"), 2);
  EXPECT_EQ(count("gitar3"), 0);
  step();  // 300
  // Counts cannot be negative, so a sum of 0 means that each of the four is gone.
  EXPECT_EQ(count("obj_hitam") + count("text_loading") + count("gitar1") + count("gitar2"), 0);
  EXPECT_EQ(count("control_garuda"), 0);
  EXPECT_EQ(count("obj_garuda"), 1);
  run_to(319);
  // Taken before frame 319, so the same position serves to show that the rig stands in 319 and has
  // moved by 2 in 320.
  const double fret_x = yellow_fret().x;
  EXPECT_TRUE(frame_has_sound("garuda_pancasila", "play"));  // room frame 319
  EXPECT_EQ(count("tombol_back"), 1);
  EXPECT_EQ(yellow_fret().x, fret_x);
  step();  // 320: the rig moves and the lane keys listen
  EXPECT_EQ(yellow_fret().x, fret_x + 2);
  EXPECT_EQ(count("control_tombol"), 1);
  EXPECT_EQ(count("diujung_jalan2"), 1);
}

TEST_F(SongFlow, TheBackKeyPausesFromFrame319On) {
  ASSERT_TRUE(game.start("room_kelmuro"));
  run_to(318);
  game.input().key_down(Key::Back);
  step();  // 318: nothing listens yet
  game.input().key_up(Key::Back);
  // Frame 319 runs with the key already up: a press made before anything listens is lost, not kept
  // for later.
  step();
  EXPECT_EQ(count("tombol_pause"), 0);
  EXPECT_EQ(game.globals().jalan, 0);
  // The same game starts the room again, and its frame count begins anew, so the second half
  // differs only in the frame of the press.
  ASSERT_TRUE(game.start("room_kelmuro"));
  run_to(319);
  game.input().key_down(Key::Back);
  step();
  EXPECT_EQ(count("tombol_pause"), 1);
  EXPECT_EQ(game.globals().jalan, 1);
}

TEST_F(SongFlow, ABackKeyAndASuspensionInOneFramePauseOnce) {
  ASSERT_TRUE(game.start("room_garuda"));
  run_to(330);
  game.input().key_down(key_of('D'));  // a held fret stays held through the pause
  step();
  game.input().key_down(Key::Back);
  game.input().suspend();
  // Both requests meet in this one frame. The counts below would be 2 if each of them built its
  // own pause overlay.
  EXPECT_TRUE(frame_has_sound("garuda_pancasila", "pause"));
  EXPECT_EQ(count("obj_pause"), 1);
  EXPECT_EQ(count("back_pause"), 1);
  EXPECT_EQ(count("tombol_pause"), 1);
  EXPECT_EQ(count("control_tombol"), 0);
  const double x = yellow_fret().x;
  game.input().key_up(key_of('D'));  // unseen: the lane input is gone
  game.input().key_up(Key::Back);
  // A running rig would move 2 a frame, 60 in these 30 frames.
  step(30);
  EXPECT_EQ(yellow_fret().x, x);
  EXPECT_EQ(world.kind_name(yellow_fret()), "obj_tab_yellow2");
  // The back key and a further suspension do nothing; only C, on release, resumes.
  game.input().key_down(Key::Back);
  game.input().suspend();
  game.input().key_down(key_of('C'));
  // C is held down for five frames without effect, which shows that the press alone does not
  // resume.
  step(5);
  EXPECT_EQ(count("tombol_pause"), 1);
  game.input().key_up(key_of('C'));
  EXPECT_TRUE(frame_has_sound("garuda_pancasila", "resume"));
  EXPECT_EQ(count("tombol_back"), 1);
  EXPECT_EQ(count("obj_pause"), 0);
  EXPECT_EQ(game.globals().jalan, 0);
  EXPECT_EQ(yellow_fret().x, x + 2);                             // the rig runs again in the frame C goes up
  EXPECT_EQ(world.kind_name(yellow_fret()), "obj_tab_yellow2");  // until D is released again
}

TEST_F(SongFlow, RestartRunsTheIntroAgainAndLeavingSwitchesThe3DModeOff) {
  ASSERT_TRUE(game.start("room_ini_cinta"));
  run_to(400);
  game.input().key_down(Key::Back);
  step();
  game.input().key_up(Key::Back);
  game.input().key_down(key_of('X'));
  step();
  game.input().key_up(key_of('X'));
  EXPECT_TRUE(frame_has_sound("button_sound", "play"));
  step();
  EXPECT_EQ(world.room().name, "room_ini_cinta");
  // The restart follows the frame in which X goes up, and the step above was the first frame of
  // the new room, so the count stands at 1.
  EXPECT_EQ(world.room_frame(), 1);
  EXPECT_EQ(count("obj_hitam"), 1);
  EXPECT_TRUE(world.draw().mode_3d());
  EXPECT_EQ(game.globals().jalan, 0);

  run_to(400);
  game.input().key_down(Key::Back);
  step();
  game.input().key_down(key_of('Z'));
  step();
  game.input().key_up(key_of('Z'));
  EXPECT_TRUE(frame_has_sound("ini_cinta", "stop"));
  step();
  EXPECT_EQ(world.room().name, "list_lagu");
  EXPECT_FALSE(world.draw().mode_3d());
}

TEST_F(SongFlow, ShareKeysWhilePausedActOnlyWithANetwork) {
  ASSERT_TRUE(game.start("room_garuda"));
  run_to(330);
  game.input().key_down(Key::Back);
  step();
  auto buttons = [&] {
    int n = 0;
    for (const DrawCmd& c : game.draw().commands())
      if (c.op == DrawOp::Sprite &&
          (game.draw().text_of(c) == "spr_facebook" || game.draw().text_of(c) == "spr_twitter"))
        ++n;
    return n;
  };
  EXPECT_EQ(buttons(), 2);
  // The network goes off and on while the same pause lasts, so the buttons must follow its state
  // from frame to frame.
  for (const bool online : {false, true}) {
    game.device().network = online;
    for (const char k : {'Y', 'T'}) {
      game.input().key_down(key_of(k));
      step();
      game.input().key_up(key_of(k));
      game.advance_frame();
      // The release acts, as with the other pause keys. The size is 1 for T as well as for Y
      // before it, so the list does not pile up over frames.
      EXPECT_EQ(game.device().urls.size(), online ? 1u : 0u) << k;
      if (online && !game.device().urls.empty()) {
        // rfind with position 0 can match only at the start, so a result of 0 means that the
        // address begins with this prefix.
        EXPECT_EQ(game.device().urls[0].rfind(k == 'Y' ? "https://" : "http://", 0), 0u);
      }
      EXPECT_EQ(buttons(), online ? 2 : 0);
      game.finish_frame();
    }
  }
}

TEST_F(SongFlow, TheGenericStartPlaysFlameAndSetsNoActiveFlag) {
  game.globals().give_start_values();
  // A flag left by another slot: this start must neither clear it, as room_satu_nusa's set-up
  // does, nor raise one of its own.
  game.globals().active[3] = 1;
  ASSERT_TRUE(world.start("room_torbeniall"));
  run_to(300);
  EXPECT_EQ(count("object277"), 0);
  step();
  EXPECT_EQ(count("object277"), 1);
  run_to(319);
  EXPECT_TRUE(frame_has_sound("flame", "play"));
  EXPECT_EQ(game.globals().active[3], 1);
  EXPECT_EQ(game.globals().active[9], 0);
}

// Results: the title, the lines on their timers, the exit from frame 60.
TEST_F(SongFlow, ResultRoomsBuildTheirLinesAndOnlyBukaDikitShowsTheCounts) {
  struct Case {
    int slot;
    double misses, misses_x;
  };
  // Going from 10 to 11 misses moves the number from x 530 to 525. The last case shows no counts,
  // so its misses_x of 0 is not read.
  for (const Case c : {Case{kJoss, 10, 530}, Case{kJoss, 11, 525}, Case{kGaruda, 11, 0}}) {
    // Each case gets its own game, so no score, flag or file carries over from the one before.
    test::GameFixture f;
    app::HeadlessGame& g = f.game();
    g.globals().give_start_values();
    g.globals().active[c.slot] = 1;
    g.globals().score[c.slot] = 4200;
    g.globals().dapat = 60;
    g.globals().tinggal = c.misses;
    ASSERT_TRUE(g.world().start(core::slot(c.slot).result_room));
    std::vector<std::string> sounds;
    for (int frame = 0; frame < 61; ++frame) {
      g.advance_frame();
      for (const auto& e : g.sound().events) sounds.push_back(std::to_string(frame) + " " + e.sound);
      g.finish_frame();
    }
    // Comparing the whole list also catches an extra sound or one in the wrong frame, anywhere in
    // frames 0 to 60.
    EXPECT_EQ(sounds, (std::vector<std::string>{"10 start1", "20 start2", "30 start3"}));
    g.advance_frame();
    std::map<std::string, std::pair<double, double>> at;
    // Keyed by the text itself, which works because the title, score and counts all differ. A text
    // that was not drawn reads as (0, 0) below and fails its check.
    for (const DrawCmd& cmd : g.draw().commands())
      if (cmd.op == DrawOp::Text && !cmd.read_out) at[std::string(g.draw().text_of(cmd))] = {cmd.a[0], cmd.a[1]};
    g.finish_frame();
    const core::SongSlot& s = core::slot(c.slot);
    EXPECT_EQ(at[std::string(s.title_text)], std::make_pair(s.title_x, 50.0));
    EXPECT_EQ(at["4200"], std::make_pair(277.0, 253.0));
    if (c.slot == kJoss) {
      EXPECT_EQ(at["60"], std::make_pair(468.0, 189.0));
      EXPECT_EQ(at[std::to_string(static_cast<int>(c.misses))], std::make_pair(c.misses_x, 316.0));
    } else {
      // Just the title and the score: 60 and 11 were seeded here too but must not be drawn.
      EXPECT_EQ(at.size(), 2u);
    }
  }
}

TEST_F(SongFlow, TheExitActsFromFrame60AndStoresTheBeatenHighScore) {
  game.globals().give_start_values();
  game.globals().active[kGaruda] = 1;
  game.globals().score[kGaruda] = 777;
  ASSERT_TRUE(world.start("berakhir_garuda"));
  game.input().touch_down(0, 320, 820);  // over the exit, held from the start
  // Pressed and let go before the exit exists, so it must not leave the room early.
  game.input().key_down(Key::Back);
  game.input().key_up(Key::Back);
  run_to(60);
  EXPECT_EQ(world.room().name, "berakhir_garuda");
  EXPECT_EQ(game.globals().high_score[kGaruda], 0);
  step();  // frame 60: the exit comes; the held touch acts in its next frame
  step();
  step();
  EXPECT_EQ(world.room().name, "list_lagu");
  EXPECT_EQ(game.globals().high_score[kGaruda], 777);
  std::ifstream in(fixture.game().files().root() / "pancasila.ini");
  // If the file was not written, the text is empty and both searches below fail.
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("[tes]"), std::string::npos);
  EXPECT_NE(text.find("score1=777"), std::string::npos);
}

TEST_F(SongFlow, ClosingTheGameOnAResultRoomStillStoresTheHighScore) {
  game.globals().give_start_values();
  game.globals().active[kJoss] = 1;
  game.globals().score[kJoss] = 4321;
  ASSERT_TRUE(world.start("berakhir_buka_dikit"));
  // Far short of frame 60, so the exit cannot have stored the score; only the shutdown is left to
  // do it.
  step(15);  // the score line is there
  world.shutdown();
  EXPECT_EQ(game.globals().high_score[kJoss], 4321);
  EXPECT_TRUE(std::filesystem::exists(game.files().root() / "bukadikit.ini"));
  EXPECT_EQ(world.room().name, "");
}

}  // namespace
}  // namespace lajur
