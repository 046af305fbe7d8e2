/*
 * Gives tests throwaway folders, a child process without root, the command line run in-process and
 * a game with extra rooms. Each GameFixture builds its game on its own TempDir and on one room
 * set, loaded at first use and then shared. A failure in the child reaches the caller only as
 * false.
 */
#include "tests/test_support.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include "app/headless_main.hpp"
#include "app/options.hpp"
#include "app/rooms.hpp"

namespace lajur::test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ =
      std::filesystem::temp_directory_path() / ("lajur-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error_code a failed removal is ignored instead of throwing out of the destructor,
  // which would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool in_a_process_without_root(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // Groups and gid go before uid, since a process that has given up root may no longer change
    // them.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

RunResult run_lajur(const std::vector<std::string>& args) {
  const app::ParseResult parsed = app::parse_options(args);
  if (!parsed.error.empty()) return {2, {}, parsed.error};
  std::ostringstream out, err;
  // Braced initialisers run left to right, so the run has filled err before it is copied.
  RunResult r{app::run_headless(parsed.options, out, err), {}, err.str()};
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
  return r;
}

const RoomSet& rooms_with_test_rooms() {
  static const RoomSet rooms = [] {
    RoomSet r = app::game_data().rooms;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(LAJUR_TEST_DIR) + "/rooms")) {
      std::ifstream in(entry.path());
      std::stringstream ss;
      ss << in.rdbuf();
      Parsed<std::vector<RoomDesc>> layout = app::read_room_layout(ss.str());
      if (!layout) throw std::runtime_error(entry.path().string() + ": " + layout.error());
      for (RoomDesc& room : *layout) r.add(std::move(room));
    }
    return r;
  }();
  return rooms;
}

// dir_ is declared before game_, so the folder outlives the game.
GameFixture::GameFixture() : game_(dir_.str(), app::game_data().kinds, rooms_with_test_rooms()) {}

}  // namespace lajur::test
