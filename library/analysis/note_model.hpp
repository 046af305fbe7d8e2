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
                                             {"attack", 0.5133, 0.6387, -0.4794},
                                             {"high_attack", 0.3621, 1.1459, 0.8349},
                                             {"mid_level", -0.0445, 0.4219, 2.0419},
                                             {"meter", -0.4924, 0.4341, 0.7445},
                                             {"stand_out", -0.2234, 0.8388, 0.4072},
                                             {"change", -2.4896, 0.7447, 0.3726},
                                         }},
                                         -0.8022};

}  // namespace lajur::analysis
