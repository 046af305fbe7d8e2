// From the grid's chances of a note to three charts. Sulit keeps every
// point the model expects a charter to use; Sedang and Mudah keep the likelier
// ones with wider spacing, so all three grow denser where the music is busy.
// A note's lane follows the pitch of what sounds there against the range
// nearby (higher is further right, the same sound keeps its lane); a note
// holds while its sound does; strong accents on strong beats become chords;
// and no lane is asked to take a note before its fret can take one again.
#pragma once

#include <array>
#include <vector>

#include "library/analysis/beats.hpp"
#include "library/analysis/slots.hpp"
#include "library/analysis/spectrum.hpp"

namespace lajur::analysis {

enum Level : int { kMudah, kSedang, kSulit, kLevelCount };
inline constexpr std::array<const char*, kLevelCount> kLevelNames = {"Mudah", "Sedang", "Sulit"};

struct NoteEvent {
  double time = 0;     // seconds into the music
  int lane = 0;        // 0 green .. 4 orange
  double sustain = 0;  // seconds held; 0 for a tap
};

struct AutoChart {
  double beat_seconds = 0;
  double tatum_seconds = 0;
  // Per level, ordered by time then lane; a chord is notes of equal time.
  std::array<std::vector<NoteEvent>, kLevelCount> levels;
};

AutoChart write_charts(const SpectralCurves& curves, const BeatGrid& grid, const std::vector<Slot>& slots);

}  // namespace lajur::analysis
