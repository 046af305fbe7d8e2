// What the MIDI and .chart targets check of a chart they read: its notes
// are in order and finite, and converting each difficulty gives objects in
// order of x with the end marker last.
#pragma once

#include <cmath>
#include <cstdlib>

#include "library/chart_notes.hpp"
#include "library/convert.hpp"
#include "platform/ini/parsed.hpp"

namespace lajur::fuzz {

inline void check_and_convert(const Parsed<library::SongChart>& chart) {
  if (!chart) {
    if (chart.error().empty()) std::abort();
    return;
  }
  for (const auto& notes : chart->notes) {
    for (size_t i = 0; i < notes.size(); ++i) {
      const library::SourceNote& n = notes[i];
      if (!std::isfinite(n.seconds) || !std::isfinite(n.sustain) || n.sustain < 0) std::abort();
      if (i > 0 && n.seconds < notes[i - 1].seconds) std::abort();
    }
    const library::ConvertedChart converted = library::convert(notes, {});
    for (size_t i = 1; i < converted.objects.size(); ++i)
      if (converted.objects[i].x < converted.objects[i - 1].x) std::abort();
    if (!converted.objects.empty() && converted.objects.back().kind != "obj_pindah_room") std::abort();
    if (!std::isfinite(converted.perfect_score)) std::abort();
  }
}

}  // namespace lajur::fuzz
