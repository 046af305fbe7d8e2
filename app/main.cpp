// The `lajur` executable: the desktop front end, or the headless one with --headless.
#include <iostream>
#include <string>
#include <vector>

#include "app/headless_main.hpp"
#include "app/options.hpp"

#if LAJUR_HAVE_DESKTOP
#include "app/desktop_main.hpp"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const lajur::app::ParseResult parsed = lajur::app::parse_options(args);
  if (!parsed.error.empty()) {
    std::cerr << "lajur: " << parsed.error << "\n";
    return 2;
  }
  const lajur::app::Options& o = parsed.options;
  if (o.help) {
    std::cout << lajur::app::usage();
    return 0;
  }
  if (o.headless) return lajur::app::run_headless(o, std::cout, std::cerr);
#if LAJUR_HAVE_DESKTOP
  return lajur::app::run_desktop(o);
#else
  std::cerr << "lajur: this build has no desktop front end yet; use --headless\n";
  return 1;
#endif
}
