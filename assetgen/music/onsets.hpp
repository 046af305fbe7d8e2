// An onset detector for checking rendered music against its charts: the
// spectral flux of short windows (how much louder each frequency band got
// since a moment ago), peaks picked above a running threshold.
#pragma once

#include <vector>

namespace lajur::music {

// Onset times in seconds, ascending, of a mono signal.
std::vector<double> detect_onsets(const std::vector<float>& mono, int sample_rate);

// The same onsets with their spectral flux, and how far each stands out of
// the moment around it (its flux over the mean there; at least 1.4).
struct Onset {
  double time = 0;
  double flux = 0;
  double prominence = 0;
};
std::vector<Onset> detect_onsets_with_strength(const std::vector<float>& mono, int sample_rate);

// Fraction of `times` that have an onset within `tolerance` seconds.
double matched_fraction(const std::vector<double>& times, const std::vector<double>& onsets, double tolerance);

}  // namespace lajur::music
