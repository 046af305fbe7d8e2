// The perfect score of a chart file by the scoring rules alone, read the way
// the chart loader reads it: 70 for every note and trail segment, and each
// milestone the unbroken run lands on, notes at one X being taken in one frame.
#pragma once

#include <map>
#include <string>

#include "platform/ini/placed.hpp"

namespace lajur::test {

inline double perfect_score_of_chart(const std::string& text) {
  std::map<double, int> notes_at;
  int scored = 0;
  for (const PlacedInstance& p : ini::read_placed(ini::Document::parse(text))) {
    if (p.kind == "obj_pindah_room") continue;
    ++scored;
    if (p.kind.rfind("garis_", 0) != 0) ++notes_at[p.x];
  }
  double score = 70.0 * scored;
  int combo = 0, paid = 0;
  for (const auto& [x, n] : notes_at) {
    combo += n;
    if (paid < 13 && combo == 20 * (paid + 1)) score += 1000 * ++paid;
  }
  return score;
}

}  // namespace lajur::test
