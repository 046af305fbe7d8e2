// Where a chart places what is heard at a time: the music starts as the rig
// leaves the frets' starting x, so a note heard t seconds into the music
// lies where the frets stand t seconds later. The chart generator and
// imported charts place notes by this one rule.
#pragma once

#include <cmath>
#include <cstddef>

#include "play/constants.hpp"

namespace lajur::play {

inline constexpr double kUnitsPerSecond = kRigSpeed * kFramesPerSecond;

// Bounds on a chart file, well above any real chart (the densest playable
// three-minute chart has about 12,800 entries), so that no file, however
// made, takes more than a song's time and memory to start its room. A
// chart past either is not loaded at all.
inline constexpr size_t kMaxChartEntries = 100'000;
inline constexpr size_t kMaxChartFileBytes = 8u << 20;

// The rig frame nearest to a time in the music.
inline int frame_of_seconds(double seconds) { return static_cast<int>(std::lround(seconds * kFramesPerSecond)); }

// Where the frets stand after that many frames of motion.
constexpr double x_of_frame(int frame) { return kFretX + kRigSpeed * frame; }

}  // namespace lajur::play
