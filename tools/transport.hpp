// The transport controller `percobaan_2`: it runs the rig in place of the
// mover, and from the keyboard stops it (Z), starts a take with the music
// from the top (X), rewinds (Space), scrubs while stopped (Up, Down), puts
// the tap notes to sleep (C), clears them (Ctrl), stops the music (B) and
// saves what was laid (P).
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::tools {

void register_transport(Registry& r);

}  // namespace lajur::tools
