// Files of placed objects, the shape of room layouts and charts: one
// section per object, [instance_0], [instance_1], ... numbered without a
// gap, each with its kind's name and its place (keys name, X and Y).
#pragma once

#include <string>
#include <vector>

#include "platform/ini/ini.hpp"
#include "platform/ini/parsed.hpp"

namespace lajur {

struct PlacedInstance {
  std::string kind;
  double x = 0, y = 0;

  bool operator==(const PlacedInstance&) const = default;
};

}  // namespace lajur

namespace lajur::ini {

std::string placed_section(size_t index);

// Reading stops at the first missing section number, or after `at_most`
// objects. A missing name reads as empty, a missing X or Y as 0.
// Tolerant, as a player's chart is read: a number that is not one reads as 0.
std::vector<PlacedInstance> read_placed(const Document& doc, size_t at_most = kAnySize);
// Strict, as the game's own files are read: such a number fails, and the
// message names its section and key.
Parsed<std::vector<PlacedInstance>> read_placed_strictly(const Document& doc);

// The objects in order as instance_0, instance_1, ...; fails on a name that
// an INI file cannot hold.
Parsed<Document> placed_document(const std::vector<PlacedInstance>& placed);

}  // namespace lajur::ini
