// A cached chart file on any bytes: refused, or read into a chart that
// writes back to a file that reads as the same chart.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/auto_chart_cache.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string key = "0123456789abcdef";
  const auto chart = lajur::library::read_auto_chart(key, std::string_view(reinterpret_cast<const char*>(data), size));
  if (!chart) return 0;
  const auto again = lajur::library::read_auto_chart(key, lajur::library::auto_chart_text(key, *chart));
  if (!again) std::abort();
  for (int level = 0; level < lajur::analysis::kLevelCount; ++level) {
    if (again->levels[level].size() != chart->levels[level].size()) std::abort();
    for (size_t i = 0; i < chart->levels[level].size(); ++i)
      if (again->levels[level][i].time != chart->levels[level][i].time ||
          again->levels[level][i].lane != chart->levels[level][i].lane)
        std::abort();
  }
  return 0;
}
