/*
 * Turns the layout texts compiled into the program into the game's rooms. load_rooms() hands each
 * text to read_room_layout(), which parses it with an expander that answers for named fields and
 * macros. A layout repeated per song is parsed again for each playable slot, so its fields resolve
 * to that song's names.
 */
#include "app/rooms.hpp"

#include <utility>

#include "core/catalogue.hpp"
#include "platform/ini/ini.hpp"
#include "play/constants.hpp"
#include "play/rig.hpp"

namespace lajur {
extern const std::pair<std::string_view, std::string_view> kEmbeddedRooms[];
extern const int kEmbeddedRoomCount;
}  // namespace lajur

namespace lajur::app {

namespace {

LayoutExpander expander_for(int slot_index) {
  LayoutExpander e;
  // slot_index is captured by value because the expander is used after this function has returned.
  e.field = [slot_index](std::string_view field) -> std::optional<std::string> {
    if (field == "song_room_width") return ini::format_real(play::kSongRoomWidth);
    // A negative index means no song: only the room width resolves, and a song's field gets no
    // answer.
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

Parsed<std::vector<RoomDesc>> read_room_layout(std::string_view text) {
  // The first try is made without a song. A layout that parses this way and names no repeat is a
  // single room; anything else goes through the loop below.
  Parsed<RoomDesc> first = parse_room_layout(text, expander_for(-1));
  if (first && first->repeat.empty()) return std::vector<RoomDesc>{std::move(*first)};
  std::vector<RoomDesc> rooms;
  for (int i = 0; i < core::kPlayableCount; ++i) {
    Parsed<RoomDesc> room = parse_room_layout(text, expander_for(i));
    if (!room) return Failure{room.error()};
    // An empty repeat here means the first try failed, as a success would have returned above, so
    // first does hold an error to report.
    if (room->repeat != "song")
      return Failure{room->repeat.empty() ? first.error() : "unknown repeat '" + room->repeat + "'"};
    room->slot = i;
    rooms.push_back(std::move(*room));
  }
  return rooms;
}

// Adds to *errors without clearing it, so messages already gathered there survive. A layout that
// fails contributes no rooms, and the remaining ones are still read.
RoomSet load_rooms(std::string* errors) {
  RoomSet rooms;
  for (int i = 0; i < kEmbeddedRoomCount; ++i) {
    const auto& [file, text] = kEmbeddedRooms[i];
    Parsed<std::vector<RoomDesc>> layout = read_room_layout(text);
    if (!layout) *errors += std::string(file) + ": " + layout.error() + "\n";
    else
      for (RoomDesc& room : *layout) rooms.add(std::move(room));
  }
  return rooms;
}

}  // namespace lajur::app
