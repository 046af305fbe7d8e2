// The song list: entering it resets the play counters and the music gains;
// its readers load each song's high score and unlock flag.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::menus {

void register_song_list(Registry& r);

}  // namespace lajur::menus
