// Charts generated from a song's score: the melody first, then the drums,
// the bass and the chords filling each section up to its share of notes
// (choruses the most, resting sections the least), chords on the accents,
// long notes with trails where the lead holds, lanes following the melody's
// contour. The generator searches for the chart whose perfect play lands in
// a band around the song's third-star score.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "assetgen/music/score.hpp"
#include "platform/ini/placed.hpp"

namespace lajur::music {

inline constexpr std::string_view kEndMarkerName = "obj_pindah_room";
inline constexpr double kBandLow = 1.1, kBandHigh = 1.5;

struct Chart {
  std::vector<PlacedInstance> objects;  // ordered along x, the end marker last
  int hits = 0;                         // tap notes and long notes
  int long_notes = 0;
  int trails = 0;  // trail segments
  double perfect_score = 0;
};

struct ChartRequest {
  double third_star = 0;  // 0: no band to reach (a demo chart)
  double until_seconds = std::numeric_limits<double>::infinity();
};

// Throws ScoreError (naming the score) when no chart reaches the band.
Chart generate_chart(const Song& song, const ChartRequest& request);

// Onset times (seconds), as played, of what notes may sit on: every part's
// (the lead, the chartable drums, the bass, the struck chords), or the
// moments of the lead and the drums, each place in the score once at its
// earliest part (what an analysis of the mix is asked to find: parts that
// stray a few ms from each other are heard as one onset).
enum class Onsets { kEveryPart, kLeadAndDrumMoments };
std::vector<double> chartable_onsets(const Song& song, Onsets which = Onsets::kEveryPart);

// The chart file, a placed-object file as the game reads it.
std::string chart_ini(const Chart& chart);

// 70 per hit and trail segment, and the milestones of one unbroken run.
double perfect_score(int hits, int trails);

}  // namespace lajur::music
