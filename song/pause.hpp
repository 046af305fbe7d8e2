// Pause and resume: the pause trigger while the song runs, the pause
// controller and its overlay while it stands, and the menu back key.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::song {

void register_pause(Registry& r);

}  // namespace lajur::song
