/*
 * Converts between INI documents and lists of placed objects. Both readers share read_all, which
 * first finds the numbered sections in numeric order, whatever their order in the file, and then
 * turns each into a PlacedInstance; the strict flag decides whether a bad number ends the read or
 * becomes 0. placed_document goes the other way, and placed_section gives it the names that
 * placed_number recognises.
 */
#include "platform/ini/placed.hpp"

#include <algorithm>
#include <optional>

namespace lajur::ini {

namespace {

// The number n of a section named exactly as placed_section(n) names it.
std::optional<size_t> placed_number(std::string_view name) {
  constexpr std::string_view kPrefix = "instance_";
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string_view digits = name.substr(kPrefix.size());
  // Nine digits at most keep n below 1,000,000,000, so the sum below cannot overflow. A leading
  // zero is refused because placed_section never writes one: instance_7 counts, instance_07 does
  // not.
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

// One walk over the sections finds each numbered entry's place, rather
// than a look-up by name for every number.
std::vector<size_t> entries_in_order(const Document& doc) {
  constexpr size_t kMissing = static_cast<size_t>(-1);
  std::vector<size_t> at;
  for (size_t i = 0; i < doc.section_count(); ++i) {
    const std::optional<size_t> n = placed_number(doc.section_name(i));
    // This bound also keeps the resize small: instance_999999999 in a file of three sections is
    // skipped.
    if (!n || *n > doc.section_count()) continue;  // past the count, the numbering has a gap anyway
    // Sections instance_2 and instance_0 alone leave a hole at 1, and the list is then cut to
    // instance_0.
    if (at.size() <= *n) at.resize(*n + 1, kMissing);
    at[*n] = i;
  }
  // Reading stops at the first missing number.
  at.erase(std::find(at.begin(), at.end(), kMissing), at.end());
  return at;
}

Parsed<std::vector<PlacedInstance>> read_all(const Document& doc, bool strict, size_t at_most) {
  std::vector<PlacedInstance> placed;
  for (const size_t section : entries_in_order(doc)) {
    if (placed.size() == at_most) break;
    const std::string* name = doc.get(section, "name");
    PlacedInstance p{name ? *name : std::string()};
    // The pointers lead into p, so p may be moved into the list only after this loop.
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

std::vector<PlacedInstance> read_placed(const Document& doc, size_t at_most) {
  // Without strict, read_all never returns a Failure, so the value is there to take.
  return std::move(*read_all(doc, false, at_most));
}

Parsed<std::vector<PlacedInstance>> read_placed_strictly(const Document& doc) { return read_all(doc, true, kAnySize); }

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
