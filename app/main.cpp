// The `lajur` executable: the desktop front end, or the headless one with --headless.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/headless_main.hpp"
#include "app/options.hpp"
#include "core/assets.hpp"

#if LAJUR_HAVE_DESKTOP
#include "app/desktop_main.hpp"
#endif

#ifndef LAJUR_ASSETS_FROM_PROGRAM
#define LAJUR_ASSETS_FROM_PROGRAM "../share/lajur"
#endif

namespace {

// Installed, the assets stand beside the program (share/lajur of its
// prefix), wherever the prefix was put; a program in its build folder has
// none there and keeps the build's.
void find_installed_assets() {
  const char* asked = std::getenv("LAJUR_ASSETS");
  if (asked && *asked) return;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::filesystem::path assets = (program.parent_path() / LAJUR_ASSETS_FROM_PROGRAM).lexically_normal();
  if (std::filesystem::exists(assets / "art" / "sprites.ini", error)) lajur::core::set_asset_dir(assets.string());
}

}  // namespace

int main(int argc, char** argv) {
  find_installed_assets();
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
