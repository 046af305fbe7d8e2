#include "platform/ini/placed.hpp"

namespace lajur::ini {

namespace {

Parsed<std::vector<PlacedInstance>> read_all(const Document& doc, bool strict) {
  std::vector<PlacedInstance> placed;
  for (size_t n = 0;; ++n) {
    const std::string section = placed_section(n);
    if (!doc.has_section(section)) break;
    const std::string* name = doc.get(section, "name");
    PlacedInstance p{name ? *name : std::string()};
    for (auto [key, out] : {std::pair{"X", &p.x}, std::pair{"Y", &p.y}}) {
      const Parsed<double> number = doc.number(section, key, 0);
      if (!number && strict) return Failure{number.error()};
      *out = number ? *number : 0;
    }
    placed.push_back(std::move(p));
  }
  return placed;
}

}  // namespace

std::string placed_section(size_t index) { return "instance_" + std::to_string(index); }

std::vector<PlacedInstance> read_placed(const Document& doc) { return std::move(*read_all(doc, false)); }

Parsed<std::vector<PlacedInstance>> read_placed_strictly(const Document& doc) { return read_all(doc, true); }

Parsed<Document> placed_document(const std::vector<PlacedInstance>& placed) {
  Document doc;
  for (size_t n = 0; n < placed.size(); ++n) {
    const std::string section = placed_section(n);
    if (!doc.set(section, "name", placed[n].kind))
      return Failure{section + ": the name '" + placed[n].kind + "' cannot be stored"};
    doc.set(section, "X", format_real(placed[n].x));
    doc.set(section, "Y", format_real(placed[n].y));
  }
  return doc;
}

}  // namespace lajur::ini
