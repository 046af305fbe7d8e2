// The main menu (`menu`) and its controls: the ways to the song list and the
// settings screen, quitting, the notice about song rights, sharing the
// game's store page on two social networks, the high-score read-out and the
// banner advertisement.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::menus {

void register_main_menu(Registry& r);

}  // namespace lajur::menus
