// Charts that a player put in the data folder's charts/, however made: one
// that names the chart loader, positions that are not numbers, and charts
// past the bounds. None may crash, hang or empty the rest of the chart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game.hpp"
#include "play/chart_placement.hpp"
#include "play/constants.hpp"
#include "play/scoring.hpp"
#include "song/chart_loader.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

constexpr int kGaruda = 7;
constexpr const char* kChart = "charts/garuda_pancasila.ini";

// Three yellow notes the bot takes and the end marker, numbered from `first`.
std::string three_notes_from(int first) {
  std::string text;
  for (int n = 0; n < 4; ++n) {
    text += "[instance_" + std::to_string(first + n) + "]\nname=" + (n < 3 ? "obj_yellow" : "obj_pindah_room") +
            "\nX=" + std::to_string(400 + 40 * n) + "\nY=" + std::to_string(static_cast<int>(play::kLaneY[2])) + "\n";
  }
  return text;
}

class ChartFaults : public ::testing::Test {
 protected:
  test::TempDir dir;

  void put_chart(const std::string& text) {
    std::filesystem::create_directories(dir.path() / "charts");
    std::ofstream(dir.path() / kChart, std::ios::binary) << text;
  }
  int count_all(app::HeadlessGame& g, std::string_view kind) {
    int n = 0;
    g.world().each_instance([&](const Instance& i) { n += g.world().kind_name(i) == kind; });
    return n;
  }
  // Plays the song room with the bot to its result room; the score it got there.
  double autoplay_to_the_result(app::HeadlessGame& g) {
    g.set_autoplay(true);
    for (int f = 0; f < 900 && g.world().room().name == "room_garuda"; ++f) g.step();
    EXPECT_EQ(g.world().room().name, "berakhir_garuda");
    return g.globals().score[kGaruda];
  }
};

TEST_F(ChartFaults, ALoaderPlacedByAChartStandsThereAndLoadsNothing) {
  put_chart("[instance_0]\nname=load_lagu\n" + three_notes_from(1));
  app::HeadlessGame g(dir.str());
  ASSERT_TRUE(g.start("room_garuda"));
  g.step(3);
  EXPECT_EQ(count_all(g, "load_lagu"), 2);  // the room's own and the chart's
  EXPECT_EQ(count_all(g, "obj_yellow"), 3);
  EXPECT_EQ(autoplay_to_the_result(g), 3 * play::kNoteScore);
}

TEST_F(ChartFaults, PositionsThatAreNoFiniteNumberReadAsZeroAndTheRestOfTheChartPlays) {
  for (const char* bad : {"X=nan", "X=-nan", "X=NAN(1)", "Y=nan", "X=inf", "X=-infinity", "Y=INF", "X=1e400"}) {
    SCOPED_TRACE(bad);
    put_chart("[instance_0]\nname=obj_green\n" + std::string(bad) + "\n" + three_notes_from(1));
    app::HeadlessGame g(dir.str());
    ASSERT_TRUE(g.start("room_garuda"));
    g.step();
    bool found = false;
    g.world().each_instance([&](const Instance& i) {
      if (g.world().kind_name(i) != "obj_green") return;
      found = true;
      EXPECT_TRUE(bad[0] == 'X' ? i.x == 0 : i.y == 0) << i.x << " " << i.y;
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(autoplay_to_the_result(g), 3 * play::kNoteScore);
  }
}

// Any object of the game may be named in a chart: each is placed at the
// frets and in the middle of nowhere, the room runs its first frames, every
// object is woken and runs a few more. None may crash, hang or multiply.
TEST_F(ChartFaults, EveryKindOfTheGameCanBePlacedByAChart) {
  const Registry& kinds = app::game_data().kinds;
  for (KindId k = 0; k < kinds.size(); ++k) {
    const std::string name(kinds.kind(k).desc.name);
    SCOPED_TRACE(name);
    put_chart("[instance_0]\nname=" + name + "\nX=64\nY=112\n[instance_1]\nname=" + name + "\nX=-5e5\nY=9e5\n" +
              three_notes_from(2));
    app::HeadlessGame g(dir.str());
    ASSERT_TRUE(g.start("room_garuda"));
    g.step(3);
    g.world().wake_region(-1e300, -1e300, 1e300, 1e300);
    g.step(30);
    EXPECT_LT(g.world().instance_count(), 2000u);
  }
}

// [SECTION] Bounds

std::string notes(size_t count) {
  std::string text;
  text.reserve(count * 48);
  for (size_t n = 0; n < count; ++n)
    text += "[instance_" + std::to_string(n) + "]\nname=obj_green\nX=" + std::to_string(1000 + n) + "\nY=100\n";
  return text;
}

TEST_F(ChartFaults, AChartOfAsManyEntriesAsTheBoundIsPlacedWhole) {
  put_chart(notes(play::kMaxChartEntries));
  app::HeadlessGame g(dir.str());
  ASSERT_TRUE(g.start("menu"));
  EXPECT_EQ(song::load_chart(g.world(), kChart), static_cast<int>(play::kMaxChartEntries));
}

TEST_F(ChartFaults, AChartPastABoundIsNotLoadedAndSaysSo) {
  const std::string padding = "; " + std::string(1000, '-') + "\n";
  std::string too_long = three_notes_from(0);
  while (too_long.size() <= play::kMaxChartFileBytes) too_long += padding;
  struct Case {
    const char* what;
    std::string chart;
    const char* message;
  };
  const Case cases[] = {
      {"one entry too many", notes(play::kMaxChartEntries + 1), "entries"},
      {"a million entries", notes(1'000'000), "MB"},
      {"more bytes than the bound", too_long, "MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_chart(c.chart);
    app::HeadlessGame g(dir.str());
    ASSERT_TRUE(g.start("room_garuda"));
    testing::internal::CaptureStderr();
    g.step(2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_all(g, "obj_green") + count_all(g, "obj_yellow"), 0);
    EXPECT_NE(err.find("charts/garuda_pancasila.ini is not loaded"), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace lajur
