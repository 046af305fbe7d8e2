// Small operations on curves sampled once per frame, shared by the stages.
#pragma once

#include <cstddef>
#include <vector>

namespace lajur::analysis {

// Mean over a centred window of `width` frames, the ends mirrored.
std::vector<float> moving_average(const std::vector<float>& curve, size_t width);

double mean_of(const std::vector<float>& curve);
double deviation_of(const std::vector<float>& curve);

// The largest value within `radius` frames of `at`.
float peak_near(const std::vector<float>& curve, long long at, int radius);

// The median of `values` (which it reorders); 0 when empty.
double median_of(std::vector<double>& values);

}  // namespace lajur::analysis
