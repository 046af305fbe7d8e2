// The whole game assembled: every kind and creation code registered, every
// room layout loaded. Built once per process; every front end runs it.
#pragma once

#include <string>

#include "platform/engine/kind.hpp"
#include "platform/engine/room.hpp"

namespace lajur::app {

struct GameData {
  Registry kinds;
  RoomSet rooms;
  std::string problems;  // empty when every kind and room resolved
};

const GameData& game_data();
void register_game(Registry& r);

}  // namespace lajur::app
