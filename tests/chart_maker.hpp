// Playable charts made up for tests and benchmarks: mixed tap notes, long
// notes with trails, chords of two and close notes in one lane, laid out by
// the rules a chart must keep (a fresh press after each flash, no note under
// a trail, no chord that carries the combo across a multiple of 20). The
// perfect score is worked out here from the notes alone, by the scoring rules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "play/constants.hpp"
#include "play/lanes.hpp"

namespace lajur::test {

struct ChartNote {
  int lane;
  double ahead;   // distance in front of the lane's fret when placed
  int trail = 0;  // segments of a long note; 0 for a tap note
  bool is_long = false;
};

struct ChartSpec {
  int notes = 300;
  double start = 100;
  unsigned seed = 7;
  double long_share = 0.15, chord_share = 0.15;
  // Smallest gap between note times: 4 frames (8 units) by default; the
  // densest chart a fresh press allows uses 2 units and every lane at once.
  double min_gap = 8;
  bool densest = false;
};

inline std::vector<ChartNote> make_chart(const ChartSpec& spec) {
  std::uint32_t state = spec.seed * 2654435761u + 1;
  auto next = [&](std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  // A fresh press needs the flash to end: a lane is free again this far on.
  const double fresh = 2.0 * (play::kFlashFrames + 1);
  std::vector<ChartNote> notes;
  std::vector<double> free_from(play::kLaneCount, 0);
  double x = spec.start;
  int hits = 0;
  while (static_cast<int>(notes.size()) < spec.notes) {
    const double gaps[] = {spec.min_gap, spec.min_gap * 2, fresh, spec.min_gap * 3};
    x += spec.densest ? 2 : gaps[next(4)];
    int lane = static_cast<int>(next(play::kLaneCount));
    for (int tries = 0; tries < play::kLaneCount && free_from[lane] > x; ++tries) lane = (lane + 1) % play::kLaneCount;
    if (free_from[lane] > x) continue;
    ChartNote n{lane, x};
    if (next(100) < spec.long_share * 100) {
      n.is_long = true;
      n.trail = 3 + static_cast<int>(next(10));
    }
    notes.push_back(n);
    ++hits;
    free_from[lane] = x + n.trail * play::kTrailSpacing + fresh + (n.is_long ? 4 : 0);
    // A second note in the same frame, unless it would jump over a milestone.
    if (next(100) < spec.chord_share * 100 && hits % 20 != 0 && static_cast<int>(notes.size()) < spec.notes) {
      int other = (lane + 1 + static_cast<int>(next(play::kLaneCount - 1))) % play::kLaneCount;
      if (free_from[other] <= x) {
        notes.push_back({other, x});
        ++hits;
        free_from[other] = x + fresh;
      }
    }
  }
  return notes;
}

// Every note and trail segment hit, plus each milestone the unbroken run
// lands on: notes at one place are hit in one frame, and a milestone is paid
// only when the combo stands exactly on its count with the ones before paid.
inline double perfect_score(std::vector<ChartNote> notes) {
  std::stable_sort(notes.begin(), notes.end(),
                   [](const ChartNote& a, const ChartNote& b) { return a.ahead < b.ahead; });
  double score = 0;
  int combo = 0, paid = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    score += 70 * (1 + notes[i].trail);
    ++combo;
    const bool frame_ends = i + 1 == notes.size() || notes[i + 1].ahead != notes[i].ahead;
    if (frame_ends && paid < 13 && combo == 20 * (paid + 1)) score += 1000 * ++paid;
  }
  return score;
}

}  // namespace lajur::test
