// Start-up: the start-up object that gives every global its start value and
// hands over to the main menu, and the loading of every room layout.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/kind.hpp"
#include "platform/engine/room.hpp"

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

// Reads one layout into the set, once per playable song when it says repeat=song.
// Returns false and says why in *error when the layout is broken.
bool add_room_layout(RoomSet& rooms, std::string_view text, std::string* error);
// Every layout compiled into the game; problems are collected in *errors.
RoomSet load_rooms(std::string* errors);

}  // namespace lajur::core
