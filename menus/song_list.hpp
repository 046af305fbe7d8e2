// The song list (`list_lagu`): nine songs in genre groups, each with its
// label, high score, three star places and a list button, or a lock object
// that turns into the button once the song is unlocked. Entering the list
// resets the play counters and the music gains; its readers load each song's
// high score and unlock flag before the stars are filled. The list scrolls
// by dragging the first finger; the back key leads to the main menu.
#pragma once

#include <array>

#include "platform/engine/kind.hpp"

namespace lajur::menus {

// Star places on every row line, for the first, second and third threshold.
inline constexpr std::array<double, 3> kStarX = {350, 400, 450};

void register_song_list(Registry& r);

}  // namespace lajur::menus
