// Rooms as data: size, view, placed instances in order and creation code by
// name. Layout files are INI text: a [room] section and the placed
// instances as in every placed-object file (platform/ini/placed.hpp).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/screen.hpp"
#include "platform/engine/kind.hpp"
#include "platform/ini/parsed.hpp"
#include "platform/ini/placed.hpp"

namespace lajur {

struct View {
  double x = 0, y = 0, w = screen::kWidth, h = screen::kHeight;
};

struct RoomDesc {
  std::string name;
  double width = screen::kWidth, height = screen::kHeight;
  View view;
  std::string creation_code;  // empty for none
  int slot = -1;              // the song slot a per-song room stands for
  std::string repeat;         // "song": one room per playable song slot
  std::vector<PlacedInstance> instances;
};

// Expands `{field}` placeholders of a layout's values (per-song names, shared
// numbers) and `@macro` entries (groups of instances, such as the rig) while
// a layout is read.
struct LayoutExpander {
  std::function<std::optional<std::string>(std::string_view field)> field;
  std::function<std::optional<std::vector<PlacedInstance>>(std::string_view macro)> macro;
};

// Parses one layout. A missing number keeps its default; one that is not a
// number, an unknown field or group, or a [room] without a name fails.
Parsed<RoomDesc> parse_room_layout(std::string_view text, const LayoutExpander& expand);

class RoomSet {
 public:
  void add(RoomDesc room) { rooms_.push_back(std::move(room)); }
  const RoomDesc* find(std::string_view name) const;
  const std::vector<RoomDesc>& all() const { return rooms_; }

 private:
  std::vector<RoomDesc> rooms_;
};

}  // namespace lajur
