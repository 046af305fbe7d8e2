// The room layouts of the game (assets/rooms, compiled in): each read once,
// or once per playable song with that song's names filled in, and the rig
// placed where a layout names it.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/room.hpp"

namespace lajur::app {

// Reads one layout into the set, once per playable song when it says repeat=song.
// Returns false and says why in *error when the layout is broken.
bool add_room_layout(RoomSet& rooms, std::string_view text, std::string* error);
// Every layout compiled into the game; problems are collected in *errors.
RoomSet load_rooms(std::string* errors);

}  // namespace lajur::app
