// Plays an auto-chart level with the autoplay bot in the play test room: the
// notes laid out as a chart places them (two units per frame, a long note's
// trail every four units), so a test sees every miss the rules would give.
#pragma once

#include <cmath>
#include <vector>

#include "library/analysis/charting.hpp"
#include "play/chart_placement.hpp"
#include "play/rig.hpp"
#include "tests/chart_maker.hpp"
#include "tests/play_fixture.hpp"

namespace lajur::test {

// Segments of trail a hold of `seconds` gets, 0 when too short to hold.
inline int trail_segments(double seconds) {
  int segments = static_cast<int>(std::floor(seconds * play::kUnitsPerSecond / play::kTrailSpacing));
  return segments >= 3 ? segments : 0;
}

inline std::vector<ChartNote> chart_notes(const std::vector<analysis::NoteEvent>& notes, double lead) {
  std::vector<ChartNote> out;
  for (const analysis::NoteEvent& n : notes) {
    ChartNote c{n.lane, lead + play::kRigSpeed * play::frame_of_seconds(n.time)};
    c.trail = trail_segments(n.sustain);
    c.is_long = c.trail > 0;
    out.push_back(c);
  }
  return out;
}

struct BotPlay {
  int notes = 0, hits = 0, misses = 0;
  double score = 0, perfect = 0;
};

inline BotPlay play_with_bot(const std::vector<analysis::NoteEvent>& notes) {
  constexpr double kLead = 100;  // room for the activation window to wake the first notes
  std::vector<ChartNote> chart = chart_notes(notes, kLead);
  PlayFixture p;
  p.game().set_autoplay(true);
  double far = 0;
  for (const ChartNote& n : chart) {
    if (n.is_long) {
      p.long_note(n.lane, n.ahead, n.trail);
    } else {
      p.tap(n.lane, n.ahead);
    }
    far = std::max(far, n.ahead + n.trail * play::kTrailSpacing);
  }
  p.world().sleep_all(play::rig_kinds().chart);
  p.step(static_cast<int>(far / play::kRigSpeed) + 60);
  return {static_cast<int>(chart.size()), static_cast<int>(p.g().dapat), static_cast<int>(p.g().tinggal), p.score(),
          perfect_score(chart)};
}

}  // namespace lajur::test
