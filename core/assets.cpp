/*
 * Keeps one changeable folder path for the whole program: its first use takes a non-empty
 * LAJUR_ASSETS, or else LAJUR_ASSET_DIR, and set_asset_dir() replaces it.
 */
#include "core/assets.hpp"

#include <cstdlib>

#ifndef LAJUR_ASSET_DIR
#define LAJUR_ASSET_DIR "assets"
#endif

namespace lajur::core {

namespace {
std::string& dir() {
  static std::string d = [] {
    const char* env = std::getenv("LAJUR_ASSETS");
    return std::string(env && *env ? env : LAJUR_ASSET_DIR);
  }();
  return d;
}
}  // namespace

const std::string& asset_dir() { return dir(); }
void set_asset_dir(std::string d) { dir() = std::move(d); }

}  // namespace lajur::core
