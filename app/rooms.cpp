#include "app/rooms.hpp"

#include <utility>

#include "core/catalogue.hpp"
#include "play/rig.hpp"

namespace lajur {
extern const std::pair<std::string_view, std::string_view> kEmbeddedRooms[];
extern const int kEmbeddedRoomCount;
}  // namespace lajur

namespace lajur::app {

namespace {

LayoutExpander expander_for(int slot_index) {
  LayoutExpander e;
  e.field = [slot_index](std::string_view field) -> std::optional<std::string> {
    if (slot_index < 0) return std::nullopt;
    const core::SongSlot& s = core::slot(slot_index);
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
  for (int i = 0; i < core::kPlayableCount; ++i) {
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

}  // namespace lajur::app
