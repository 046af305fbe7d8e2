// The page's address on any bytes: what it asks for becomes only the
// options a page may have, however its values are written; no value turns
// into an option of the runner (record=--headless).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "platform/web/page_options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const lajur::web::QueryArgs q =
      lajur::web::query_to_args(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!q.error.empty()) {
    if (!q.args.empty()) std::abort();
    return 0;
  }
  // As the web front end hands them on.
  std::vector<std::string> args = q.args;
  args.push_back("--data-dir");
  args.push_back(lajur::web::kDataDir);
  const lajur::app::ParseResult r = lajur::app::parse_options(args);
  if (!r.error.empty()) return 0;
  const lajur::app::Options& o = r.options;
  if (o.headless || o.help || o.sync_stats || !o.script.empty() || o.frames != -1 || o.dump_all ||
      !o.dump_frames.empty() || o.data_dir != lajur::web::kDataDir)
    std::abort();
  return 0;
}
