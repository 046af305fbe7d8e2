// Result rooms: one layout for the nine songs. The builder brings in the
// score, hits and misses lines one every 10 frames with their sounds, then
// the exit; leaving stores a beaten high score.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::song {

void register_results(Registry& r);

}  // namespace lajur::song
