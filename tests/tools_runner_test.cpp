// `lajur --headless --record MUSIC`: the recording room from the command line,
// a take laid and saved by a script, and the mistakes it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/headless_main.hpp"
#include "app/options.hpp"
#include "core/catalogue.hpp"
#include "tests/test_support.hpp"
#include "tools/recording.hpp"

namespace lajur {
namespace {

using test::run_lajur;
using test::RunResult;

// Runs the headless program through run_lajur and judges it by its exit code, its error text and
// its dumped lines, one for each frame asked for. The dumps are searched as plain text, so the
// expected fragments depend on key order and spacing. Each test has its own temporary data folder,
// which keeps a chart saved by one run out of the next.
bool has(const std::string& dump, const std::string& part) { return dump.find(part) != std::string::npos; }

TEST(ToolsRunner, RecordEntersTheRoomWithStartValuesAndAScriptedTakeIsSaved) {
  test::TempDir dir;
  const std::string script = dir.str() + "/take.txt";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the run reads it. D goes down 30 frames after X, and P falls on dumped frame 60.
  std::ofstream(script) << "2 press X\n3 release X\n32 press D\n33 release D\n60 press P\n61 release P\n";
  const RunResult r = run_lajur({"--headless", "--record", "garuda_pancasila", "--frames", "62", "--dump", "0,2,60",
                                 "--script", script, "--data-dir", dir.str()});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_TRUE(has(r.lines[0], "\"room\":\"room_rekam\",\"room_frame\":0")) << r.lines[0];
  EXPECT_TRUE(has(r.lines[0], "\"global.lagupancasila\":1"));
  EXPECT_TRUE(has(r.lines[0], "\"global.bisapancasila\":1"));
  EXPECT_TRUE(has(r.lines[1], "{\"sound\":\"garuda_pancasila\",\"event\":\"play\""));
  const std::string chart = "charts/" + std::string(core::slot(7).chart_file);
  EXPECT_TRUE(has(r.lines[2], "\"files\":[\"" + chart + "\"]")) << r.lines[2];
  EXPECT_TRUE(has(r.lines[2], "\"text\":\"Tersimpan: " + chart + "\""));
  std::ifstream saved(dir.path() / chart);
  const std::string text{std::istreambuf_iterator<char>(saved), {}};
  EXPECT_TRUE(has(text, "name=obj_yellow")) << text;
  EXPECT_TRUE(has(text, "name=obj_pindah_room")) << text;
}

TEST(ToolsRunner, RecordWithoutMusicRecordsBagimuNegeriAndPrototypesComeOnRequest) {
  test::TempDir dir;
  // An option follows --record directly, so no music is named and the default is recorded.
  const RunResult plain =
      run_lajur({"--headless", "--record", "--frames", "1", "--dump", "0", "--data-dir", dir.str()});
  // A failed run may have dumped nothing, so the code is asserted before lines[0] is read.
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_TRUE(has(plain.lines[0], "\"global.bisabagimu\":1"));
  EXPECT_FALSE(has(plain.lines[0], "\"object\":\"tes_kuning\""));
  const RunResult with = run_lajur(
      {"--headless", "--record", "--prototype-frets", "--frames", "1", "--dump", "0", "--data-dir", dir.str()});
  ASSERT_EQ(with.code, 0) << with.err;
  EXPECT_TRUE(has(with.lines[0], "\"object\":\"tes_kuning\""));
}

TEST(ToolsRunner, UnknownMusicOrARoomBesideRecordExitWithTwo) {
  test::TempDir dir;
  const RunResult unknown =
      run_lajur({"--headless", "--record", "lagu_baru", "--frames", "1", "--data-dir", dir.str()});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(has(unknown.err, "unknown music 'lagu_baru'")) << unknown.err;
  EXPECT_TRUE(unknown.lines.empty());
  // No music is named here, so the refusal can come only from the two rooms asked for at once.
  const RunResult both =
      run_lajur({"--headless", "--record", "--room", "menu", "--frames", "1", "--data-dir", dir.str()});
  EXPECT_EQ(both.code, 2);
  EXPECT_TRUE(has(both.err, "--room")) << both.err;
}

}  // namespace
}  // namespace lajur
