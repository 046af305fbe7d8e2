/*
 * Turns the manifest's sections into pictures looked up by section name. Loading a file only
 * fetches its text; the parsing then checks one section at a time, reports and skips a bad one so
 * the rest still load, and gives false if there was any.
 */
#include "platform/gl/pictures.hpp"

#include <optional>
#include <vector>

#include "platform/ini/ini.hpp"

namespace lajur::gl {

bool PictureBook::load(const std::string& path, std::string* problems) {
  const Parsed<std::string> text = ini::read_whole_file(path);
  if (!text && problems) *problems += path + ": cannot read the picture manifest\n";
  return text && load_text(*text, problems);
}

bool PictureBook::load_text(std::string_view text, std::string* problems) {
  const ini::Document doc = ini::Document::parse(text);
  bool ok = true;
  for (const std::string& name : doc.section_names()) {
    auto number = [&](std::string_view key) -> std::optional<double> {
      const std::string* v = doc.get(name, key);
      return v ? ini::parse_real(*v) : std::nullopt;
    };
    const std::string* file = doc.get(name, "file");
    const std::string* space = doc.get(name, "space");
    const auto w = number("width"), h = number("height"), frames = number("frames");
    if (!file || !w || !h || *w <= 0 || *h <= 0 || (frames && *frames < 1)) {
      ok = false;
      if (problems) *problems += "sprites.ini: [" + name + "]: needs file=, a positive width= and height=\n";
      continue;
    }
    Picture p;
    p.file = *file;
    p.width = *w;
    p.height = *h;
    // A fraction is cut off, so 2.7 gives 2 frames; without a count there is one.
    p.frames = frames ? static_cast<int>(*frames) : 1;
    p.origin_x = number("origin_x").value_or(0);
    p.origin_y = number("origin_y").value_or(0);
    p.texture = space && *space == "texture";
    // A name loaded again replaces the earlier picture.
    pictures_[name] = std::move(p);
  }
  return ok;
}

// The pointer stays good as later names are added, since map entries do not move; an unknown name
// gives null.
const Picture* PictureBook::find(std::string_view name) const {
  const auto it = pictures_.find(name);
  return it == pictures_.end() ? nullptr : &it->second;
}

std::string texture_slot_picture(int slot) { return "tex" + std::to_string(slot); }

}  // namespace lajur::gl
