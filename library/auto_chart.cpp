/*
 * Copies each level's notes, their order kept, into the difficulty a table gives for that level,
 * and finds when the last sound ends.
 */
#include "library/auto_chart.hpp"

#include <algorithm>
#include <array>

namespace lajur::library {
namespace {

constexpr std::array<Difficulty, analysis::kLevelCount> kDifficultyOf = {kEasy, kMedium, kHard};

}  // namespace

SongChart song_chart_of(const analysis::AutoChart& chart) {
  SongChart out;
  for (int level = 0; level < analysis::kLevelCount; ++level) {
    std::vector<SourceNote>& notes = out.notes[kDifficultyOf[level]];
    for (const analysis::NoteEvent& n : chart.levels[level]) {
      notes.push_back({n.time, n.sustain, n.lane});
      // A long early note can outlast the last one to start, so every end is compared.
      out.last_seconds = std::max(out.last_seconds, n.time + n.sustain);
    }
  }
  return out;
}

}  // namespace lajur::library
