// Conversion under the rules of play: where notes go, what becomes a long
// note, what the rules make impossible and how it is counted; and, through
// the real game, the bot playing charts at the rules' limits with no miss,
// and missing when a chart goes past them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "library/convert.hpp"
#include "play/chart_placement.hpp"
#include "play/lanes.hpp"
#include "tests/chart_score.hpp"
#include "tests/library_play.hpp"

namespace lajur {
namespace {

using namespace library;

// A note heard at frame `frame` of the music.
SourceNote at(int frame, int fret, double sustain = 0) { return {frame / play::kFramesPerSecond, sustain, fret}; }

int left(const ConvertedChart& c, LeftOut why) { return c.left_out[static_cast<int>(why)]; }

struct Note {
  std::string name;
  double x;
};
std::vector<Note> notes_of(const ConvertedChart& c) {
  std::vector<Note> out;
  for (const PlacedInstance& p : c.objects)
    if (p.kind.rfind("garis_", 0) != 0 && p.kind != "obj_pindah_room") out.push_back({p.kind, p.x});
  return out;
}
int trails_of(const ConvertedChart& c, int lane) {
  int n = 0;
  for (const PlacedInstance& p : c.objects) n += p.kind == play::kLanes[lane].trail;
  return n;
}

// [SECTION] Placement

TEST(Convert, ANoteLiesWhereTheFretsStandWhenItIsHeard) {
  // x = 64 + 2 per frame; times round to the nearest frame; the delay moves every note.
  const struct {
    double seconds, delay;
    double x;
  } cases[] = {
      {2.0, 0, 64 + 240}, {2.0, 0.1, 64 + 252}, {2.008, 0, 64 + 240}, {2.009, 0, 64 + 242}, {0.5, -0.25, 64 + 30}};
  for (const auto& c : cases) {
    const ConvertedChart out = convert({{c.seconds, 0, 3}}, {.delay_seconds = c.delay, .music_end_seconds = {}});
    ASSERT_EQ(notes_of(out).size(), 1u);
    EXPECT_EQ(notes_of(out)[0].x, c.x) << c.seconds << " s, delay " << c.delay;
    EXPECT_EQ(notes_of(out)[0].name, "obj_blue");
    EXPECT_EQ(out.objects[0].y, play::kLaneY[play::kBlue]);
  }
}

TEST(Convert, ChordsStayChordsAndNotesOfOneFrameBecomeOne) {
  // Green and orange together; red twice within one frame; yellow in the next frame.
  const ConvertedChart out =
      convert({at(100, 0), at(100, 4), {100.2 / 60, 0, 1}, {100.4 / 60, 0.5, 1}, at(101, 2)}, {});
  const std::vector<Note> notes = notes_of(out);
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].x, notes[1].x);
  EXPECT_EQ(notes[1].x, notes[2].x);
  EXPECT_EQ(notes[3].x, notes[0].x + 2);
  EXPECT_EQ(left(out, LeftOut::kMerged), 1);
  // The merged red note is held as long as the longer of the two.
  EXPECT_EQ(trails_of(out, play::kRed), 15);
  EXPECT_EQ(out.notes + out.left_out_total(), out.read);
}

TEST(Convert, ASustainLongEnoughBecomesALongNoteWithItsTrail) {
  const double x = play::x_of_frame(200);
  const ConvertedChart out = convert({at(200, 2, 1.0), at(400, 2, kLongNoteSeconds - 0.01)}, {});
  const std::vector<Note> notes = notes_of(out);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].name, "kuning_panjang");
  EXPECT_EQ(notes[1].name, "obj_yellow");
  // One segment every 4 units of the second it is held: 30.
  ASSERT_EQ(out.trails, 30);
  std::vector<double> xs;
  for (const PlacedInstance& p : out.objects)
    if (p.kind == "garis_kuning") xs.push_back(p.x);
  for (int k = 1; k <= 30; ++k) EXPECT_EQ(xs[k - 1], x + 4 * k);
  EXPECT_EQ(out.long_notes, 1);
}

TEST(Convert, TheEndMarkerFollowsTheLastNoteAndItsTrail) {
  const double last = play::x_of_frame(300) + 4 * 30;
  EXPECT_EQ(convert({at(300, 0, 1.0)}, {}).end_x, last + 60);
  // The music ends 0.4 s after the trail: halfway there, 24 units.
  EXPECT_EQ(convert({at(300, 0, 1.0)}, {.delay_seconds = 0, .music_end_seconds = 6.0 + 0.4}).end_x, last + 24);
  // Music that ends with the notes (or a song_length that is wrong) still leaves eight frames.
  EXPECT_EQ(convert({at(300, 0, 1.0)}, {.delay_seconds = 0, .music_end_seconds = 1.0}).end_x, last + 16);
  const ConvertedChart out = convert({at(300, 0)}, {});
  EXPECT_EQ(out.objects.back().kind, "obj_pindah_room");
  EXPECT_EQ(out.objects.back().y, play::kLaneY[play::kYellow]);
}

// [SECTION] What the rules make impossible

TEST(Convert, ALaneTakesTheNextNoteOnlyOnceTheFretCanBePressedAgain) {
  const int g = kLaneGapFrames;
  // g - 1 after a kept note is too soon; g is not; the count starts from the kept note.
  const ConvertedChart out = convert({at(100, 1), at(100 + g - 1, 1), at(100 + g, 1), at(100 + 2 * g - 1, 1),
                                      at(100 + 2 * g - 1, 3), at(100 + 3 * g, 1)},
                                     {});
  std::vector<double> red;
  for (const Note& n : notes_of(out))
    if (n.name == "obj_red") red.push_back(n.x);
  EXPECT_EQ(red,
            (std::vector<double>{play::x_of_frame(100), play::x_of_frame(100 + g), play::x_of_frame(100 + 3 * g)}));
  EXPECT_EQ(left(out, LeftOut::kFretBusy), 2);
  EXPECT_EQ(out.notes, 4);  // the blue note beside a dropped red one stays
}

TEST(Convert, ATrailEndsInTimeForTheNextNoteOfItsLane) {
  const int after = kAfterTrailFrames;
  // Held 1 s (30 segments, one every two frames), the next green note 40 frames on:
  // the trail may reach frame 140 - after.
  const ConvertedChart cut = convert({at(100, 0, 1.0), at(140, 0)}, {});
  EXPECT_EQ(trails_of(cut, play::kGreen), (40 - after) / 2);
  EXPECT_EQ(cut.shortened_trails, 1);
  EXPECT_EQ(cut.notes, 2);
  // Too little room for a trail worth the name: a tap note, and the next note is still kept.
  const ConvertedChart tap = convert({at(100, 0, 1.0), at(100 + after + 2 * kMinTrailSegments - 1, 0)}, {});
  EXPECT_EQ(trails_of(tap, play::kGreen), 0);
  EXPECT_EQ(notes_of(tap)[0].name, "obj_green");
  EXPECT_EQ(tap.notes, 2);
  // Another lane's note does not shorten it.
  EXPECT_EQ(trails_of(convert({at(100, 0, 1.0), at(110, 1)}, {}), play::kGreen), 30);
}

TEST(Convert, WhatIsNoNoteOfOursIsLeftOutAndCounted) {
  const ConvertedChart out = convert({at(0, 0), at(1, 1), at(kFirstNoteFrame, 2), at(200, kOpenNote),
                                      at(200, kForcedModifier), at(210, kTapModifier), at(220, 9), at(230, 4)},
                                     {});
  EXPECT_EQ(left(out, LeftOut::kBeforeStart), 2);
  EXPECT_EQ(left(out, LeftOut::kOpenNote), 1);
  EXPECT_EQ(left(out, LeftOut::kModifier), 2);
  EXPECT_EQ(left(out, LeftOut::kUnknownFret), 1);
  EXPECT_EQ(out.notes, 2);
  EXPECT_EQ(out.read, 8);
}

TEST(Convert, PlacedAndLeftOutAddUpForAnyNotes) {
  std::uint32_t state = 12345;
  auto next = [&](std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  for (int round = 0; round < 50; ++round) {
    std::vector<SourceNote> notes;
    double t = 0;
    for (int i = 0; i < 400; ++i) {
      t += next(12) / 60.0;
      notes.push_back({t, next(4) == 0 ? next(90) / 60.0 : 0, static_cast<int>(next(9))});
    }
    const ConvertedChart out = convert(notes, {});
    ASSERT_EQ(out.notes + out.left_out_total(), out.read) << round;
  }
}

// [SECTION] The perfect score

TEST(Convert, APerfectScoreCountsAChordOverAMilestone) {
  std::vector<SourceNote> nineteen_then_a_chord;
  for (int i = 0; i < 19; ++i) nineteen_then_a_chord.push_back(at(100 + 10 * i, i % 5));
  std::vector<SourceNote> twenty = nineteen_then_a_chord;
  twenty.push_back(at(400, 0));
  nineteen_then_a_chord.push_back(at(400, 0));
  nineteen_then_a_chord.push_back(at(400, 1));
  // 19 to 21 in one frame: milestone 20 and every later one of the run are lost.
  EXPECT_EQ(convert(nineteen_then_a_chord, {}).perfect_score, 21 * 70);
  EXPECT_EQ(convert(twenty, {}).perfect_score, 20 * 70 + 1000);
  EXPECT_EQ(perfect_score({1, 1, 18, 20, 20, 1}, 3), 61 * 70 + 3 * 70 + 1000 + 2000 + 3000);
}

// [SECTION] Played by the bot in the real game

// Every lane at its limits at once: notes kLaneGapFrames apart, trails that
// end kAfterTrailFrames before the lane's next note, chords of up to five,
// a chord over a milestone, the earliest note allowed.
std::vector<SourceNote> chart_at_the_limits() {
  std::vector<SourceNote> notes;
  int frame = kFirstNoteFrame;
  for (int lane = 0; lane < play::kLaneCount; ++lane) notes.push_back(at(frame, lane));
  frame += kLaneGapFrames;
  for (int run = 0; run < 30; ++run, frame += kLaneGapFrames) notes.push_back(at(frame, run % 3));
  // Trills across two lanes as fast as one frame apart, each lane at its limit.
  for (int i = 0; i < 40; ++i) notes.push_back(at(frame + i * kLaneGapFrames / 2, i % 2 ? 3 : 4));
  frame += 20 * kLaneGapFrames + 10;
  // Long notes held into the next note of their lane.
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    notes.push_back(at(frame, lane, 2.0));
    notes.push_back(at(frame + 40, lane));
    frame += 3;
  }
  frame += 60;
  // Thirteen frames of chords of two crossing combo counts, milestone or not.
  for (int i = 0; i < 13; ++i, frame += kLaneGapFrames) {
    notes.push_back(at(frame, i % 5));
    notes.push_back(at(frame, (i + 2) % 5));
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const SourceNote& a, const SourceNote& b) { return a.seconds < b.seconds; });
  return notes;
}

TEST(ConvertPlayed, TheBotPlaysAChartAtTheRulesLimitsWithNoMiss) {
  const ConvertedChart chart = convert(chart_at_the_limits(), {});
  ASSERT_EQ(chart.left_out_total(), 0) << "the chart was meant to keep every note";
  const std::string text = test::chart_text(chart.objects);
  test::expect_perfect_play(text, chart.notes);
  EXPECT_EQ(test::perfect_score_of_chart(text), chart.perfect_score);
}

std::string hand_placed(const std::vector<PlacedInstance>& notes) {
  std::vector<PlacedInstance> all = notes;
  double last = 0;
  for (const PlacedInstance& p : notes) last = std::max(last, p.x);
  all.push_back({"obj_pindah_room", last + 60, play::kLaneY[play::kYellow]});
  return test::chart_text(all);
}

PlacedInstance tap_at(int frame, int lane) {
  return {std::string(play::kLanes[lane].tap_note), play::x_of_frame(frame), play::kLaneY[lane]};
}

TEST(ConvertPlayed, OneFrameSoonerThanTheLaneGapTheBotMisses) {
  // What the conversion would drop, placed by hand.
  const test::PlayOutcome soon =
      test::play_chart_file(hand_placed({tap_at(200, 1), tap_at(200 + kLaneGapFrames - 1, 1)}));
  ASSERT_TRUE(soon.finished);
  EXPECT_EQ(soon.misses, 1);
  const test::PlayOutcome fair = test::play_chart_file(hand_placed({tap_at(200, 1), tap_at(200 + kLaneGapFrames, 1)}));
  EXPECT_EQ(fair.misses, 0);
}

TEST(ConvertPlayed, ATrailRunningUpToTheNextNoteLosesPoints) {
  // A long note whose last segment the fret reaches two frames before the
  // next note of the lane: the held fret takes that note early, flashes, and
  // the rest of the trail is lost.
  std::vector<PlacedInstance> notes = {{"hijau_panjang", play::x_of_frame(200), play::kLaneY[0]}};
  for (int k = 1; k <= 10; ++k) notes.push_back({"garis_hijau", play::x_of_frame(200) + 4 * k, play::kLaneY[0]});
  notes.push_back(tap_at(220 + 2, 0));
  const std::string text = hand_placed(notes);
  const test::PlayOutcome played = test::play_chart_file(text);
  ASSERT_TRUE(played.finished);
  EXPECT_LT(played.score, test::perfect_score_of_chart(text));
}

}  // namespace
}  // namespace lajur
