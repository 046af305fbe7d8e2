// The room layouts of the game (assets/rooms, compiled in): each read once,
// or once per playable song with that song's names filled in, and the rig
// placed where a layout names it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/room.hpp"

namespace lajur::app {

// The rooms of one layout: itself, or one per playable song when it says repeat=song.
Parsed<std::vector<RoomDesc>> read_room_layout(std::string_view text);
// Every layout compiled into the game; problems are collected in *errors.
RoomSet load_rooms(std::string* errors);

}  // namespace lajur::app
