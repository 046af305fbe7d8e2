// The generated charts as a player meets them: sitting on what is heard,
// denser where the song lifts and sparser where it rests, with rhythms that
// change, chords on the accents, long notes where the melody holds, the
// lead's strong onsets taken, and the first song the gentlest of all. The
// bot's no-miss play of every song is song_e2e_test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/music/chart.hpp"
#include "assetgen/music/figures.hpp"
#include "core/catalogue.hpp"
#include "play/chart_placement.hpp"
#include "play/constants.hpp"

namespace {

using namespace lajur;
using namespace lajur::music;

struct SongCase {
  std::string name, chart_file;
  double third_star = 0;
  bool warm_up = false;
};

void PrintTo(const SongCase& c, std::ostream* out) { *out << c.name; }

std::vector<SongCase> song_cases() {
  std::vector<SongCase> cases;
  for (const core::SongSlot& slot : core::slots()) {
    if (!slot.playable()) continue;
    cases.push_back({std::string(slot.music), std::string(slot.chart_file), slot.star_thresholds[2], cases.empty()});
  }
  return cases;
}

Song score_of(const std::string& name) {
  return load_score(std::string(LAJUR_MUSIC_SOURCE_DIR) + "/songs/" + name + ".score");
}

ChartNotes chart_of(const SongCase& c) {
  return read_chart_notes(std::string(LAJUR_ASSET_DIR) + "/charts/" + c.chart_file);
}

// Notes a second within the sections of a kind, counted here on their own.
double density_in(const Song& song, const ChartNotes& chart, const std::string& kind) {
  double notes = 0, seconds = 0;
  for (const SectionSpan& s : song.sections) {
    if (s.name.rfind(kind, 0) != 0) continue;
    double from = song.seconds_at(s.beat), to = song.seconds_at(s.beat + s.length_beats);
    seconds += to - from;
    for (const auto& row : chart.rows) notes += row.seconds >= from && row.seconds < to ? row.notes : 0;
  }
  return seconds > 0 ? notes / seconds : -1;
}

class ChartShape : public testing::TestWithParam<SongCase> {};

TEST_P(ChartShape, FollowsTheSongAndItsLead) {
  const SongCase& c = GetParam();
  Song song = score_of(c.name);
  ChartFigures f = measure_chart(song, std::string(LAJUR_ASSET_DIR) + "/music/" + c.name + ".ogg",
                                 std::string(LAJUR_ASSET_DIR) + "/charts/" + c.chart_file, c.third_star);
  EXPECT_GE(f.on_onset, 0.95) << "notes within a frame of an onset heard";
  EXPECT_GE(f.perfect_over_third, 1.1);
  EXPECT_LE(f.perfect_over_third, 1.5);
  EXPECT_GE(f.chorus_density, 1.2) << "choruses over verses";
  EXPECT_LE(f.same_gap, 0.7) << "one gap between rows all along";
  // Before the charts had a shape, one song ran 550 rows of half beats.
  EXPECT_LE(f.longest_run, 32) << "one rhythm unbroken for eight bars of quarters";
  EXPECT_LE(f.strong_unmatched, 0.7) << "strong onsets heard with no note within 50 ms";
  EXPECT_GE(f.density_variation, 0.12) << "the same number of notes every 10 s";
  if (c.warm_up) {
    EXPECT_EQ(f.chord_share, 0.0) << "the warm-up has no chords";
    EXPECT_LE(f.lead_unmatched, 0.5) << "strong onsets of the lead with no note";
    return;
  }
  EXPECT_LE(f.lead_unmatched, 0.35) << "strong onsets of the lead with no note";
  EXPECT_GE(f.long_share, 0.05);
  EXPECT_GE(f.chord_share, 0.03);
  EXPECT_LE(f.chord_share, 0.2);
}

TEST_P(ChartShape, RestingSectionsAreSparserThanChoruses) {
  const SongCase& c = GetParam();
  Song song = score_of(c.name);
  ChartNotes chart = chart_of(c);
  double chorus = density_in(song, chart, "chorus");
  ASSERT_GT(chorus, 0);
  for (const char* kind : {"intro", "bridge", "break", "interlude", "outro"}) {
    double resting = density_in(song, chart, kind);
    if (resting >= 0) {
      EXPECT_LT(resting, chorus) << kind;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EverySong, ChartShape, testing::ValuesIn(song_cases()),
                         [](const testing::TestParamInfo<SongCase>& info) { return info.param.name; });

TEST(ChartShapes, TheFirstSongIsTheGentlest) {
  std::vector<SongCase> cases = song_cases();
  auto rate = [](const SongCase& c) {
    ChartNotes chart = chart_of(c);
    return double(chart.hits) / (chart.rows.back().seconds - chart.rows.front().seconds);
  };
  double first = rate(cases.front());
  for (size_t i = 1; i < cases.size(); ++i) EXPECT_LT(first, rate(cases[i])) << cases[i].name;
}

// A score whose off-beat eighths are swung to two thirds of the beat: its
// chart's notes lie where those notes are played, not on the straight grid.
TEST(ChartShapes, NotesFollowTheSwing) {
  const char* text =
      "tempo 90\nswing 0.66\n"
      "instrument k drums\ninstrument b bass\ninstrument c keys\ninstrument l square\n"
      "pattern d k\n  kick: x.x.x.x.x.x.x.x.\nend\npattern bl b\n  E1:w\nend\npattern ch c\n  Em:w\nend\n"
      "pattern t l\n  E5:e G5 A5 B5 D6 B5 A5 G5\nend\n"
      "section chorus\n  k: d*24\n  b: bl*24\n  c: ch*24\n  l: t*24\nend\nform chorus\n";
  Song song = parse_score(text, "swung.score");
  Chart chart = generate_chart(song, ChartRequest{50000});
  double beat_seconds = 60.0 / 90;
  int swung = 0, straight = 0;
  for (const PlacedInstance& object : chart.objects) {
    if (object.kind == kEndMarkerName || object.kind.rfind("garis_", 0) == 0) continue;
    double seconds = (object.x - play::kFretX) / play::kUnitsPerSecond;
    double in_beat = std::fmod(seconds / beat_seconds, 1.0);
    if (std::abs(in_beat - 0.66) < 0.03) ++swung;
    if (std::abs(in_beat - 0.5) < 0.03) ++straight;
  }
  EXPECT_GT(swung, 10);
  EXPECT_EQ(straight, 0);
}

}  // namespace
