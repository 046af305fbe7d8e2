// When each lane's fret can take its next note, in play frames. A tap note
// ends its press with the fret's flash, so the lane's next note needs a fresh
// press once the flash is over; a long note holds the fret until its trail
// ends, and a little room after. Charts made by the game keep to this, and
// take a roomier gap where another lane allows.
#pragma once

#include <array>

#include "play/constants.hpp"

namespace lajur::play {

inline constexpr int kFreshPressFrames = kFlashFrames + 1;
inline constexpr int kRoomyPressFrames = 12;
inline constexpr int kFramesAfterHold = 8;

class LaneBook {
 public:
  LaneBook() { free_from_.fill(-1000000); }
  // Whether the lane can take a note at `frame`, `gap` frames after its last press.
  bool free_at(int lane, int frame, int gap = kFreshPressFrames) const { return frame >= free_from_[lane] + gap; }
  void tap(int lane, int frame) { free_from_[lane] = frame; }
  // A long note whose trail the fret leaves at `end_frame`.
  void hold(int lane, int end_frame) { free_from_[lane] = end_frame + kFramesAfterHold - kFreshPressFrames; }
  int last_use(int lane) const { return free_from_[lane]; }

 private:
  std::array<int, kLaneCount> free_from_;
};

}  // namespace lajur::play
