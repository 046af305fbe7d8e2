// Prints, as CMake code, the songs that the music build renders, read from
// the song catalogue itself so that no list of songs is kept twice:
//   LAJUR_SONGS          MUSIC CHART_FILE THIRD_STAR for each song, in slot order
//   LAJUR_GENERIC_CHART  the chart file of the slot that has a chart and no music
#include <cstdio>

#include "core/catalogue.hpp"

namespace {

void print(std::string_view text) { std::printf(" %.*s", static_cast<int>(text.size()), text.data()); }

}  // namespace

int main() {
  using namespace lajur::core;
  std::printf("set(LAJUR_SONGS");
  for (const SongSlot& slot : slots()) {
    if (slot.music.empty()) continue;
    print(slot.music);
    print(slot.chart_file);
    std::printf(" %.17g", slot.star_thresholds[2]);
  }
  std::printf(")\nset(LAJUR_GENERIC_CHART");
  print(slot(kChartOnlySlot).chart_file);
  std::printf(")\n");
  return 0;
}
