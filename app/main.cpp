// The `lajur` executable: the desktop game, or the headless runner with --headless.
#include <iostream>
#include <string>
#include <vector>

#include "app/headless_runner.hpp"
#include "app/options.hpp"

#if LAJUR_HAVE_DESKTOP
#include "platform/desktop/desktop_main.hpp"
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
  return lajur::desktop::run(o);
#else
  std::cerr << "lajur: this build has no desktop front end yet; use --headless\n";
  return 1;
#endif
}
