#include "platform/engine/room.hpp"

#include <cstdlib>

#include "platform/ini/ini.hpp"

namespace lajur {

namespace {

// Replaces each {field} of `text` through the expander; false if one is unknown.
bool substitute(std::string_view text, const LayoutExpander& expand, std::string* out, std::string* error) {
  out->clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    out->append(text.substr(at, open - at));
    const std::string_view field = text.substr(open + 1, close - open - 1);
    const auto value = expand.field ? expand.field(field) : std::nullopt;
    if (!value) {
      *error = "unknown field {" + std::string(field) + "}";
      return false;
    }
    out->append(*value);
    at = close + 1;
  }
  out->append(text.substr(at));
  return true;
}

bool read_number(const ini::Document& doc, std::string_view section, std::string_view key, double* out) {
  const std::string* v = doc.get(section, key);
  if (!v) return false;
  char* end = nullptr;
  *out = std::strtod(v->c_str(), &end);
  return end != v->c_str();
}

}  // namespace

std::optional<RoomDesc> parse_room_layout(std::string_view text, const LayoutExpander& expand, std::string* error) {
  const ini::Document doc = ini::Document::parse(text);
  std::string scratch;
  auto field = [&](std::string_view section, std::string_view key, std::string* out) {
    const std::string* v = doc.get(section, key);
    if (!v) return true;
    return substitute(*v, expand, out, error);
  };

  RoomDesc room;
  if (!field("room", "name", &room.name)) return std::nullopt;
  if (room.name.empty()) {
    *error = "the [room] section has no name";
    return std::nullopt;
  }
  if (!field("room", "creation", &room.creation_code)) return std::nullopt;
  if (const std::string* r = doc.get("room", "repeat")) room.repeat = *r;
  read_number(doc, "room", "width", &room.width);
  read_number(doc, "room", "height", &room.height);
  read_number(doc, "room", "view_x", &room.view.x);
  read_number(doc, "room", "view_y", &room.view.y);
  read_number(doc, "room", "view_w", &room.view.w);
  read_number(doc, "room", "view_h", &room.view.h);

  for (int n = 0;; ++n) {
    const std::string section = "instance_" + std::to_string(n);
    if (!doc.has_section(section)) break;
    std::string name;
    if (!field(section, "name", &name)) return std::nullopt;
    if (!name.empty() && name[0] == '@') {
      auto group = expand.macro ? expand.macro(std::string_view(name).substr(1)) : std::nullopt;
      if (!group) {
        *error = section + ": unknown group " + name;
        return std::nullopt;
      }
      room.instances.insert(room.instances.end(), group->begin(), group->end());
      continue;
    }
    PlacedInstance p{name, 0, 0};
    read_number(doc, section, "X", &p.x);
    read_number(doc, section, "Y", &p.y);
    room.instances.push_back(std::move(p));
  }
  return room;
}

const RoomDesc* RoomSet::find(std::string_view name) const {
  for (const RoomDesc& r : rooms_)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace lajur
