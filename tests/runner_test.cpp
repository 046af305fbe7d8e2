// The headless runner's command line, scripts and dump format.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_main.hpp"
#include "app/options.hpp"
#include "song/song_room.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

using test::run_lajur;
using test::RunResult;

// Frames 0 to 5 belong to the start-up room and 6 to 9 to the menu. The frame number runs on while
// the room's own count begins again: frame 6 is room frame 0 and frame 9 is room frame 3.
TEST(Runner, TenFramesDumpTheStartUpThenTheMenu) {
  test::TempDir dir;
  const RunResult r = run_lajur({"--headless", "--frames", "10", "--dump", "all", "--data-dir", dir.str()});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 10u);
  for (int f = 0; f < 10; ++f) {
    const std::string& line = r.lines[static_cast<size_t>(f)];
    // Searching backwards from position 0 can match only at the start of the line, so this asks
    // whether the line begins with that text.
    EXPECT_EQ(line.rfind("{\"frame\":" + std::to_string(f) + ",", 0), 0u) << line;
    const std::string room = f <= 5 ? "running_variabel" : "menu";
    EXPECT_NE(line.find("\"room\":\"" + room + "\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"room_frame\":" + std::to_string(f <= 5 ? f : f - 6) + ","), std::string::npos) << line;
  }
  // The start-up object is dumped with the engine's fields; every global has its value.
  EXPECT_NE(r.lines[0].find("\"object\":\"alarm_pengenalan\""), std::string::npos);
  EXPECT_NE(r.lines[0].find("\"global.lagupancasila\":1"), std::string::npos);
  EXPECT_NE(r.lines[0].find("\"global.scorequellaro\":0"), std::string::npos);
  EXPECT_EQ(r.lines[0].find("global.banner_id"), std::string::npos);  // no value yet
}

TEST(Runner, DumpsOnlyTheListedFrames) {
  test::TempDir dir;
  // Frame 99 lies past the eight frames that are run and is passed over without an error, so four
  // listed numbers give three lines, the second of them frame 6.
  const RunResult r = run_lajur({"--headless", "--frames", "8", "--dump", "0,6,7,99", "--data-dir", dir.str()});
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[1].rfind("{\"frame\":6,", 0), 0u);
}

TEST(Runner, RoomFlagStartsThereWithStartValues) {
  test::TempDir dir;
  // The start-up room is skipped, so the very first frame is already the menu's frame 0, and the
  // globals must have their start values all the same.
  const RunResult r =
      run_lajur({"--headless", "--frames", "1", "--dump", "0", "--room", "menu", "--data-dir", dir.str()});
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_NE(r.lines[0].find("\"room\":\"menu\",\"room_frame\":0"), std::string::npos);
  EXPECT_NE(r.lines[0].find("\"global.jalan\":0"), std::string::npos);
}

TEST(Runner, BadArgumentsExitWithTwo) {
  // The same exit code covers arguments that cannot be parsed and well-formed ones that name a
  // room or script that does not exist. The last argument of each row is the one at fault, which
  // is why it labels a failure.
  const std::vector<std::vector<std::string>> bad = {
      {"--headless", "--frames"},
      {"--headless", "--frames", "ten"},
      {"--headless", "--frames", "-1"},
      {"--headless", "--dump", "x,1"},
      {"--headless", "--wat"},
      {"--headless", "--room", "nope"},
      {"--headless", "--script", "/nonexistent/script"},
  };
  for (const auto& args : bad) {
    const RunResult r = run_lajur(args);
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_FALSE(r.err.empty()) << args.back();
    EXPECT_TRUE(r.lines.empty());
  }
}

TEST(Runner, BadScriptLinesNameTheFileAndLine) {
  test::TempDir dir;
  struct Case {
    std::string script, message;
  };
  const std::vector<Case> cases = {
      {"0 press A\n# fine\n3 press F13\n", ":3: unknown key 'F13'"},
      {"2 press VIRTUAL0\n", ":1: unknown key 'VIRTUAL0'"},
      {"x press A\n", ":1: frame must be a whole number"},
      {"1 jump\n", ":1: unknown action 'jump'"},
      {"\n\n2 touch-down 0 10\n", ":3: touch-down takes 3 arguments, got 2"},
      {"4 network maybe\n", ":1: expected on or off"},
      {"5 answer yes\n", ":1: expected ok or cancel"},
      // Ids past the input's ints would wrap onto another finger (4294967296 onto 0).
      {"0 touch-down 1 10 10\n1 touch-down 4294967296 10 10\n", ":2: touch id must be a whole number from 0 to"},
      {"1 touch-up 2147483648\n", ":1: touch id must be a whole number from 0 to 2147483647"},
      {"1 touch-move -1 5 5\n", ":1: touch id must be"},
      {"1 touch-down 0 nan 10\n", ":1: touch position must be two finite numbers"},
      {"1 touch-down 0 10 inf\n", ":1: touch position must be two finite numbers"},
      {"1 touch-move 0 -infinity 10\n", ":1: touch position must be two finite numbers"},
      {"1 wheel down\n", ":1: wheel takes its steps as a number"},
      {"1 press PAD24\n", ":1: unknown key 'PAD24'"},
      {"6 press A @1\n", ":1: a time within the frame is @E with 0 <= E < 1"},
      {"6 press A @-0.5\n", ":1: a time within the frame is @E with 0 <= E < 1"},
      {"6 touch-up 0 @soon\n", ":1: a time within the frame is @E"},
      {"7 suspend @0.5\n", ":1: only key and touch actions take a time within the frame"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.str() + "/script.txt";
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before the runner opens it.
    std::ofstream(path) << c.script;
    const RunResult r = run_lajur({"--headless", "--frames", "3", "--script", path, "--data-dir", dir.str()});
    EXPECT_EQ(r.code, 2) << c.script;
    // Each message begins with a colon, so the joined text reads as path, line number, reason.
    EXPECT_NE(r.err.find(path + c.message), std::string::npos) << r.err;
  }
}

TEST(Runner, ScriptActionsAreSeenByTheirFrame) {
  test::TempDir dir;
  const std::string path = dir.str() + "/script.txt";
  // The line for frame 2 stands before those for frame 1 and has a comment behind it, and the
  // touch goes down and up within a single frame. The runner must accept all of this.
  std::ofstream(path) << "2 network off   # comment\n1 touch-down 0 320 480\n1 touch-up 0\n";
  const RunResult r =
      run_lajur({"--headless", "--frames", "3", "--dump", "all", "--script", path, "--data-dir", dir.str()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.lines.size(), 3u);
}

// The song list by the wheel and the keys alone, as a script gives them:
// the wheel scrolls it to its last row, a controller's D-pad comes back up,
// and Enter starts the song in focus.
TEST(Runner, TheWheelControllerButtonsAndEnterDriveTheList) {
  test::TempDir dir;
  const std::string path = dir.str() + "/script.txt";
  // The two dumped frames frame the steps: frame 2 shows the view scrolled to y 240 by the wheel
  // turn of frame 1, and frame 6 shows the song room that Enter on frame 5 led to. The D-pad
  // button is pressed and released in between.
  std::ofstream(path) << "1 wheel 8\n3 press PAD_UP\n4 release PAD_UP\n5 press ENTER\n";
  const RunResult r = run_lajur({"--headless", "--frames", "7", "--dump", "2,6", "--room", "list_lagu", "--script",
                                 path, "--data-dir", dir.str()});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_NE(r.lines[0].find("\"view\":{\"x\":0,\"y\":240,"), std::string::npos) << r.lines[0].substr(0, 120);
  EXPECT_NE(r.lines[1].find("\"room\":\"room_garuda\""), std::string::npos) << r.lines[1].substr(0, 120);
}

TEST(Runner, TheFrameRateReadOutStandsInSongRoomsOnlyWhenAskedFor) {
  test::TempDir dir;
  // The same command runs without and with the flag. Comparing each search result with `asked`
  // demands that the object is absent in the first run and present in the second.
  for (const bool asked : {false, true}) {
    std::vector<std::string> args = {"--headless", "--frames",    "1",          "--dump", "0",
                                     "--room",     "room_garuda", "--data-dir", dir.str()};
    if (asked) args.push_back("--debug-fps");
    const RunResult r = run_lajur(args);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].find("\"object\":\"check_fps\"") != std::string::npos, asked);
    // Its read-out: the virtual clock's 60 frames a second at (300, 375).
    EXPECT_EQ(r.lines[0].find("{\"text\":\"60\",\"x\":300,\"y\":375") != std::string::npos, asked);
  }
}

}  // namespace
}  // namespace lajur
