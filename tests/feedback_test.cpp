// Score feedback: combo milestones, the play overlay's read-outs and panels,
// and the hit effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "feedback/hit_effects.hpp"
#include "tests/play_fixture.hpp"

namespace lajur {
namespace {

using play::kBlue;
using play::kGreen;
using play::kRed;
using play::kYellow;
using test::PlayFixture;

// Holds its own copies of the strings, so a list of these doesn't depend on the storage of the
// Draw it was read from.
struct Text {
  std::string text, font;
  double x, y;
  std::uint32_t colour;
  bool overlay;
};

std::vector<Text> texts(app::HeadlessGame& g) {
  std::vector<Text> out;
  const Draw& d = g.draw();
  for (const DrawCmd& c : d.commands())
    if (c.op == DrawOp::Text)
      out.push_back({std::string(d.text_of(c)), std::string(d.font_of(c)), c.a[0], c.a[1],
                     static_cast<std::uint32_t>(c.i) & 0xFFFFFFu, c.space == TextSpace::Overlay});
  return out;
}

// The comparison is exact, doubles included, so a caller must give the very coordinates passed to
// the draw command. The same words drawn outside the overlay space don't count.
bool shows(app::HeadlessGame& g, const std::string& text, double x, double y) {
  for (const Text& t : texts(g))
    if (t.text == text && t.x == x && t.y == y && t.overlay) return true;
  return false;
}

// Where the picture was drawn this frame; false when it was not.
bool sprite_at(app::HeadlessGame& g, std::string_view picture, double* x, double* y) {
  const Draw& d = g.draw();
  for (const DrawCmd& c : d.commands())
    if (c.op == DrawOp::Sprite && d.text_of(c) == picture) {
      *x = c.a[0];
      *y = c.a[1];
      return true;
    }
  // Without a match x and y keep their old values. The spark test needs this: after its loop, x
  // still holds the last place where the picture was seen.
  return false;
}

// Places `count` tap notes one after another, `gap` units apart, lanes taking turns.
void place_run(PlayFixture& p, int count, double from, double gap) {
  // Neighbouring notes fall in different lanes, so two notes of the same lane are kLaneCount * gap
  // apart.
  for (int n = 0; n < count; ++n) p.tap(n % play::kLaneCount, from + gap * n);
}

TEST(Milestones, ARunOf260SingleHitsPaysAllThirteenOnceInTheFrameAfter) {
  PlayFixture p;
  p.game().set_autoplay(true);
  place_run(p, 270, 40, 4);  // a hit every other frame
  double last_hits = 0, paid = 0;
  int combo_sounds = 0, frames = 0;
  // The frame limit ends the loop if hits stop coming; the check on dapat after the loop then
  // fails instead of the test hanging.
  while (p.g().dapat < 270 && frames++ < 1000) {
    const double score_before = p.score();
    p.game().advance_frame();
    for (const auto& e : p.game().sound().events) combo_sounds += e.sound == "combo_combo";
    // Each hit is worth 70, so taking away 70 for every hit made this frame leaves only the
    // milestone bonus.
    const double gained = p.score() - score_before - 70 * (p.g().dapat - last_hits);
    if (gained > 0) {
      // The bonus comes in the frame after the hit that reached 20 k.
      EXPECT_EQ(last_hits, p.g().dapat) << "frame " << frames;
      EXPECT_EQ(static_cast<int>(last_hits) % 20, 0);
      // The bonus grows with the run: at 40 hits it is 40 / 20 * 1000 = 2000.
      EXPECT_EQ(gained, last_hits / 20 * 1000);
      paid += gained;
    }
    last_hits = p.g().dapat;
    p.game().finish_frame();
  }
  ASSERT_EQ(p.g().dapat, 270);
  EXPECT_EQ(p.g().tinggal, 0);
  // 1000 * (1 + 2 + ... + 13) = 91000. The ten hits past 260 leave room for the last bonus, which
  // comes a frame after its hit.
  EXPECT_EQ(paid, 91000);
  EXPECT_EQ(combo_sounds, 13);
  EXPECT_EQ(p.g().combo_ke20, 13);
  EXPECT_EQ(p.score(), 270 * 70 + 91000);
}

TEST(Milestones, TwoHitsInOneFrameAcrossTwentyStopTheRunsMilestones) {
  PlayFixture p;
  p.game().set_autoplay(true);
  place_run(p, 19, 40, 4);
  // The nineteenth note lies at 40 + 4 * 18 = 112 and the chord at 132, so there are 20 units
  // between them.
  const double chord = 40 + 4 * 19 + 16;  // clear of the lanes' last notes
  p.tap(play::kBlue, chord);
  p.tap(play::kOrange, chord);  // combo 19 -> 21 in one frame
  place_run(p, 30, chord + 20, 4);
  p.step(160);
  ASSERT_EQ(p.g().dapat, 51);
  // 19 + 2 + 30 = 51 hits. The combo never stands at exactly 20, and passing 40 later doesn't make
  // up for it.
  EXPECT_EQ(p.score(), 51 * 70);  // no bonus at 20 nor at 40
  // A miss ends the run; the next run pays from 20 again.
  p.game().set_autoplay(false);
  p.tap(play::kYellow, 20);
  p.step(30);
  EXPECT_EQ(p.g().combo, 0);
  p.step();
  EXPECT_EQ(p.g().combo_ke20, 0);
  p.game().set_autoplay(true);
  place_run(p, 20, 40, 4);
  p.step(80);
  // The miss adds nothing: 51 + 20 = 71 hits, and a single bonus for the new run's first
  // milestone.
  EXPECT_EQ(p.score(), 71 * 70 + 1000);
}

TEST(Milestones, ABannerAndPopupShowForFiftyFrames) {
  PlayFixture p;
  p.g().combo = 20;
  p.step();
  EXPECT_TRUE(shows(p.game(), "COMBO", 275, 100));
  EXPECT_TRUE(shows(p.game(), "20X", 295, 145));
  EXPECT_TRUE(shows(p.game(), "+1000", 20, 130));
  p.g().combo = 100;
  // Four milestones count as already paid (20 to 80), which makes 100 the next one due: (4 + 1) *
  // 20.
  p.g().combo_ke20 = 4;
  p.step();
  EXPECT_TRUE(shows(p.game(), "100X", 285, 145));
  EXPECT_TRUE(shows(p.game(), "20X", 295, 145));  // both banners at once
  // Two frames have shown the 20X banner so far, and 48 more make fifty. The 100X banner began a
  // frame later, so it outlasts the other by one frame.
  p.step(48);
  EXPECT_TRUE(shows(p.game(), "20X", 295, 145));  // its fiftieth frame
  p.step();
  EXPECT_FALSE(shows(p.game(), "20X", 295, 145));
  EXPECT_TRUE(shows(p.game(), "100X", 285, 145));
  EXPECT_EQ(p.count("draw_combo20"), 0);
}

TEST(Milestones, WithNoActiveSlotTheBannerShowsButNoScoreChanges) {
  PlayFixture p(-1);
  p.g().combo = 20;
  // The frame is run in two halves so that its sound events can be read before finish_frame.
  p.game().advance_frame();
  bool sound = false;
  for (const auto& e : p.game().sound().events) sound |= e.sound == "combo_combo" && e.value == 10;
  EXPECT_TRUE(sound);
  EXPECT_TRUE(shows(p.game(), "COMBO", 275, 100));
  p.game().finish_frame();
  for (double s : p.g().score) EXPECT_EQ(s, 0);
}

TEST(Overlay, ZeroFilledNumbers) {
  struct Case {
    double value;
    int width;
    const char* text;
  };
  // The width is a minimum: a nine-digit score in eight places is printed whole, not cut.
  for (const Case c : {Case{0, 8, "00000000"}, Case{70, 8, "00000070"}, Case{123456789, 8, "123456789"},
                       Case{0, 3, "000"}, Case{7, 3, "007"}, Case{1000, 3, "1000"}})
    EXPECT_EQ(core::zero_filled(c.value, c.width), c.text);
  EXPECT_EQ(core::rate_text(60), "60");
  EXPECT_EQ(core::rate_text(59.94321), "59.94");
}

TEST(Overlay, ReadOutsShowTheCountersInTheirPlaces) {
  PlayFixture p;
  p.g().score[test::kGaruda] = 70;
  p.g().combo = 7;
  p.g().tinggal = 12;
  p.g().dapat = 345;
  p.step();
  EXPECT_TRUE(shows(p.game(), "00000070", 50, 95));
  EXPECT_TRUE(shows(p.game(), "007", 518, 95));
  EXPECT_TRUE(shows(p.game(), "012", 20, 200));
  EXPECT_TRUE(shows(p.game(), "345", 20, 300));
  // These checks pass over strings they don't find; the expectations above have already shown that
  // both are drawn.
  for (const Text& t : texts(p.game())) {
    if (t.text == "00000070") {
      EXPECT_EQ(t.colour, 0x008000u);
    }
    if (t.text == "012") {
      EXPECT_EQ(t.font, "debug");
    }
  }
}

TEST(Overlay, PanelsTakeTheColourOfTheLastLaneHit) {
  PlayFixture p;
  p.game().set_autoplay(true);
  p.tap(kBlue, 20);
  p.step(12);
  EXPECT_EQ(p.count("back_scorebiru"), 1);
  EXPECT_EQ(p.count("back_combobiru"), 1);
  EXPECT_EQ(p.count("back_scorehijau"), 0);
  p.long_note(kGreen, 20, 4);  // the trail scored later leaves them as the head made them
  p.step(12);
  EXPECT_EQ(p.count("back_scorehijau"), 1);
  p.long_note(kYellow, 20, 0);
  // This piece stands in the green lane 2 units beyond the yellow head, yet the panel must end up
  // yellow.
  p.place("garis_hijau", kGreen, 22);
  p.step(20);
  EXPECT_EQ(p.count("back_combokuning"), 1);
}

TEST(HitEffects, TheColourFlashFollowsTheFretDistanceStep) {
  for (int step = 0; step <= 5; ++step) {
    for (int lane = 0; lane < play::kLaneCount; ++lane) {
      // Every pair of step and lane gets a new fixture, so no ccm flag or flash is left over from
      // the one before.
      PlayFixture p;
      // Step 0 is the case with no flag set; steps 1 to 5 set ccm[0] to ccm[4].
      if (step > 0) p.g().ccm[static_cast<size_t>(step - 1)] = 1;
      p.world().create(play::kLanes[lane].colour_flash, 0, 0);
      p.step();
      double x = -1, y = -1;
      ASSERT_TRUE(sprite_at(p.game(), play::kLanes[lane].flash_picture, &x, &y));
      EXPECT_EQ(x, feedback::kFlashPlaces[step].x[lane]) << step << " " << lane;
      EXPECT_EQ(y, feedback::kFlashPlaces[step].y);
      // One frame has run already, so these two bring the flash to its third and last; the step
      // after removes it.
      p.step(2);
      EXPECT_EQ(p.count(play::kLanes[lane].colour_flash), 1);
      p.step();
      EXPECT_EQ(p.count(play::kLanes[lane].colour_flash), 0);  // three frames
    }
  }
}

TEST(HitEffects, SparksSlideDownAndAFlameStandsTenHighAndMoves) {
  PlayFixture p;
  p.tap(kRed, 20);
  p.step(9);
  p.press(kRed);
  double x = 0, y = 0;
  std::vector<double> ys;
  // Twenty frames are more than the spark lasts, so the number of sightings also measures its
  // life.
  for (int f = 0; f < 20; ++f) {
    p.step();
    if (sprite_at(p.game(), "sprite34", &x, &y)) ys.push_back(y);
  }
  EXPECT_EQ(x, 165);
  ASSERT_EQ(ys.size(), 15u);
  EXPECT_EQ(ys.front(), 335);
  // From 335 to 405 is 70 units over the 14 moves between 15 sightings, 5 a frame on average.
  EXPECT_EQ(ys.back(), 405);

  Instance& flame = p.world().create("obj_fire2", 100, 50);
  // Movement is measured from where the instance really stands after create, not from the 100
  // passed in.
  const double x0 = flame.x;
  p.g().jalan = 1;  // the rig stands; the flame does not
  p.step();
  EXPECT_EQ(flame.z1, 10);
  p.step(9);
  // Ten frames have run since the flame was made, so it moves 2 units a frame on average.
  EXPECT_EQ(flame.x - x0, 20);
  // The flame reference must not be used from here on, as the instance is gone after the twelfth
  // frame.
  p.step();
  EXPECT_EQ(p.count("obj_fire2"), 1);  // eleven frames of life
  p.step();
  EXPECT_EQ(p.count("obj_fire2"), 0);
}

}  // namespace
}  // namespace lajur
