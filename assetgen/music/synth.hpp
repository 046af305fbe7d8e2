// Renders an arranged song: every part's notes through its instrument, the
// part's drive and pan, and a shared room (reverb). The master stage is in
// master.hpp.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "assetgen/music/instruments.hpp"
#include "assetgen/music/score.hpp"

namespace lajur::music {

struct StereoBuffer {
  std::vector<float> left, right;
  size_t frames() const { return left.size(); }
};

// The mix of the parts with one of `roles`, at their levels in the song,
// before mastering; so the parts alone add up to the whole.
StereoBuffer mix_song(const Song& song, const std::vector<Role>& roles);
// The same for the parts `wanted` says, each with its share of the room.
StereoBuffer mix_parts(const Song& song, const std::function<bool(const Part&)>& wanted);
StereoBuffer mix_song(const Song& song);

double rms(const StereoBuffer& buffer);
double peak(const StereoBuffer& buffer);

}  // namespace lajur::music
