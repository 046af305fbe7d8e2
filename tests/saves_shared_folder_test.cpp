// Two copies of the game sharing one data folder (two windows): each saves
// the same file over and over, and both are killed at a moment of chance.
// Whatever the moment, the file is one of the two whole saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ini/ini.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Saves `contents` as setting.ini until it is killed.
pid_t start_saving(const fs::path& folder, const std::string& contents) {
  const pid_t child = ::fork();
  if (child == 0) {
    ini::DiskFileStore store(folder);
    for (;;) store.write_atomic("setting.ini", contents);
  }
  return child;
}

TEST(SharedDataFolder, TwoProcessesKilledWhileSavingTheSameFileLeaveItWhole) {
  test::TempDir dir;
  // Long enough that a write takes a while, so that the other process's writes fall inside it.
  const std::string saves[2] = {"[save1]\nglobal.suara=true\nfill=" + std::string(256 * 1024, 'a') + "\n",
                                "[save1]\nglobal.suara=false\nfill=" + std::string(256 * 1024, 'b') + "\n"};
  const fs::path file = dir.path() / "setting.ini";
  std::mt19937 chance(16);
  constexpr int kTrials = 50;
  int torn = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    fs::remove(file);
    const pid_t a = start_saving(dir.path(), saves[0]), b = start_saving(dir.path(), saves[1]);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    for (int wait = 0; wait < 5000 && !fs::exists(file); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(chance)));
    ::kill(a, SIGKILL);
    ::kill(b, SIGKILL);
    ::waitpid(a, nullptr, 0);
    ::waitpid(b, nullptr, 0);
    const std::string text = read_file(file);
    if (text != saves[0] && text != saves[1]) ++torn;
  }
  EXPECT_EQ(torn, 0) << "of " << kTrials << " trials";
  // What the killed writes left behind is cleared by the next save, their processes being gone.
  ini::DiskFileStore store(dir.path());
  ASSERT_TRUE(store.write_atomic("setting.ini", saves[0]));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace lajur
