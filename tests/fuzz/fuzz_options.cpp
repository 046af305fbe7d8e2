// The command line on any words (the bytes split at NUL and newline): read
// into options, or refused with a message.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0' || c == '\n') args.emplace_back();
    else args.back() += c;
  }
  const lajur::app::ParseResult r = lajur::app::parse_options(args);
  if (!r.error.empty()) return 0;
  const lajur::app::Options& o = r.options;
  if (o.frames < -1 || o.slow_draw_ms < 0 || !std::isfinite(o.slow_draw_ms) || o.data_dir.empty()) std::abort();
  for (const long f : o.dump_frames)
    if (f < 0) std::abort();
  return 0;
}
