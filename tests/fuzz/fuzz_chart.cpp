// Chart files on any bytes, as a player's own chart of a song: the chart
// loader places them when the song room starts, and the room runs its first
// frames, then every placed object is woken and runs a few frames more.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "app/headless_game.hpp"

namespace {

// The data folder of this process, gone when it ends.
struct DataDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("lajur-fuzz-chart-" + std::to_string(::getpid()));
  DataDir() { std::filesystem::create_directories(path / "charts"); }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& data_dir() {
  static const DataDir dir;
  return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  {
    std::ofstream out(data_dir() / "charts" / "garuda_pancasila.ini", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  lajur::app::HeadlessGame game(data_dir().string());
  if (!game.start("room_garuda")) return 0;
  game.step(4);
  constexpr double kAll = std::numeric_limits<double>::max();
  game.world().wake_region(-kAll, -kAll, kAll, kAll);
  game.step(4);
  return 0;
}
