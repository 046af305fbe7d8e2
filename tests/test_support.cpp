#include "tests/test_support.hpp"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include "core/startup.hpp"

namespace lajur::test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("lajur-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

const RoomSet& rooms_with_test_rooms() {
  static const RoomSet rooms = [] {
    RoomSet r = app::game_data().rooms;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(LAJUR_TEST_DIR) + "/rooms")) {
      std::ifstream in(entry.path());
      std::stringstream ss;
      ss << in.rdbuf();
      std::string error;
      if (!core::add_room_layout(r, ss.str(), &error)) throw std::runtime_error(entry.path().string() + ": " + error);
    }
    return r;
  }();
  return rooms;
}

GameFixture::GameFixture() : game_(dir_.str(), app::game_data().kinds, rooms_with_test_rooms()) {}

}  // namespace lajur::test
