// Saved files written by hand, read by the game's readers; the atomic write
// of a high score; a player's own chart; the chart loader's failure rules.
#include "core/saved_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/catalogue.hpp"
#include "play/rig.hpp"
#include "song/chart_loader.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

// Gives each test its own data folder and a game that runs on it. The order of the members
// matters: they are built from top to bottom, so the folder exists before the game gets its path,
// and the game exists before the references into it are taken. They are destroyed in reverse, so
// the folder outlives the game.
class SavedFiles : public ::testing::Test {
 protected:
  test::TempDir dir;
  app::HeadlessGame game{dir.str()};
  World& world = game.world();
  core::Globals& g = game.globals();

  void SetUp() override {
    ASSERT_TRUE(game.start("menu"));
    game.step();
  }
  // Makes the parent folder first, because a file stream does not create one and "charts/test.ini"
  // needs it. The unnamed stream closes at the end of the statement, so the text is in place
  // before the game reads it.
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((dir.path() / name).parent_path());
    std::ofstream(dir.path() / name) << text;
  }
  // A file that does not exist reads as an empty string.
  std::string read(const std::string& name) {
    std::ifstream in(dir.path() / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(SavedFiles, SettingsReadFromBooleanTexts) {
  struct Case {
    std::string file, text;
    double suara, getar;
    std::array<double, 5> ccm;
  };
  // The keys in jarak.ini count from 1 and the array from 0, so global.ccm2 and global.ccm4 set
  // the entries at index 1 and 3.
  const std::vector<Case> cases = {
      {"", "", 0, 0, {0, 0, 0, 0, 0}},
      {"setting.ini", "[save1]\nglobal.suara=true\n", 1, 0, {0, 0, 0, 0, 0}},
      {"setting.ini", "[save1]\nglobal.suara=TRUE\n", 0, 0, {0, 0, 0, 0, 0}},  // neither true nor false: unchanged
      {"vibrate.ini", "[save1]\nglobal.vibrate=true\n", 0, 1, {0, 0, 0, 0, 0}},
      {"vibrate.ini", "[save1]\nglobal.getar=true\n", 0, 0, {0, 0, 0, 0, 0}},  // the key is global.vibrate
      {"jarak.ini", "[save1]\nglobal.ccm2=true\nglobal.ccm4=true\n", 0, 0, {0, 1, 0, 1, 0}},
      {"jarak.ini", "[save1]\nglobal.ccm3=maybe\n", 0, 0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Old files are removed and the start values given again for each row, so nothing set by one
    // row can pass for the result of the next.
    for (const char* f : {"setting.ini", "vibrate.ini", "jarak.ini"}) std::filesystem::remove(dir.path() / f);
    if (!c.file.empty()) write(c.file, c.text);
    g.give_start_values();
    core::read_settings(world);
    EXPECT_EQ(g.suara, c.suara) << c.file << c.text;
    EXPECT_EQ(g.getar, c.getar) << c.file << c.text;
    EXPECT_EQ(g.ccm, c.ccm) << c.file << c.text;
  }
  // "false" switches a setting off that was on; other text leaves it on.
  g.suara = 1;
  write("setting.ini", "[save1]\nglobal.suara=yes\n");
  core::read_settings(world);
  EXPECT_EQ(g.suara, 1);
  write("setting.ini", "[save1]\nglobal.suara=false\n");
  core::read_settings(world);
  EXPECT_EQ(g.suara, 0);
}

TEST_F(SavedFiles, HighScoresAndUnlockFlags) {
  write("pusaka.ini", "[tes]\nscore1=900\n");  // the key read is score7
  write("bintang.ini", "[tes]\nscore1=123456\n");
  write("jalan.ini", "[tes]\nscore1=banyak\n");  // not a number
  write("drevamo.ini", "[save1]\nbuka_tantangan2=false\n");
  write("kelmuro.ini", "[save1]\nbuka_tantangan2=true\n");
  write("fiskadu.ini", "[save1]\nbuka_tantangan2=0\n");
  g.give_start_values();
  // A value other than 0, so that the 0 expected below shows that reading replaces what memory
  // held even when there is no usable number to read.
  g.high_score[2] = 55;
  for (int s = 0; s < core::kPlayableCount; ++s) {
    core::read_high_score(world, s);
    core::read_unlock(world, s);
  }
  EXPECT_EQ(g.high_score[0], 0);
  EXPECT_EQ(g.high_score[1], 123456);
  EXPECT_EQ(g.high_score[2], 0);
  EXPECT_EQ(g.high_score[3], 0);  // no file
  // Only one of these four flags is 0, although two of the files written above hold something
  // other than true: the text "0" does not count as false.
  EXPECT_EQ(g.unlock[2], 0);
  EXPECT_EQ(g.unlock[3], 1);
  EXPECT_EQ(g.unlock[4], 1);
  EXPECT_EQ(g.unlock[5], 1);
}

TEST_F(SavedFiles, ABeatenHighScoreRewritesOnlyItsKey) {
  write("pancasila.ini", "[save1]\nbuka_tantangan2=false\n\n[tes]\nscore1=100\nother=keep\n");
  g.give_start_values();
  // Brings the stored 100 into memory as the score to beat. A score of 100 is then turned down and
  // 101 is the first to be stored.
  core::read_high_score(world, 7);
  g.score[7] = 100;
  EXPECT_FALSE(core::store_high_score(world, 7));  // equal is not greater
  g.score[7] = 101;
  EXPECT_TRUE(core::store_high_score(world, 7));
  const std::string text = read("pancasila.ini");
  EXPECT_NE(text.find("buka_tantangan2=false"), std::string::npos);
  EXPECT_NE(text.find("score1=101"), std::string::npos);
  EXPECT_NE(text.find("other=keep"), std::string::npos);
  // There is no file for this slot yet, so storing has to create it, and under score7, the key
  // that this slot is read from.
  g.score[0] = 5000;
  EXPECT_TRUE(core::store_high_score(world, 0));
  EXPECT_NE(read("pusaka.ini").find("score7=5000"), std::string::npos);
}

TEST_F(SavedFiles, AKillBetweenWriteAndRenameLeavesTheOldFileWhole) {
  write("bukadikit.ini", "[save1]\nbuka_tantangan2=true\n\n[tes]\nscore1=100\n");
  const std::string before = read("bukadikit.ini");
  g.give_start_values();
  core::read_high_score(world, 8);
  g.score[8] = 9999;
  // Makes the write stop after the new text is written but before it takes the old file's name.
  // The old file must then be the same to the last byte, not cut short or half new.
  game.files().fail_before_rename = true;
  core::store_high_score(world, 8);
  EXPECT_EQ(read("bukadikit.ini"), before);
  EXPECT_EQ(g.high_score[8], 9999);  // memory first, as the list shows it
  game.files().fail_before_rename = false;
  // The failed attempt left 9999 in memory, and an equal score is not stored. Putting 100 back
  // makes 9999 a new high score again, so the second attempt really writes.
  g.high_score[8] = 100;
  core::store_high_score(world, 8);
  EXPECT_NE(read("bukadikit.ini").find("score1=9999"), std::string::npos);
}

TEST_F(SavedFiles, AHighScoreThatIsNoFiniteNumberReadsAsZeroAndIsBeaten) {
  // 1e999 is written like an ordinary number but is too large for a double, so it overflows to
  // infinity. Kept as they are, some of these could never be beaten: nothing is greater than
  // infinity, and every greater-than comparison with nan is false.
  for (const char* stored : {"nan", "-nan", "inf", "-inf", "1e999"}) {
    SCOPED_TRACE(stored);
    write("pancasila.ini", "[save1]\nbuka_tantangan2=true\n\n[tes]\nscore1=" + std::string(stored) + "\n");
    g.give_start_values();
    core::read_high_score(world, 7);
    EXPECT_EQ(g.high_score[7], 0);
    g.score[7] = 70;
    EXPECT_TRUE(core::store_high_score(world, 7));
    // Compares the whole file: the bad text is replaced in its place and the unlock flag above it
    // is untouched.
    EXPECT_EQ(read("pancasila.ini"), "[save1]\nbuka_tantangan2=true\n\n[tes]\nscore1=70\n");
  }
}

// Root reads any file, so the high-score file is made unreadable for a child process that is not root.
TEST_F(SavedFiles, AHighScoreFileThatCannotBeReadIsNotReplaced) {
  const std::string old = "[save1]\nbuka_tantangan2=false\n\n[tes]\nscore1=5000\n";
  write("bukadikit.ini", old);
  // Replacing a file by a rename needs write permission on the folder, not on the file. With the
  // folder open to everyone the child would be able to replace the unreadable file, so if the old
  // text survives, it is because the game held back.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::filesystem::permissions(dir.path() / "bukadikit.ini", std::filesystem::perms::none);
  // What the child changes in memory does not reach this process, so its check of the high score
  // comes back as the returned bool.
  const bool ran = test::in_a_process_without_root([&] {
    g.give_start_values();
    core::read_high_score(world, 8);
    g.score[8] = 70;
    core::store_high_score(world, 8);  // above the 0 it read: the write is what is skipped
    return g.high_score[8] == 70;
  });
  EXPECT_TRUE(ran);
  // Lets the owner read the file again, so that the comparison also works when the tests do not
  // run as root.
  std::filesystem::permissions(dir.path() / "bukadikit.ini", std::filesystem::perms::owner_read);
  EXPECT_EQ(read("bukadikit.ini"), old);
}

TEST_F(SavedFiles, FretDistanceFileHoldsAtMostOneTrue) {
  core::write_fret_distance(world, 3);
  const std::string text = read("jarak.ini");
  EXPECT_NE(text.find("global.ccm3=true"), std::string::npos);
  // The first and the last match are at the same position, so the word stands in the file exactly
  // once.
  EXPECT_EQ(text.find("true"), text.rfind("true"));
  core::write_fret_distance(world, 0);
  EXPECT_EQ(read("jarak.ini").find("true"), std::string::npos);
}

// The chart loader on small chart files of the player's own.
TEST_F(SavedFiles, ChartLoaderFailureRules) {
  struct Case {
    std::string chart;
    std::vector<std::string> placed;  // "kind x y"
  };
  // The first row stops at the missing instance_2, and the second places nothing because there is
  // no instance_0. In the third, entries whose name is empty, missing or not one that can be
  // placed are skipped without ending the chart, so obj_yellow at number 5 still arrives, with its
  // missing Y as 0.
  const std::vector<Case> cases = {
      {"[instance_0]\nname=obj_green\nX=500\nY=100\n[instance_1]\nname=obj_red\nX=510\nY=106\n"
       "[instance_3]\nname=obj_blue\nX=520\nY=118\n",
       {"obj_green 500 100", "obj_red 510 106"}},
      {"[instance_1]\nname=obj_green\nX=1\nY=1\n", {}},
      {"[instance_0]\nname=button_sound\n[instance_1]\nname=menu\n[instance_2]\nname=tesyu\n[instance_3]\nname=\n"
       "[instance_4]\nX=5\n[instance_5]\nname=obj_yellow\nX=700\n",
       {"obj_yellow 700 0"}},
      {"", {}},
      {"[instance_0]\nname=obj_pindah_room\nX=900\nY=112\n", {"obj_pindah_room 900 112"}},
  };
  for (const Case& c : cases) {
    write("charts/test.ini", c.chart);
    game.start("menu");
    game.step();
    // The ids noted before the load tell the chart's objects from those the menu already had.
    std::set<std::uint64_t> before;
    world.each_instance([&](const Instance& i) { before.insert(i.id); });
    const int n = song::load_chart(world, song::chart_path(world, "test.ini"));
    std::vector<std::string> placed;
    world.each_instance([&](const Instance& i) {
      if (before.count(i.id)) return;
      placed.push_back(std::string(world.kind_name(i)) + " " + std::to_string(static_cast<int>(i.x)) + " " +
                       std::to_string(static_cast<int>(i.y)));
    });
    EXPECT_EQ(placed, c.placed) << c.chart;
    // The returned count leaves out skipped entries: the third row has six entries and returns 1.
    EXPECT_EQ(n, static_cast<int>(c.placed.size()));
  }
}

TEST(Charts, APlayersOwnChartTakesThePlaceOfOurs) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "charts");
  // One note and, 20 units behind it, the end marker. With a single note to take, the final score
  // of 70 shows that this chart was the one played.
  std::ofstream(dir.path() / "charts/garuda_pancasila.ini")
      << "[instance_0]\nname=obj_yellow\nX=400\nY=112\n[instance_1]\nname=obj_pindah_room\nX=420\nY=112\n";
  app::HeadlessGame g(dir.str());
  ASSERT_TRUE(g.start("room_garuda"));
  g.step();
  int notes = 0;
  g.world().each_instance([&](const Instance& i) { notes += g.world().kind_name(i) == "obj_yellow"; });
  EXPECT_EQ(notes, 1);
  // Awake in the first frame, asleep from the second until the window comes.
  g.step();
  EXPECT_EQ(g.world().count(g.world().kind_id("obj_yellow")), 0);
  EXPECT_EQ(g.world().count(g.world().kind_id("obj_pindah_room")), 1);
  g.set_autoplay(true);
  // The loop ends as soon as the room changes; the limit of 600 frames turns a song that never
  // ends into a failed check instead of a hang.
  for (int f = 0; f < 600 && g.world().room().name == "room_garuda"; ++f) g.step();
  EXPECT_EQ(g.world().room().name, "berakhir_garuda");
  EXPECT_EQ(g.globals().score[7], 70);
}

}  // namespace
}  // namespace lajur
