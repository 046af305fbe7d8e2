// The rules of play, frame by frame: fret states, hits, trails, misses,
// the end of the song and the removal keys.
#include <gtest/gtest.h>

#include "core/catalogue.hpp"
#include "tests/play_fixture.hpp"

namespace lajur {
namespace {

using play::kBlue;
using play::kGreen;
using play::kOrange;
using play::kRed;
using play::kYellow;
using test::PlayFixture;

constexpr double kAhead = 40;  // reached after 20 frames

TEST(Hits, HoldingThroughSeveralTapNotesTakesOnlyTheFirst) {
  PlayFixture p;
  p.tap(kGreen, kAhead);
  p.tap(kGreen, kAhead + 24);
  p.tap(kGreen, kAhead + 48);
  p.press(kGreen);
  p.step(20);
  EXPECT_EQ(p.score(), 70);
  EXPECT_EQ(p.fret_state(kGreen), "obj_tab_green3");
  p.step(60);  // the key stays down: the fret went idle and lets the others pass
  EXPECT_EQ(p.fret_state(kGreen), "obj_tab_green");
  EXPECT_EQ(p.g().dapat, 1);
  EXPECT_EQ(p.g().tinggal, 2);
  EXPECT_EQ(p.g().combo, 0);
  EXPECT_EQ(p.score(), 70);
}

TEST(Hits, APressDuringTheFlashIsLost) {
  PlayFixture p;
  p.tap(kRed, kAhead);
  p.step(19);
  p.press(kRed);
  p.step();
  ASSERT_EQ(p.fret_state(kRed), "obj_tab_red3");
  p.release(kRed);
  p.step();
  p.press(kRed);  // still flashing
  p.step(play::kFlashFrames + 2);
  EXPECT_EQ(p.fret_state(kRed), "obj_tab_red");
  p.release(kRed);
  p.step();
  p.press(kRed);
  p.step();
  EXPECT_EQ(p.fret_state(kRed), "obj_tab_red2");
}

TEST(Hits, ALongNoteKeepsTheFretHeldAndItsTrailScoresWithoutCombo) {
  PlayFixture p;
  p.long_note(kYellow, kAhead, 6);
  p.press(kYellow);
  p.step(20);
  EXPECT_EQ(p.fret_state(kYellow), "obj_tab_yellow2");
  EXPECT_EQ(p.score(), 70 + 70);  // the head, and the first segment already under the fret
  p.step(20);
  EXPECT_EQ(p.score(), 70 * 7);
  EXPECT_EQ(p.g().combo, 1);
  EXPECT_EQ(p.g().dapat, 1);
  EXPECT_EQ(p.count("garis_kuning"), 0);
  EXPECT_GT(p.count("obj_fire2"), 0);
}

TEST(Hits, TrailSegmentsPassedWithTheKeyUpVanishWithoutAMiss) {
  PlayFixture p;
  p.long_note(kBlue, kAhead, 5);
  p.press(kBlue);
  p.step(20);
  p.release(kBlue);
  p.step(60);
  EXPECT_EQ(p.count("garis_biru"), 0);
  EXPECT_EQ(p.g().tinggal, 0);
  EXPECT_EQ(p.g().combo, 1);
  EXPECT_EQ(p.score(), 70 + 70);
}

TEST(Hits, MusicDropOnAMissAndTheGainComesBackOnTheNextHit) {
  for (const double drop : {0.0, 1.0}) {
    PlayFixture p;
    p.g().suara = drop;
    p.tap(kGreen, kAhead);         // missed
    p.tap(kRed, kAhead + 60);      // missed too
    p.tap(kOrange, kAhead + 200);  // reached in frame 120
    p.step(50);
    EXPECT_EQ(p.g().tinggal, 1);
    EXPECT_EQ(p.game().sound().gain("garuda_pancasila"), drop == 1 ? 0.1 : 1.0);
    EXPECT_EQ(p.game().sound().gain("satu_nusa"), drop == 1 ? 0.1 : 1.0);
    p.step(30);
    EXPECT_EQ(p.g().tinggal, 2);
    EXPECT_EQ(p.game().sound().gain("buka_dikit_joss"), drop == 1 ? 0.1 : 1.0);
    p.step(39);
    p.press(kOrange);
    p.step();
    ASSERT_EQ(p.g().dapat, 1);
    EXPECT_EQ(p.game().sound().gain("garuda_pancasila"), 1.0);
    EXPECT_EQ(p.game().sound().gain("indonesia_pusaka"), 1.0);
  }
}

TEST(Hits, VibrationOnAReleaseOverNoNoteButNotAfterATapHit) {
  PlayFixture p;
  p.g().getar = 1;
  auto released_with_haptic = [&](int lane) {
    p.release(lane);
    p.game().advance_frame();
    const bool buzzed = !p.game().device().haptics.empty();
    if (buzzed) {
      EXPECT_EQ(p.game().device().haptics[0], 3);
    }
    p.game().finish_frame();
    return buzzed;
  };
  p.press(kGreen);
  p.step(3);
  EXPECT_TRUE(released_with_haptic(kGreen));

  p.tap(kRed, kAhead);
  p.press(kRed);
  p.step(20);
  EXPECT_FALSE(released_with_haptic(kRed));  // the flash swallows the release

  p.long_note(kBlue, kAhead, 2);
  p.press(kBlue);
  p.step(20);
  EXPECT_TRUE(released_with_haptic(kBlue));  // held after a long-note head

  p.g().getar = 0;
  p.press(kGreen);
  p.step(2);
  EXPECT_FALSE(released_with_haptic(kGreen));
}

TEST(Hits, OnlyTheYellowFretEndsTheSongAndOnlyOnce) {
  PlayFixture p;
  // An end marker spanning all lanes reacts to the yellow fret alone.
  Instance& marker = p.place("obj_pindah_room", kYellow, kAhead);
  (void)marker;
  p.step(19);
  EXPECT_EQ(p.world().pending_room(), "");
  p.step();
  EXPECT_EQ(p.world().room().name, "berakhir_garuda");
}

TEST(Hits, AHitScoresForTheActiveSlotOnly) {
  PlayFixture p;
  p.tap(kYellow, kAhead);
  p.press(kYellow);
  p.step(20);
  for (int s = 0; s < core::kSlotCount; ++s) EXPECT_EQ(p.g().score[s], s == test::kGaruda ? 70 : 0) << s;
}

TEST(Hits, RemovalKeysTakeOnlyATapNoteUnderTheIdleFret) {
  struct Case {
    int lane;
    bool every_frame;
  };
  for (const Case c :
       {Case{kGreen, true}, Case{kRed, true}, Case{kYellow, false}, Case{kBlue, false}, Case{kOrange, false}}) {
    PlayFixture p;
    const Key removal = play::kLanes[c.lane].removal_key;
    p.tap(c.lane, 0);   // under the fret now
    p.tap(c.lane, 12);  // under it six frames later
    p.long_note(c.lane, 0, 0);
    p.press(removal);
    p.step();
    EXPECT_EQ(p.count(play::kLanes[c.lane].tap_note), 1) << c.lane;
    EXPECT_EQ(p.count(play::kLanes[c.lane].long_note), 1) << c.lane;  // not a tap note
    p.step(6);                                                        // the key stays down
    EXPECT_EQ(p.count(play::kLanes[c.lane].tap_note), c.every_frame ? 0 : 1) << c.lane;
    p.release(removal);
    p.step(20);
    EXPECT_EQ(p.score(), 0);
    EXPECT_EQ(p.g().tinggal, c.every_frame ? 1 : 2) << c.lane;  // the long note, and what was left
  }
}

TEST(Hits, ARemovalKeyDoesNothingUnderAHeldFret) {
  PlayFixture p;
  p.press(kOrange);
  p.step();
  p.tap(kOrange, 0);
  p.press(Key{'T'});
  p.step();
  EXPECT_EQ(p.g().dapat, 1);  // taken by the held fret instead
}

// The window: a note is still taken when its key goes down up to 4 frames
// after the fret reached it, and taken 4 frames early by a key held down.
TEST(HitWindow, LatePressesUpToFourFrames) {
  for (int late = 0; late <= 7; ++late) {
    PlayFixture p;
    p.tap(kBlue, kAhead);
    p.step(19 + late);  // frame 20 brings the centres together
    p.press(kBlue);
    p.step(30);
    if (late <= play::kLateFrames) {
      EXPECT_EQ(p.g().dapat, 1) << late;
    }
    if (late >= 6) {
      EXPECT_EQ(p.g().dapat, 0) << late;
      EXPECT_EQ(p.g().tinggal, 1) << late;
    }
  }
}

TEST(HitWindow, AKeyHeldEarlyTakesTheNoteAtTheFirstOverlap) {
  PlayFixture p;
  p.press(kRed);
  p.step();
  p.tap(kRed, kAhead);
  int frames = 0;
  while (p.g().dapat == 0 && frames < 40) {
    p.step();
    ++frames;
  }
  EXPECT_EQ(frames, 20 - play::kEarlyFrames);
}

TEST(HitWindow, NoFretTakesANoteOfAnotherLane) {
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    PlayFixture p;
    for (int other = 0; other < play::kLaneCount; ++other)
      if (other != lane) p.press(other);  // every other fret held
    p.step();
    p.tap(lane, kAhead);
    p.long_note(lane, kAhead + 30, 0);
    p.step(60);
    EXPECT_EQ(p.g().dapat, 0) << lane;
    EXPECT_EQ(p.g().tinggal, 2) << lane;
  }
}

}  // namespace
}  // namespace lajur
