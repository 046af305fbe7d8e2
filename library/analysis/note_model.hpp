// The logistic model behind a slot's chance of a note, fitted by
// `autochart_bench --fit` to where human charters put their expert notes in
// the test songs (each feature is centred and scaled first). Refit it after
// changing how a feature is measured.
#pragma once

#include <array>

#include "library/analysis/slots.hpp"

namespace lajur::analysis {

struct FeatureWeight {
  const char* name;
  double mean, spread, weight;
};

struct NoteModel {
  std::array<FeatureWeight, kSlotFeatureCount> features;
  double bias;
};

inline constexpr NoteModel kNoteModel = {{{
                                             {"attack", 0.5114, 0.6026, -0.4511},
                                             {"high_attack", 0.3608, 1.1256, 0.7460},
                                             {"mid_level", -0.0416, 0.4075, 2.0488},
                                             {"meter", -0.4883, 0.4327, 0.7354},
                                             {"stand_out", -0.2207, 0.8292, 0.4134},
                                             {"change", -2.4820, 0.7239, 0.3113},
                                         }},
                                         -0.8861};

}  // namespace lajur::analysis
