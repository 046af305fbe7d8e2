// Where a chart places what is heard at a time: the music starts as the rig
// leaves the frets' starting x, so a note heard t seconds into the music
// lies where the frets stand t seconds later. The chart generator and
// imported charts place notes by this one rule.
#pragma once

#include <cmath>

#include "play/constants.hpp"

namespace lajur::play {

inline constexpr double kUnitsPerSecond = kRigSpeed * kFramesPerSecond;

// The rig frame nearest to a time in the music.
inline int frame_of_seconds(double seconds) { return static_cast<int>(std::lround(seconds * kFramesPerSecond)); }

// Where the frets stand after that many frames of motion.
constexpr double x_of_frame(int frame) { return kFretX + kRigSpeed * frame; }

}  // namespace lajur::play
