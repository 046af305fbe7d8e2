// The grid points of a song and what the sound does at each: how sharp an
// attack lands there against its surroundings, how busy the section is, how
// strongly that place in the bar usually carries onsets in this stretch of
// the song, and whether the harmony changes. From these a small logistic
// model (note_model.hpp) gives the chance that a human charter puts a note
// on the point.
#pragma once

#include <array>
#include <vector>

#include "library/analysis/beats.hpp"
#include "library/analysis/spectrum.hpp"

namespace lajur::analysis {

enum SlotFeature : int {
  kAttack,      // log of the onset peak over the mean of the surrounding seconds
  kHighAttack,  // the same above 2 kHz
  kMidLevel,    // log of the section's mid-band activity over the song's
  kMeter,       // log of this bar position's usual strength nearby, over the strongest position's
  kStandOut,    // log of the peak over the larger of its two neighbours' peaks
  kChange,      // log of how much the semitone spectrum differs before and after
  kSlotFeatureCount
};

struct Slot {
  double time = 0;
  long long frame = 0;  // nearest spectral frame
  float strength = 0;   // onset peak near the point
  std::array<float, kSlotFeatureCount> features{};
  double chance = 0;  // of a note, from the model
};

struct NoteModel;

// Every grid point described, in slices of some points.
class SlotDescription {
 public:
  SlotDescription(const SpectralCurves& curves, const BeatGrid& grid);
  bool step(size_t items);  // false once every point is described
  size_t total_items() const { return total_; }
  size_t done_items() const { return slots_.size(); }
  double item_cost() const { return kSlotCost; }
  std::vector<Slot> take() { return std::move(slots_); }

 private:
  static constexpr double kSlotCost = 0.35;  // of a spectral frame's work
  void finish();

  const SpectralCurves& curves_;
  const BeatGrid& grid_;
  std::vector<float> flux_context_, high_context_, mid_context_;
  double mid_song_ = 0;
  long long reach_ = 2;
  size_t total_ = 0;
  bool finished_ = false;
  std::vector<Slot> slots_;
};

// A model's chance of a note for a slot's features (the fitted one by default).
double note_chance(const std::array<float, kSlotFeatureCount>& features);
double note_chance(const std::array<float, kSlotFeatureCount>& features, const NoteModel& model);

}  // namespace lajur::analysis
