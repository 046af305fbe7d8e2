// The measuring tools behind the songs' figures, on signals and charts whose
// figures are known: a meter that reads wrong would pass a bad mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "assetgen/music/figures.hpp"
#include "assetgen/music/instruments.hpp"
#include "play/chart_placement.hpp"
#include "tests/test_support.hpp"

namespace {

using namespace lajur;
using namespace lajur::music;

struct Tone {
  double hz, amplitude, from = 0, to = 1e9;  // seconds
};

StereoBuffer tones(double seconds, const std::vector<Tone>& parts) {
  size_t frames = static_cast<size_t>(seconds * kSampleRate);
  StereoBuffer audio{std::vector<float>(frames), std::vector<float>(frames)};
  for (size_t i = 0; i < frames; ++i) {
    double t = double(i) / kSampleRate, x = 0;
    for (const Tone& tone : parts) {
      if (t >= tone.from && t < tone.to) x += tone.amplitude * std::sin(2 * std::numbers::pi * tone.hz * t);
    }
    audio.left[i] = audio.right[i] = static_cast<float>(x);
  }
  return audio;
}

class MusicFigures : public testing::Test {
 protected:
  std::string wav(const std::string& name, const StereoBuffer& audio) {
    std::string path = (dir_.path() / name).string();
    write_wav(path, audio);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(MusicFigures, LoudnessOfSinesAsTheStandardGivesIt) {
  // A 1 kHz sine in both channels reads its own level in LUFS and dBTP; a
  // 300 Hz high-pass of two poles leaves it whole, and takes 19 dB off 100 Hz.
  std::string kilo = wav("kilo.wav", tones(12, {{1000, 0.1}}));
  std::vector<Loudness> k = ebur128(kilo, {"", "highpass=f=300"});
  EXPECT_NEAR(k[0].integrated, -20.0, 0.3);
  EXPECT_NEAR(k[0].true_peak, -20.0, 0.3);
  EXPECT_NEAR(k[0].range, 0.0, 0.5);
  EXPECT_NEAR(k[0].integrated - k[1].integrated, 0.0, 0.3);
  std::string low = wav("low.wav", tones(12, {{100, 0.1}}));
  std::vector<Loudness> l = ebur128(low, {"", "highpass=f=300"});
  EXPECT_NEAR(l[0].integrated - l[1].integrated, 10 * std::log10(1 + std::pow(3.0, 4)), 0.5);
}

TEST_F(MusicFigures, SpansAreMeasuredApartAndTheRangeSpansBoth) {
  std::string steps = wav("steps.wav", tones(24, {{1000, 0.1, 0, 12}, {1000, std::pow(10.0, -15.0 / 20), 12, 24}}));
  std::vector<Loudness> got =
      ebur128(steps, {"", span_filter({{1, 5}, {7, 11}}), span_filter({{13, 23}}), span_filter({{8, 11}, {13, 16}})});
  EXPECT_NEAR(got[1].integrated, -20.0, 0.3);
  EXPECT_NEAR(got[2].integrated, -15.0, 0.3);
  // Half of each: the mean of the two powers.
  EXPECT_NEAR(got[3].integrated, 10 * std::log10((0.01 + std::pow(10.0, -1.5)) / 2), 0.3);
  EXPECT_NEAR(got[0].range, 5.0, 1.0);
}

TEST_F(MusicFigures, LowEnergyShareCountsOnlyWhatLiesUnder80Hz) {
  EXPECT_NEAR(low_energy_share(wav("half.wav", tones(6, {{50, 0.2}, {1000, 0.2}}))), 0.5, 0.03);
  EXPECT_NEAR(low_energy_share(wav("quarter.wav", tones(6, {{60, 0.1}, {400, 0.1 * std::sqrt(3.0)}}))), 0.25, 0.03);
  EXPECT_LT(low_energy_share(wav("above.wav", tones(6, {{120, 0.2}}))), 0.01);
}

// A chart file by hand: rows of notes at given seconds.
struct HandNote {
  double seconds;
  int lane;
  bool is_long = false;
  int trail = 0;
};

std::string chart_file(const std::string& path, const std::vector<HandNote>& notes) {
  std::ofstream out(path);
  int n = 0;
  auto put = [&](const std::string& name, double x) {
    out << "[instance_" << n++ << "]\nname=" << name << "\nX=" << x << "\nY=0\n\n";
  };
  const char* taps[] = {"obj_green", "obj_red", "obj_yellow", "obj_blue", "obj_orange"};
  const char* longs[] = {"hijau_panjang", "merah_panjang", "kuning_panjang", "biru_panjang", "orange_panjang"};
  const char* trails[] = {"garis_hijau", "garis_merah", "garis_kuning", "garis_biru", "garis_orange"};
  for (const HandNote& note : notes) {
    double x = play::kFretX + play::kUnitsPerSecond * note.seconds;
    put(note.is_long ? longs[note.lane] : taps[note.lane], x);
    for (int k = 1; k <= note.trail; ++k) put(trails[note.lane], x + 10.0 * k);
  }
  put("obj_pindah_room", play::kFretX + play::kUnitsPerSecond * 60);
  return path;
}

TEST_F(MusicFigures, ChartShapeFromAChartOfKnownRows) {
  // Verse 0-10 s with 10 notes, chorus 10-20 s with 30 (a chord at 10 s and
  // a long note of 4 segments at 11 s), then one last note.
  Song song = parse_score(
      "tempo 120\ninstrument l square\npattern p l\n  C5:w\nend\n"
      "section verse\n  l: p*5\nend\nsection chorus\n  l: p*5\nend\nform verse chorus\n",
      "s.score");
  std::vector<HandNote> notes;
  for (int i = 0; i < 10; ++i) notes.push_back({double(i), i % 5});
  notes.push_back({10.0, 0});
  notes.push_back({10.0, 3});
  notes.push_back({11.0, 2, true, 4});
  for (int i = 0; i < 27; ++i) notes.push_back({12.0 + i * 0.25, i % 5});
  notes.push_back({21.0, 1});
  ChartNotes chart = read_chart_notes(chart_file((dir_.path() / "c.ini").string(), notes));
  EXPECT_EQ(chart.hits, 41);
  EXPECT_EQ(chart.long_notes, 1);
  EXPECT_EQ(chart.trails, 4);
  ASSERT_EQ(chart.rows.size(), 40u);
  EXPECT_NEAR(chart.rows[10].seconds, 10.0, 1e-9);
  EXPECT_EQ(chart.rows[10].notes, 2);

  // Onsets on every note, and three strong ones, one of them away from any note.
  std::vector<Onset> onsets;
  for (const auto& row : chart.rows) onsets.push_back({row.seconds + 0.01, 1.0, 1.5});
  onsets.push_back({0.5, 5.0, 4.0});
  onsets.push_back({11.02, 5.0, 4.0});
  onsets.push_back({15.52, 5.0, 4.0});
  std::sort(onsets.begin(), onsets.end(), [](const Onset& a, const Onset& b) { return a.time < b.time; });
  // 41 hits and 4 segments at 70, the milestones of 20 and 40 (the chord
  // row takes the combo from 10 to 12).
  double perfect = 70.0 * 45 + 1000 + 2000;
  // The lead alone: a strong onset on a note and one between notes, and a weak one.
  std::vector<Onset> lead = {{3.0, 5.0, 4.0}, {17.1, 1.0, 1.5}, {20.0, 5.0, 4.0}};
  ChartFigures f = chart_figures(song, chart, onsets, lead, perfect / 1.25);
  EXPECT_DOUBLE_EQ(f.on_onset, 1.0);
  EXPECT_NEAR(f.strong_unmatched, 1.0 / 3.0, 1e-9);
  EXPECT_NEAR(f.lead_unmatched, 0.5, 1e-9);
  EXPECT_NEAR(f.same_gap, 26.0 / 39, 1e-9);     // the chorus's quarter seconds
  EXPECT_EQ(f.longest_run, 27);                 // those quarter seconds, over the 13 rows a second apart
  EXPECT_NEAR(f.density_variation, 0.5, 1e-9);  // windows of 10 and 30
  EXPECT_NEAR(f.chorus_density, 3.0, 1e-9);
  EXPECT_NEAR(f.chord_share, 1.0 / 40, 1e-9);
  EXPECT_NEAR(f.long_share, 1.0 / 41, 1e-9);
  EXPECT_NEAR(f.perfect_over_third, 1.25, 1e-9);
}

TEST_F(MusicFigures, ARunOfOneGapToleratesAFrameAndBreaksOnAnother) {
  Song song = parse_score(
      "tempo 120\ninstrument l square\npattern p l\n  C5:w\nend\nsection s\n  l: p*20\nend\nform s\n", "r.score");
  const double frame = 1.0 / play::kFramesPerSecond;
  struct Case {
    const char* what;
    std::vector<double> gaps;  // seconds between one row and the next
    int run;
  } cases[] = {
      {"one row", {}, 1},
      {"even halves", std::vector<double>(29, 0.5), 30},
      {"halves a frame late and early by turns", {0.5, 0.5 + frame, 0.5 - frame, 0.5 + frame, 0.5}, 6},
      {"two frames off breaks the run", {0.5, 0.5, 0.5 + 2 * frame, 0.5 + 2 * frame, 0.5}, 3},
      {"halves, then quarters", {0.5, 0.5, 0.25, 0.25, 0.25, 0.25, 0.5}, 5},
  };
  for (const Case& c : cases) {
    std::vector<HandNote> notes{{1.0, 0}};
    for (size_t i = 0; i < c.gaps.size(); ++i) notes.push_back({notes.back().seconds + c.gaps[i], int(i % 5)});
    ChartNotes chart = read_chart_notes(chart_file((dir_.path() / "r.ini").string(), notes));
    EXPECT_EQ(chart_figures(song, chart, {}, {}, 1000).longest_run, c.run) << c.what;
  }
}

TEST_F(MusicFigures, ASkippedMilestoneIsNotPaid) {
  // Nineteen notes, then a chord: the combo jumps from 19 to 21.
  Song song = parse_score("tempo 120\ninstrument l square\npattern p l\n  C5:w\nend\nsection s\n  l: p\nend\nform s\n",
                          "s.score");
  std::vector<HandNote> notes;
  for (int i = 0; i < 19; ++i) notes.push_back({1.0 + 0.5 * i, i % 5});
  notes.push_back({20.0, 0});
  notes.push_back({20.0, 4});
  ChartNotes chart = read_chart_notes(chart_file((dir_.path() / "m.ini").string(), notes));
  EXPECT_NEAR(chart_figures(song, chart, {}, {}, 1000).perfect_over_third, 21 * 70 / 1000.0, 1e-9);
}

}  // namespace
