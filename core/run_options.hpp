// What the player asked of this run (the command line, or the page's
// address) that rooms read. The game's session sets them before the first
// frame; they live in the globals, so each session has its own.
#pragma once

#include <string>
#include <string_view>

namespace lajur::core {

inline constexpr std::string_view kDefaultRecordingMusic = "rock_bagimu_negri";

struct RunOptions {
  std::string recording_music{kDefaultRecordingMusic};  // the music the recording room records against
  bool prototype_frets = false;                         // the recording room places the prototype frets
  bool frame_rate_readout = false;                      // song rooms place the frame-rate read-out
};

}  // namespace lajur::core
