// The controls screen (`room_kontrol`, ours), reached from the settings: a
// row for each lane, left to right as drawn, and one for the back key, each
// with its key and its controller button. A tap on a row (or Enter on it)
// waits for the next key or button pressed, which becomes that row's key
// or button unless it clashes: then the screen says why and waits on;
// Escape stops waiting. The lefty switch mirrors the lanes, and BAWAAN puts
// back the defaults. Every change is saved at once; the back key leads to
// the settings.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::menus {

void register_controls_screen(Registry& r);

}  // namespace lajur::menus
