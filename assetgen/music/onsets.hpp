// An onset detector for checking rendered music against its charts: the
// spectral flux of short windows (how much louder each frequency band got
// since a moment ago), peaks picked above a running threshold.
#pragma once

#include <vector>

namespace lajur::music {

// Onset times in seconds, ascending, of a mono signal.
std::vector<double> detectOnsets(const std::vector<float>& mono, int sampleRate);

// Fraction of `times` that have an onset within `tolerance` seconds.
double matchedFraction(const std::vector<double>& times, const std::vector<double>& onsets, double tolerance);

}  // namespace lajur::music
