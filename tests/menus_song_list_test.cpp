// The song list: what a first run shows, stars by strict thresholds, locks
// from unlock files, the TIPS message, drag scrolling with its limits, taps
// released after a drag, the back key, and the reset on entering the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/catalogue.hpp"
#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

using test::MenuGame;
using test::MenuTest;

// Checks the song list against one table of rows that ties each label to its place, button, lock
// and song room. Tests write ini files first, then enter the list, run frames and compare drawn
// texts, object counts, the view's position and the recorded sounds and messages. Tests with
// several saved states build a new folder and game per case, while the others use the fixture's
// game. A row's index also serves as the index into the globals' `unlock` and `high_score`, so the
// rows must keep their order.
struct Row {
  const char* label;
  double label_y, line_y;
  const char* button;
  const char* lock;  // "" for songs that are always open
  const char* room;
};

// The list's rows, top to bottom, as the player must see them.
const Row kRows[] = {
    {"Tunivesa-Indonesia Pusaka (Rock)", 115, 150, "tombol_indonesia_pusaka", "", "room_indonesia_pusaka"},
    {"Pelvori-Seperti Bintang", 259, 294, "tombol_seperti_bintang", "", "room_seperti_bintang"},
    {"Drevamo-Di Ujung Jalan", 340, 375, "tombol_drevamo", "terkunci_drevamo", "room_drevamo"},
    {"Kelmuro-Mimpi Indah", 421, 456, "tombol_kelmuro", "terkunci_kelmuro", "room_kelmuro"},
    {"Fiskadu-Ini Cinta", 501, 536, "tombol_ini_cinta", "terkunci_ini_cinta", "room_ini_cinta"},
    {"Brodevik-Bagimu Negeri", 645, 680, "tombol_bagimu_negri", "erkunci_bagimu_negri", "room_bagimu_negri"},
    {"Brodevik-Satu Nusa Satu Bangsa", 726, 761, "tombol_satu_nusa", "terkunci_satunusa", "room_satu_nusa"},
    {"Garuda Pancasila", 807, 842, "tombol_garuda", "terkunci_gaurda", "room_garuda"},
    {"Marsentalo-Buka Dikit Joss", 953, 988, "tombl_buka_dikit", "terkunci_bukadikit", "room_buka_dikit"},
};

// Compared as one string with the recorded message, so the dashes and the "\r\n" between the two
// lines count.
constexpr const char* kTips =
    "-------------------TIPS-------------------\r\n"
    "Untuk Mengatur Efect,Silahkan Masuk Kemenu Setting Yang Berada Pada Menu Awal.";

// True when at least one text matches in all five properties; other texts and the order of drawing
// are ignored.
bool drew(const std::vector<test::DrawnText>& texts, const std::string& text, double x, double y, const char* font,
          std::uint32_t colour) {
  return std::any_of(texts.begin(), texts.end(), [&](const test::DrawnText& t) {
    return t.text == text && t.x == x && t.y == y && t.font == font && t.colour == colour;
  });
}

// Filled stars as (x, y) places.
std::set<std::pair<double, double>> filled_stars(MenuGame& m) {
  // A set makes the order of the objects irrelevant, but it also hides two stars on the same spot.
  // The star test therefore counts the drawn pictures as well.
  std::set<std::pair<double, double>> out;
  m.world().each(m.world().kind_id("object270"), [&](Instance& i) { out.insert({i.x, i.y}); });
  return out;
}

class MenusSongList : public MenuTest {
 protected:
  void enter() {
    m.start("list_lagu");
    m.frame();
  }
  // The room coordinate at the top edge of the view: 0 when the list is not scrolled, 240 at its
  // lower end.
  double view_top() { return m.world().view().y; }
};

// [SECTION] What the list shows

TEST_F(MenusSongList, AFirstRunShowsEverySongOpenWithNoStarsAndScoresOfZero) {
  enter();
  const auto texts = m.texts();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    EXPECT_TRUE(drew(texts, row.label, 72, row.label_y, "font2", 0x000000));
    EXPECT_TRUE(drew(texts, "Score Tertinggi : 0", 72, row.line_y, "font4", 0xFFFFFF));
    // Each lock turned into its button on the first frame.
    EXPECT_EQ(m.count(row.button), 1);
    // Tests the first character: rows with an empty lock name have no lock object to count.
    if (*row.lock) {
      EXPECT_EQ(m.count(row.lock), 0);
    }
  }
  const std::pair<const char*, double> headers[] = {{"Example", 76}, {"POP", 220}, {"Rock", 606}, {"Dangdut", 914}};
  // Only the height of a header is checked, not its x. The lambda copies `text` and `y` by name
  // because C++17 does not let it capture structured bindings directly.
  for (const auto& [text, y] : headers)
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&, text = text, y = y](const test::DrawnText& t) {
      return t.text == text && t.y == y && t.font == "font5" && t.colour == 0xFFFFFF;
    })) << text;
  // 27 is nine rows with three star slots each; the same number of empty star pictures must be
  // drawn.
  EXPECT_EQ(m.count("object272"), 27);
  EXPECT_EQ(m.count("object270"), 0);
  EXPECT_EQ(m.count_picture("star_empty"), 27);
  EXPECT_EQ(m.count_picture("star_full"), 0);
  // Entering the list with nothing saved must not create files.
  EXPECT_TRUE(m.records.files.empty());
}

TEST_F(MenusSongList, EmptyStarSlotsStandOnEveryRowLineAtTheThreeStarPlaces) {
  enter();
  std::set<std::pair<double, double>> slots;
  m.world().each(m.world().kind_id("object272"), [&](Instance& i) { slots.insert({i.x, i.y}); });
  std::set<std::pair<double, double>> expected;
  // Builds the 27 places from the table; the first row gives (350, 150), (400, 150) and (450,
  // 150).
  for (const Row& row : kRows)
    for (double x : {350.0, 400.0, 450.0}) expected.insert({x, row.line_y});
  EXPECT_EQ(slots, expected);
}

// `row` is an index into kRows, and `stars` lists the filled places from left to right, empty when
// no star is earned.
struct StarCase {
  const char* file;
  const char* key;
  int row;
  double high;
  std::vector<double> stars;  // x of each filled star
};

// A star needs a high score strictly above its threshold.
TEST(MenusSongListStars, FillByStrictThresholdsFromTheSavedHighScore) {
  // Pairs of cases sit on both sides of a limit: for "pusaka.ini" 1000 gives no star and 1001
  // gives one, 20000 gives two and 20001 three. Limits differ between songs, as 20001 fills all
  // three stars there while 120000 fills none in "bukadikit.ini". The key differs too: score7 for
  // the first row, score1 for the others here.
  const StarCase cases[] = {
      {"pusaka.ini", "score7", 0, 1000, {}},
      {"pusaka.ini", "score7", 0, 1001, {350}},
      {"pusaka.ini", "score7", 0, 20000, {350, 400}},
      {"pusaka.ini", "score7", 0, 20001, {350, 400, 450}},
      {"bintang.ini", "score1", 1, 100000, {350}},
      {"jalan.ini", "score1", 2, 140001, {350, 400, 450}},
      {"savesatunusa.ini", "score1", 6, 70001, {350, 400}},
      {"bukadikit.ini", "score1", 8, 120000, {}},
      {"bukadikit.ini", "score1", 8, 135000, {350, 400}},
      {"bukadikit.ini", "score1", 8, 135001, {350, 400, 450}},
  };
  for (const StarCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.high));
    test::TempDir dir;
    MenuGame m(dir);
    // The cast to long keeps the file and the expected text free of decimals; std::to_string on
    // the double would give "1000.000000".
    m.write_file(c.file, "[tes]\n" + std::string(c.key) + "=" + std::to_string(static_cast<long>(c.high)) + "\n");
    m.start("list_lagu");
    m.frame();
    std::set<std::pair<double, double>> expected;
    for (double x : c.stars) expected.insert({x, kRows[c.row].line_y});
    EXPECT_EQ(filled_stars(m), expected);
    EXPECT_EQ(m.count_picture("star_full"), static_cast<int>(c.stars.size()));
    const std::string shown = "Score Tertinggi : " + std::to_string(static_cast<long>(c.high));
    EXPECT_TRUE(drew(m.texts(), shown, 72, kRows[c.row].line_y, "font4", 0xFFFFFF));
  }
}

TEST_F(MenusSongList, AHighScoreEditedByHandIsShownWholeAndStillEarnsItsStar) {
  // 1000.6 is drawn rounded as 1001, and it lies above the first limit of 1000, so one star is due
  // at (350, 150).
  m.write_file("pusaka.ini", "[tes]\nscore7=1000.6\n");
  enter();
  EXPECT_TRUE(drew(m.texts(), "Score Tertinggi : 1001", 72, 150, "font4", 0xFFFFFF));
  EXPECT_EQ(filled_stars(m), (std::set<std::pair<double, double>>{{350, 150}}));
}

// [SECTION] Locks

TEST(MenusSongListLocks, AnUnlockFileHoldingFalseKeepsTheLockAndOtherTextsLeaveTheSongOpen) {
  // Only the exact lower-case text "false" keeps the song locked; "0" and "FALSE" open it just as
  // "true" does.
  const std::pair<const char*, bool> cases[] = {{"false", true}, {"true", false}, {"0", false}, {"FALSE", false}};
  for (const auto& [value, locked] : cases) {
    SCOPED_TRACE(value);
    test::TempDir dir;
    MenuGame m(dir);
    m.write_file("fiskadu.ini", std::string("[save1]\nbuka_tantangan2=") + value + "\n");
    m.start("list_lagu");
    // A lock that opens has become a button by the first frame. The further frames show that a
    // lock which should stay does stay.
    m.frames(3);
    EXPECT_EQ(m.count("terkunci_ini_cinta"), locked ? 1 : 0);
    EXPECT_EQ(m.count("tombol_ini_cinta"), locked ? 0 : 1);
    // Index 4 is the row of "tombol_ini_cinta" in kRows.
    EXPECT_EQ(m.g().unlock[4], locked ? 0 : 1);
    // The other songs stay open.
    EXPECT_EQ(m.count("tombol_kelmuro"), 1);
  }
}

TEST_F(MenusSongList, TappingALockDoesNothing) {
  m.write_file("bukadikit.ini", "[save1]\nbuka_tantangan2=false\n[tes]\nscore1=5\n");
  enter();
  m.records.clear();
  // With the view at 240 the last row's line, at 988 in the room, appears at 748 on the screen,
  // where it can be tapped.
  m.world().view().y = 240;  // the last row is at the bottom
  m.tap("terkunci_bukadikit");
  m.frames(5);
  EXPECT_EQ(m.room(), "list_lagu");
  // Neither a sound nor a message may come from a lock, and the room stays the same.
  EXPECT_TRUE(m.records.sounds.empty());
  EXPECT_TRUE(m.records.messages.empty());
  EXPECT_EQ(m.g().high_score[8], 5);  // the file's other section is read as usual
}

// [SECTION] Buttons

TEST_F(MenusSongList, EachButtonPlaysTheButtonSoundAndStartsItsSong) {
  // Starts at 1 because the first row can show the TIPS message before its song; the tests further
  // down cover it.
  for (size_t r = 1; r < std::size(kRows); ++r) {
    SCOPED_TRACE(kRows[r].button);
    // The previous tap led to a song room, so the list is started anew for each button.
    m.start("list_lagu");
    m.frame();
    // Bring the row into view first.
    m.world().view().y = kRows[r].line_y > 800 ? 240 : 0;
    m.records.clear();
    m.tap(kRows[r].button);
    EXPECT_EQ(m.room(), kRows[r].room);
    EXPECT_EQ(m.records.sounds, std::vector<std::string>{"button_sound:play"});
    EXPECT_TRUE(m.records.messages.empty());
  }
}

// `answer` is the reply queued for the message. Without a value nothing is queued, and the cases
// named "confirmed" expect the button sound then.
struct TipsCase {
  const char* name;
  const char* saved;  // "pusaka.ini", or nullptr for none
  std::optional<bool> answer;
  bool tips;
  std::vector<std::string> sounds;
};

TEST(MenusSongListTips, IndonesiaPusakaShowsTheTipsUntilItHasAHighScore) {
  // Cancelling only drops the button sound: the song room is expected in every case. A stored 0
  // counts as never scored, and so does a value under score1, because this song's score is read
  // from score7.
  const TipsCase cases[] = {
      {"never scored, confirmed", nullptr, std::nullopt, true, {"pemberitahuan:play", "button_sound:play"}},
      {"never scored, cancelled", nullptr, false, true, {"pemberitahuan:play"}},
      {"stored as 0", "[tes]\nscore7=0\n", std::nullopt, true, {"pemberitahuan:play", "button_sound:play"}},
      {"key of the other files",
       "[tes]\nscore1=900\n",
       std::nullopt,
       true,
       {"pemberitahuan:play", "button_sound:play"}},
      {"scored", "[tes]\nscore7=70\n", std::nullopt, false, {"button_sound:play"}},
  };
  for (const TipsCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    MenuGame m(dir);
    if (c.saved) m.write_file("pusaka.ini", c.saved);
    // The reply is queued before the tap, so it is waiting when the message asks for it.
    if (c.answer) m.game().device().answers.push_back(*c.answer);
    m.start("list_lagu");
    m.frame();
    m.records.clear();
    m.tap("tombol_indonesia_pusaka");
    EXPECT_EQ(m.room(), "room_indonesia_pusaka");
    EXPECT_EQ(m.records.sounds, c.sounds);
    EXPECT_EQ(m.records.messages, c.tips ? std::vector<std::string>{kTips} : std::vector<std::string>{});
  }
}

// No high score is saved between the visits, so the message must come each time; having been shown
// once does not silence it.
TEST_F(MenusSongList, TheTipsComeEveryTimeTheListIsEntered) {
  for (int visit = 0; visit < 3; ++visit) {
    m.start("list_lagu");
    m.frame();
    m.records.clear();
    m.tap("tombol_indonesia_pusaka");
    EXPECT_EQ(m.records.messages, std::vector<std::string>{kTips}) << "visit " << visit;
  }
}

// [SECTION] Scrolling

TEST_F(MenusSongList, DraggingFollowsTheFingerAndStopsAtTheTopAndTheBottom) {
  enter();
  m.input().touch_down(1, 300, 500);
  m.frame();
  EXPECT_EQ(view_top(), 0);  // the frame the finger goes down
  // The finger starts at 500, and each frame scrolls by its move since the frame before, not since
  // the start: 600 to 550 gives 50 although 550 is below the start. Going from 580 to 100 would
  // give 20 + 480 = 500 and stops at 240. The excess is dropped, so moving back from 50 to 150
  // scrolls at once, to 140.
  const std::pair<double, double> moves[] = {
      {600, 0},    // down at the top: stays
      {550, 50},   // up by 50
      {580, 20},   // back down by 30
      {100, 240},  // far up: the bottom limit, room height minus view height
      {50, 240},   // still at the bottom
      {150, 140},  // and back
  };
  for (const auto& [y, top] : moves) {
    m.input().touch_move(1, 300, y);
    m.frame();
    EXPECT_EQ(view_top(), top) << "finger at " << y;
  }
  // `scroll` is 1 during the drag. The release clears it together with `prevy`, so no old finger
  // position is left over for the next drag.
  EXPECT_EQ(m.find("scrool_obj")->scroll, 1);
  m.input().touch_up(1);
  m.frame();
  EXPECT_EQ(m.find("scrool_obj")->scroll, 0);
  EXPECT_EQ(m.find("scrool_obj")->prevy, 0);
  m.frames(10);
  EXPECT_EQ(view_top(), 140);  // no fling
  EXPECT_EQ(m.room(), "list_lagu");
}

TEST_F(MenusSongList, OnlyTheFirstFingerScrolls) {
  enter();
  m.input().touch_down(1, 100, 700);
  m.frame();
  // The second finger moves 300 up without effect, then the first moves 100 up and the view
  // follows to 100.
  m.input().touch_down(2, 500, 700);
  m.frame();
  m.input().touch_move(2, 500, 400);
  m.frame();
  EXPECT_EQ(view_top(), 0);
  m.input().touch_move(1, 100, 600);
  m.frame();
  EXPECT_EQ(view_top(), 100);
}

TEST_F(MenusSongList, ANewDragStartsWhereTheLastOneLeftTheView) {
  enter();
  // Both drags use the same finger positions, so only a view that keeps its place gives 100 and
  // then 200. Both values stay under the limit of 240.
  for (int drag = 1; drag <= 2; ++drag) {
    m.input().touch_down(1, 200, 800);
    m.frame();
    m.input().touch_move(1, 200, 700);
    m.frame();
    m.input().touch_up(1);
    m.frame();
    EXPECT_EQ(view_top(), 100 * drag);
  }
}

// The list moves with the finger, so after 120 up the button is still under it. The song must
// start on the release, not during the drag, which is why the room is checked before the finger is
// lifted.
TEST_F(MenusSongList, ADragReleasedOverAButtonStillStartsItsSong) {
  enter();
  const auto [x, y] = m.touch_point("tombol_seperti_bintang");
  m.input().touch_down(1, x, y);
  m.frame();
  m.input().touch_move(1, x, y - 60);
  m.frame();
  m.input().touch_move(1, x, y - 120);
  m.frame();
  EXPECT_EQ(view_top(), 120);
  EXPECT_EQ(m.room(), "list_lagu");
  m.records.clear();
  m.input().touch_up(1);
  m.frame();
  EXPECT_EQ(m.room(), "room_seperti_bintang");
  EXPECT_EQ(m.records.sounds, std::vector<std::string>{"button_sound:play"});
}

// [SECTION] Leaving and entering

TEST_F(MenusSongList, TheBackKeyLeadsToTheMainMenu) {
  enter();
  m.press_back();
  EXPECT_EQ(m.room(), "menu");
}

TEST_F(MenusSongList, EnteringTheListClearsThePlayAndRestoresEveryMusicGain) {
  m.start("menu");
  m.frame();
  core::Globals& g = m.g();
  // Values other than zero are set while still in the menu, so that the zeros found later must
  // come from entering the list and not from the starting values.
  g.score.fill(700);
  g.combo = 12, g.tinggal = 3, g.dapat = 9;
  // Only playable slots have their music turned down, to 0.1, so a gain of 1 afterwards shows it
  // was restored.
  for (const core::SongSlot& s : core::slots())
    if (s.playable()) m.game().sound().set_gain(s.music, 0.1);
  m.world().goto_room("list_lagu");
  m.frames(2);
  ASSERT_EQ(m.room(), "list_lagu");
  // Goes through every score slot by kSlotCount, not only the nine rows of the list.
  for (int s = 0; s < core::kSlotCount; ++s) EXPECT_EQ(g.score[static_cast<size_t>(s)], 0) << s;
  EXPECT_EQ(g.combo, 0);
  EXPECT_EQ(g.tinggal, 0);
  EXPECT_EQ(g.dapat, 0);
  for (const char* music : {"kelmuro_mimpi_indah", "garuda_pancasila", "seperti_bintang", "diujung_jalan", "ini_cinta",
                            "buka_dikit_joss", "rock_bagimu_negri", "indonesia_pusaka", "satu_nusa"})
    EXPECT_EQ(m.game().sound().gain(music), 1) << music;
}

}  // namespace
}  // namespace lajur
