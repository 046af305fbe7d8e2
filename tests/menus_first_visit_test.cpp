// A player's first visit, end to end, by touches at the buttons' places and
// the back key only: start-up, the menu, the settings (music drop on, 3 CM),
// the song list scrolled to its last row, a play of Buka Dikit Joss with a
// few misses, its result, and the list with the new high score and stars.
// A second run on the same data folder finds everything restored, and a
// worse play leaves the high score and its file as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "play/constants.hpp"
#include "play/lanes.hpp"
#include "tests/chart_maker.hpp"
#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

using test::MenuGame;

constexpr size_t kJoss = 8;
constexpr double kJossLine = 988;
constexpr double kThresholds[] = {120000, 130000, 135000};
// The chart starts this far ahead of the frets, so the first notes come after the intro.
constexpr double kChartStart = 300;

// The player's own chart for the song, in the data folder: single notes
// only, so that the run after the first misses still reaches every combo
// milestone and the score earns stars.
std::vector<test::ChartNote> write_chart(const test::TempDir& dir) {
  const auto notes = test::make_chart({.notes = 300, .start = kChartStart, .chord_share = 0});
  std::ostringstream out;
  int n = 0;
  auto place = [&](std::string_view name, double ahead, int lane) {
    out << "[instance_" << n++ << "]\nname=" << name << "\nX=" << play::kFretX + ahead << "\nY=" << play::kLaneY[lane]
        << "\n";
  };
  double far = 0;
  for (const test::ChartNote& note : notes) {
    const play::LaneNames& lane = play::kLanes[note.lane];
    place(note.is_long ? lane.long_note : lane.tap_note, note.ahead, note.lane);
    for (int s = 1; s <= note.trail; ++s) place(lane.trail, note.ahead + s * play::kTrailSpacing, note.lane);
    far = std::max(far, note.ahead + note.trail * play::kTrailSpacing);
  }
  place("obj_pindah_room", far + 60, play::kYellow);
  std::filesystem::create_directories(dir.path() / "charts");
  std::ofstream(dir.path() / "charts" / "buka_dikit_joss.ini") << out.str();
  return notes;
}

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

int stars_earned(double high) {
  return static_cast<int>(
      std::count_if(std::begin(kThresholds), std::end(kThresholds), [&](double t) { return high > t; }));
}

// [SECTION] Steps of a visit

void reach_menu(MenuGame& m) {
  m.start();
  ASSERT_TRUE(m.run_until_room("menu", 10));
  m.frame();
}

void change_settings(MenuGame& m) {
  m.tap("object96");
  ASSERT_EQ(m.room(), "room_setting");
  m.frame();
  m.tap("kotak");
  m.frames(5);
  m.tap("cm3");
  m.frames(5);
  m.press_back();
  ASSERT_EQ(m.room(), "menu");
  m.frame();
}

void open_song_list(MenuGame& m) {
  const auto [x, y] = m.touch_point("object90");
  m.input().touch_down(1, x, y);
  m.frames(3);
  m.input().touch_up(1);
  ASSERT_TRUE(m.run_until_room("list_lagu", 25));
  m.frame();
}

void scroll_to_last_row(MenuGame& m) {
  m.input().touch_down(1, 320, 900);
  m.frame();
  for (double y = 850; y >= 450; y -= 50) {
    m.input().touch_move(1, 320, y);
    m.frame();
  }
  m.input().touch_up(1);
  m.frame();
  ASSERT_EQ(m.world().view().y, m.world().room().height - m.world().view().h);
}

// Plays the song from the list: the bot stays off until `misses` notes were
// missed, then plays until `bot_notes` were hit (all of them when negative).
void play_from_list(MenuGame& m, int misses, int bot_notes) {
  m.tap("tombl_buka_dikit");
  ASSERT_TRUE(m.run_until_room("room_buka_dikit", 2));
  m.game().set_autoplay(misses == 0);
  for (int f = 0; f < 60 * 120 && m.room() != "berakhir_buka_dikit"; ++f) {
    m.frame();
    if (!m.game().autoplay() && m.g().tinggal >= misses && m.g().dapat == 0) m.game().set_autoplay(true);
    if (bot_notes >= 0 && m.g().dapat >= bot_notes) m.game().set_autoplay(false);
  }
  m.game().set_autoplay(false);
  ASSERT_EQ(m.room(), "berakhir_buka_dikit");
}

double leave_result(MenuGame& m) {
  m.frames(70);  // the exit shows after its timer
  const double score = m.g().score[kJoss];
  m.tap("back_berakhir");
  EXPECT_TRUE(m.run_until_room("list_lagu", 3));
  m.frame();
  return score;
}

void expect_list_shows(MenuGame& m, double high) {
  bool found = false;
  for (const test::DrawnText& t : m.texts())
    found = found || (t.y == kJossLine && t.text == "Score Tertinggi : " + std::to_string(static_cast<long>(high)));
  EXPECT_TRUE(found) << "no high score " << high << " on the last row";
  int stars = 0;
  m.world().each(m.world().kind_id("object270"), [&](Instance& s) { stars += s.y == kJossLine; });
  EXPECT_EQ(stars, stars_earned(high));
}

// [SECTION] The visit

TEST(MenusFirstVisit, FromStartUpToANewHighScoreAndBackOnTheNextRun) {
  test::TempDir dir;
  write_chart(dir);
  double high = 0;
  {
    MenuGame m(dir);
    reach_menu(m);
    change_settings(m);
    EXPECT_EQ(m.g().suara, 1);
    EXPECT_EQ(std::vector<double>(m.g().ccm.begin(), m.g().ccm.end()), (std::vector<double>{0, 0, 1, 0, 0}));
    open_song_list(m);
    scroll_to_last_row(m);
    m.records.clear();
    play_from_list(m, 3, -1);
    EXPECT_GE(m.g().tinggal, 3);
    // Music drop is on: a miss took the song's music down.
    EXPECT_NE(std::find(m.records.sounds.begin(), m.records.sounds.end(), "buka_dikit_joss:gain"),
              m.records.sounds.end());
    const double score = leave_result(m);
    ASSERT_GT(score, kThresholds[0]) << "the play should earn a star";
    high = m.g().high_score[kJoss];
    EXPECT_EQ(high, score);
    EXPECT_EQ(m.g().score[kJoss], 0);  // the list clears the play
    EXPECT_EQ(m.saved("bukadikit.ini", "tes", "score1"), std::to_string(static_cast<long>(score)));
    expect_list_shows(m, high);
  }

  MenuGame m(dir);
  reach_menu(m);
  EXPECT_EQ(m.g().suara, 1);
  EXPECT_EQ(m.g().ccm[2], 1);
  m.tap("object96");
  m.frames(2);
  EXPECT_EQ(m.count("kotak_betul"), 1);
  EXPECT_EQ(m.count_picture("sprite22"), 1);
  m.press_back();
  m.frame();
  open_song_list(m);
  EXPECT_EQ(m.g().high_score[kJoss], high);
  expect_list_shows(m, high);

  const std::string saved_before = file_text(m.file("bukadikit.ini"));
  const auto written_before = std::filesystem::last_write_time(m.file("bukadikit.ini"));
  scroll_to_last_row(m);
  m.records.clear();
  play_from_list(m, 0, 40);
  const double worse = leave_result(m);
  EXPECT_GT(worse, 0);
  EXPECT_LT(worse, high);
  EXPECT_EQ(m.g().high_score[kJoss], high);
  EXPECT_EQ(std::count(m.records.files.begin(), m.records.files.end(), "bukadikit.ini"), 0);
  EXPECT_EQ(file_text(m.file("bukadikit.ini")), saved_before);
  EXPECT_EQ(std::filesystem::last_write_time(m.file("bukadikit.ini")), written_before);
  expect_list_shows(m, high);
}

}  // namespace
}  // namespace lajur
