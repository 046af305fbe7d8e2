// .chart files on any bytes: read and converted, or refused with a message.
#include <cstdint>
#include <string_view>

#include "library/dot_chart.hpp"
#include "tests/fuzz/library_chart_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  lajur::fuzz::check_and_convert(
      lajur::library::read_dot_chart(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
