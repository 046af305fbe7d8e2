// Start-up: the start-up object that gives every global its start value and
// hands over to the main menu.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/kind.hpp"

namespace lajur {
class World;
}

namespace lajur::core {

inline constexpr std::string_view kStartRoom = "running_variabel";
inline constexpr int kStartFrames = 5;

void register_startup(Registry& r);

// Every front end's start: the start-up room, or `room` (--room) after
// giving every global its start value. False for a room that does not exist.
bool start_game(World& w, std::string_view room);

}  // namespace lajur::core
