// Helpers shared by the tests: temporary data folders and small worlds.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "app/headless_game.hpp"

namespace lajur::test {

// A fresh, empty folder removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Runs `body` in a child process that is not root (a root test drops to
// nobody, since root reads any file whatever its permissions), so files
// can be made unreadable. True when body returned true; what it prints on
// stderr says why not.
bool in_a_process_without_root(const std::function<bool()>& body);

// `lajur --headless ...` run in this process: its exit code, its stdout lines
// (the dumps) and its stderr.
struct RunResult {
  int code;
  std::vector<std::string> lines;
  std::string err;
};
RunResult run_lajur(const std::vector<std::string>& args);

// The game's rooms plus the test rooms under tests/rooms.
const RoomSet& rooms_with_test_rooms();

// A headless game of the real kinds and rooms plus the test rooms, in its own data folder.
class GameFixture {
 public:
  GameFixture();
  app::HeadlessGame& game() { return game_; }

 private:
  TempDir dir_;
  app::HeadlessGame game_;
};

}  // namespace lajur::test
