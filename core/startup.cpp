#include "core/startup.hpp"

#include <utility>

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "play/rig.hpp"

namespace lajur {
extern const std::pair<std::string_view, std::string_view> kEmbeddedRooms[];
extern const int kEmbeddedRoomCount;
}  // namespace lajur

namespace lajur::core {

void register_startup(Registry& r) {
  r.add({.name = "alarm_pengenalan",
         .visible = false,
         .on_create =
             [](World& w, Instance& self) {
               globals(w).give_start_values();
               w.set_timer(self, 0, kStartFrames);
               // Every frame is drawn straight to the screen: there is no off-screen surface to switch off.
             },
         .on_timer = {[](World& w, Instance&) { w.goto_room("menu"); }}});
}

bool start_game(World& w, std::string_view room) {
  if (room.empty()) return w.start(kStartRoom);
  if (!w.rooms().find(room)) return false;
  globals(w).give_start_values();
  return w.start(room);
}

namespace {

LayoutExpander expander_for(int slot_index) {
  LayoutExpander e;
  e.field = [slot_index](std::string_view field) -> std::optional<std::string> {
    if (slot_index < 0) return std::nullopt;
    const SongSlot& s = slot(slot_index);
    const std::pair<std::string_view, std::string_view> fields[] = {
        {"song_room", s.song_room},         {"result_room", s.result_room},       {"intro", s.intro},
        {"score_readout", s.score_readout}, {"result_builder", s.result_builder}, {"result_title", s.result_title},
    };
    for (const auto& [name, value] : fields)
      if (name == field) return std::string(value);
    return std::nullopt;
  };
  e.macro = [](std::string_view macro) -> std::optional<std::vector<PlacedInstance>> {
    if (macro == "rig") return play::rig_layout();
    return std::nullopt;
  };
  return e;
}

}  // namespace

bool add_room_layout(RoomSet& rooms, std::string_view text, std::string* error) {
  auto first = parse_room_layout(text, expander_for(-1), error);
  if (first && first->repeat.empty()) {
    rooms.add(std::move(*first));
    return true;
  }
  const std::string plain_error = first ? "" : *error;
  for (int i = 0; i < kPlayableCount; ++i) {
    auto room = parse_room_layout(text, expander_for(i), error);
    if (!room) return false;
    if (room->repeat != "song") {
      *error = room->repeat.empty() ? plain_error : "unknown repeat '" + room->repeat + "'";
      return false;
    }
    room->slot = i;
    rooms.add(std::move(*room));
  }
  return true;
}

RoomSet load_rooms(std::string* errors) {
  RoomSet rooms;
  for (int i = 0; i < kEmbeddedRoomCount; ++i) {
    const auto& [file, text] = kEmbeddedRooms[i];
    std::string error;
    if (!add_room_layout(rooms, text, &error)) *errors += std::string(file) + ": " + error + "\n";
  }
  return rooms;
}

}  // namespace lajur::core
