// Song rooms: the set-up that every song room runs on entry (touch keys,
// active flag, cleared counters), the intro with its 300-frame loading
// screen, and the starter that starts the music and then the rig. Also the
// generic start, the same intro for a room whose chart comes from a file.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::song {

inline constexpr int kLoadingFrames = 300;
inline constexpr int kMusicAfterStarter = 19;
inline constexpr int kRigAfterStarter = 20;

// The frame-rate read-out `check_fps` stands in song rooms only when the
// run asks for it (--debug-fps), so its Ctrl never clashes with another room's.
void register_song_rooms(Registry& r);

}  // namespace lajur::song
