// Renders an arranged song: every part's notes through its instrument, the
// part's drive and pan, a shared room (reverb), and the master stage that
// brings every song to one loudness and keeps each sample below full scale.
#pragma once

#include <cstddef>
#include <vector>

#include "assetgen/music/instruments.hpp"
#include "assetgen/music/score.hpp"

namespace lajur::music {

struct StereoBuffer {
  std::vector<float> left, right;
  size_t frames() const { return left.size(); }
};

// Loudness every song and effect is mastered to, and the highest sample.
inline constexpr double kTargetRms = 0.16;
inline constexpr double kCeiling = 0.89;

// The mix of the parts with one of `roles`, at their levels in the song,
// before mastering; so the parts alone add up to the whole.
StereoBuffer mix_song(const Song& song, const std::vector<Role>& roles);
StereoBuffer mix_song(const Song& song);

// Levels the mix to kTargetRms and limits its peaks to kCeiling.
void master(StereoBuffer& mix);

double rms(const StereoBuffer& buffer);
double peak(const StereoBuffer& buffer);

}  // namespace lajur::music
