/*
 * Holds a chart to the longest song: a late or non-finite start refuses it, an overlong sustain is
 * cut.
 */
#include "library/chart_notes.hpp"

#include <algorithm>
#include <cmath>

namespace lajur::library {

bool keep_within_a_song(SongChart* chart) {
  for (auto& notes : chart->notes)
    for (SourceNote& n : notes) {
      if (!std::isfinite(n.seconds) || n.seconds > kLongestSongSeconds) return false;
      // A start at 1790 s leaves at most 10 s.
      n.sustain = std::clamp(n.sustain, 0.0, kLongestSongSeconds - n.seconds);
    }
  chart->last_seconds = std::min(chart->last_seconds, kLongestSongSeconds);
  return true;
}

}  // namespace lajur::library
