// From the grid's chances of a note to three charts. Sulit keeps every
// point the model expects a charter to use; Sedang and Mudah keep the likelier
// ones with wider spacing, so all three grow denser where the music is busy.
// A note's lane follows the pitch of what sounds there against the range
// nearby (higher is further right, the same sound keeps its lane); a note
// holds while its sound does; strong accents on strong beats become chords;
// and no lane is asked to take a note before its fret can take one again.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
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

// The three charts, in slices: each likely slot's sound followed for its
// hold, one slot a slice, then the levels laid out.
class ChartWriter {
 public:
  ChartWriter(const SpectralCurves& curves, const BeatGrid& grid, const std::vector<Slot>& slots);
  ~ChartWriter();
  ChartWriter(const ChartWriter&) = delete;
  ChartWriter& operator=(const ChartWriter&) = delete;

  bool step(size_t items);  // false once the charts are written
  size_t total_items() const;
  size_t done_items() const;
  double item_cost() const { return kHoldCost; }
  AutoChart take();  // once done

 private:
  static constexpr double kHoldCost = 5;  // of a spectral frame's work
  struct State;
  std::unique_ptr<State> state_;
  bool done_ = false;
};

// The same in one go.
AutoChart write_charts(const SpectralCurves& curves, const BeatGrid& grid, const std::vector<Slot>& slots);

}  // namespace lajur::analysis
