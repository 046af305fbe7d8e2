/*
 * Turns a layout's INI text into a RoomDesc: the [room] section is read first, then the placed
 * instances, with placeholders filled in through the caller's expander along the way. The first
 * problem met ends the parse, and its text is handed up unchanged through each Parsed result.
 */
#include "platform/engine/room.hpp"

#include "platform/ini/ini.hpp"

namespace lajur {

namespace {

// `text` with each {field} replaced through the expander.
Parsed<std::string> substitute(std::string_view text, const LayoutExpander& expand) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open);
    // An opening brace that is never closed is not an error: the rest of the text is copied as it
    // stands after the loop.
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view field = text.substr(open + 1, close - open - 1);
    const auto value = expand.field ? expand.field(field) : std::nullopt;
    if (!value) return Failure{"unknown field {" + std::string(field) + "}"};
    out.append(*value);
    // Continues behind the closing brace of the source text, so braces inside a filled-in value
    // are not expanded again. With n giving 3, "a{n}b" becomes "a3b".
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

// A [room] value with its fields filled in; empty when the key is missing.
Parsed<std::string> room_text(const ini::Document& doc, std::string_view key, const LayoutExpander& expand) {
  const std::string* value = doc.get("room", key);
  return value ? substitute(*value, expand) : std::string();
}

Parsed<double> room_number(const ini::Document& doc, std::string_view key, double fallback,
                           const LayoutExpander& expand) {
  // Asked before the text is read, because room_text gives an empty string both for a missing key
  // and for an empty value.
  if (!doc.get("room", key)) return fallback;
  const Parsed<std::string> text = room_text(doc, key, expand);
  if (!text) return Failure{text.error()};
  if (const std::optional<double> n = ini::parse_real(*text)) return *n;
  return Failure{"room: " + std::string(key) + " is not a number ('" + *text + "')"};
}

// The [room] section: names, size and view.
Parsed<RoomDesc> read_room(const ini::Document& doc, const LayoutExpander& expand) {
  RoomDesc room;
  const Parsed<std::string> name = room_text(doc, "name", expand);
  if (!name) return Failure{name.error()};
  if (name->empty()) return Failure{"the [room] section has no name"};
  room.name = *name;
  const Parsed<std::string> creation = room_text(doc, "creation", expand);
  if (!creation) return Failure{creation.error()};
  room.creation_code = *creation;
  // Copied as written: placeholders in it are not filled in.
  if (const std::string* repeat = doc.get("room", "repeat")) room.repeat = *repeat;
  const std::pair<const char*, double*> numbers[] = {
      {"width", &room.width},   {"height", &room.height}, {"view_x", &room.view.x},
      {"view_y", &room.view.y}, {"view_w", &room.view.w}, {"view_h", &room.view.h},
  };
  for (const auto& [key, out] : numbers) {
    // The field's present value is the fallback, so a layout without a width key keeps the default
    // from RoomDesc.
    const Parsed<double> n = room_number(doc, key, *out, expand);
    if (!n) return Failure{n.error()};
    *out = *n;
  }
  return room;
}

// The placed instances, names filled in and groups (@name) expanded.
Parsed<std::vector<PlacedInstance>> read_instances(const ini::Document& doc, const LayoutExpander& expand) {
  const Parsed<std::vector<PlacedInstance>> placed = ini::read_placed_strictly(doc);
  if (!placed) return Failure{placed.error()};
  std::vector<PlacedInstance> out;
  for (size_t n = 0; n < placed->size(); ++n) {
    PlacedInstance p = (*placed)[n];
    // Filled in before the test for '@', so a placeholder may itself yield a group name. Of an
    // instance's values only the kind is substituted here.
    const Parsed<std::string> kind = substitute(p.kind, expand);
    if (!kind) return Failure{kind.error()};
    p.kind = *kind;
    if (p.kind.empty() || p.kind[0] != '@') {
      out.push_back(std::move(p));
      continue;
    }
    auto group = expand.macro ? expand.macro(std::string_view(p.kind).substr(1)) : std::nullopt;
    if (!group) return Failure{ini::placed_section(n) + ": unknown group " + p.kind};
    // The group takes the place of its entry: A, @g, D with g holding B and C gives A, B, C, D.
    // Its members go in as the expander returns them, with no further expansion, and the entry's
    // own other values are dropped.
    out.insert(out.end(), group->begin(), group->end());
  }
  return out;
}

}  // namespace

Parsed<RoomDesc> parse_room_layout(std::string_view text, const LayoutExpander& expand) {
  const ini::Document doc = ini::Document::parse(text);
  Parsed<RoomDesc> room = read_room(doc, expand);
  if (!room) return room;
  Parsed<std::vector<PlacedInstance>> instances = read_instances(doc, expand);
  if (!instances) return Failure{instances.error()};
  room->instances = std::move(*instances);
  return room;
}

// The first room of that name wins. The pointer leads into the vector, so a later add can
// invalidate it.
const RoomDesc* RoomSet::find(std::string_view name) const {
  for (const RoomDesc& r : rooms_)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace lajur
