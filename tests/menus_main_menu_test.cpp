// The main menu: its buttons and where they lead, the held song-list button
// and its 20 frames, quitting by tap and by the back key, the notice, the
// share links online and offline, the banner, and the high-score read-out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "core/share_links.hpp"
#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

using test::MenuTest;

// The menu test compares this as one whole string, so the leading hyphens, the \r\n breaks and the
// break after the last sentence all count.
constexpr const char* kNotice =
    "-Hak Cipta Tetap Dipegang Oleh Pemilik Lagu Masing-Masing.\r\n"
    "-Nantikan Terus Update Lagu-Lagu Terbaru Di Playstore.\r\n";
constexpr const char* kOffline = "Anda Tidak Terhubung Dengan Internet!";

// Tests of what a tap or key causes begin with enter(); those that need the start-up records or
// another first room call m.start() themselves.
class MenusMainMenu : public MenuTest {
 protected:
  // The one frame lets the menu do its start-up work, and the clear then drops what that recorded,
  // so later checks see the effects of the test's own input.
  void enter() {
    m.start("menu");
    m.frame();
    m.records.clear();
  }
};

// [SECTION] Start-up and the ways out

TEST_F(MenusMainMenu, TheGameReachesTheMenuFiveFramesAfterItOpens) {
  m.start();
  m.frames(5);
  EXPECT_EQ(m.room(), "running_variabel");
  m.frame();
  EXPECT_EQ(m.room(), "menu");
  // The sixth frame is recorded under the start-up room although it ends in the menu, hence six
  // entries and not five.
  EXPECT_EQ(m.records.rooms, (std::vector<std::string>(6, "running_variabel")));
}

TEST_F(MenusMainMenu, TheSettingsButtonLeadsToTheSettings) {
  enter();
  // No frame is run between the tap and the check, so tap() has to carry the press through to the
  // room change itself.
  m.tap("object96");
  EXPECT_EQ(m.room(), "room_setting");
}

TEST_F(MenusMainMenu, TheAnimatedButtonLeavesTwentyFramesAfterTheHoldEnds) {
  enter();
  Instance* button = m.find("object90");
  ASSERT_NE(button, nullptr);
  // One image step every two frames, round its four images.
  const double before = button->image_index;
  m.frames(2);
  // The fmod wraps the count: from image 3 the next one is 0. The 8 frames that follow are four
  // more steps, a full round, so the same image is expected again.
  EXPECT_EQ(button->image_index, std::fmod(before + 1, 4));
  m.frames(8);
  EXPECT_EQ(button->image_index, std::fmod(before + 1, 4));
  const auto [x, y] = m.touch_point("object90");
  m.input().touch_down(1, x, y);
  m.frame();
  const double held_image = button->image_index;
  // Twice the 20-frame delay, so a timer that ran from the first touch without renewal would
  // already have left the menu. The picture must also stand still for as long as the finger is
  // down.
  m.frames(40);  // still held: the timer is renewed in every frame
  EXPECT_EQ(m.room(), "menu");
  EXPECT_EQ(button->image_index, held_image);
  m.input().touch_up(1);
  m.frames(19);  // the last frame held was the one before the release
  EXPECT_EQ(m.room(), "menu");
  m.frame();
  EXPECT_EQ(m.room(), "list_lagu");
}

TEST_F(MenusMainMenu, MovingTheFingerOffTheAnimatedButtonEndsTheHoldToo) {
  enter();
  const auto [x, y] = m.touch_point("object90");
  m.input().touch_down(1, x, y);
  m.frames(5);
  m.input().touch_move(1, x, 20);  // off the button, still down
  // The touch is never released here, so leaving the box is all that can end the hold. The last
  // renewal was in the fifth frame above, which makes the 20th frame from here the one that
  // changes the room.
  m.frames(19);
  EXPECT_EQ(m.room(), "menu");
  m.frame();
  EXPECT_EQ(m.room(), "list_lagu");
}

TEST_F(MenusMainMenu, TheQuitButtonEndsTheGameByTapAndTheBackKeyDoesTheSame) {
  enter();
  m.keep_dump = true;
  const auto [x, y] = m.touch_point("object88");
  m.input().touch_down(1, x, y);
  m.frame();
  // Pressing alone must not quit; the button acts when the finger lifts.
  EXPECT_FALSE(m.records.quit);
  m.input().touch_up(1);
  m.frame();
  EXPECT_TRUE(m.records.quit);
  EXPECT_NE(m.last_dump.find("\"quit\":true"), std::string::npos);

  // A new start with cleared records, so the quit from the tap cannot satisfy the back-key check.
  enter();
  m.input().key_down(Key::Back);
  m.frame();
  EXPECT_TRUE(m.records.quit);
  EXPECT_NE(m.last_dump.find("\"quit\":true"), std::string::npos);
  EXPECT_EQ(m.room(), "menu");  // nothing else answers the back key here
}

TEST_F(MenusMainMenu, TheStillButtonDoesNothingWhenHeld) {
  enter();
  // The test places this button itself, and touch_point() then finds it by name.
  Instance& still = m.world().create("object89", 140, 300);
  const auto [x, y] = m.touch_point("object89");
  m.input().touch_down(1, x, y);
  // Both waits, held and released, outlast the 20 frames of the animated button, so a delayed room
  // change would be caught too.
  m.frames(30);
  m.input().touch_up(1);
  m.frames(30);
  EXPECT_EQ(m.room(), "menu");
  EXPECT_EQ(still.image_index, 0);
  EXPECT_TRUE(m.records.sounds.empty());
  EXPECT_TRUE(m.records.messages.empty());
}

// [SECTION] Notice and sharing

TEST_F(MenusMainMenu, TheNoticeButtonShowsTheNoticeToTheCharacter) {
  enter();
  m.tap("obj_cd");
  EXPECT_EQ(m.records.messages, std::vector<std::string>{kNotice});
  EXPECT_EQ(m.room(), "menu");
}

TEST(MenusShareLinks, MatchTheirFormToTheCharacterForAnyHosts) {
  // The two forms differ: the first is https and carries the store address plain, while the second
  // is http, writes spaces as + and percent-encodes the store address's scheme but not its later
  // slashes.
  EXPECT_EQ(core::first_share_link("social-one.test", "store.test"),
            "https://social-one.test/sharer.php?u=https://store.test/store/apps/details?id=com.vornakit.senrivo");
  EXPECT_EQ(core::second_share_link("social-two.test", "store.test"),
            "http://social-two.test/intent/tweet?text=Yuk+Coba+Game+Tormalek+Versi+Indonesia+Ini.Search+Di+Play+Store+"
            "Dengan+Kata+Kunci+Ranvolet+Atau+Download+Di&url=http%3A%2F%2Fstore.test/store/apps/"
            "details?id=com.vornakit.senrivo");
}

TEST_F(MenusMainMenu, OnlineTheShareButtonsOpenTheLinksOfTheConfiguredHosts) {
  const std::string store = config::kStoreHost;
  // The links are spelled out here and not built with the core functions, so an error in those
  // cannot hide on both sides of the comparison.
  const std::pair<const char*, std::string> cases[] = {
      {"obj_facebook", "https://" + std::string(config::kFirstSocialHost) + "/sharer.php?u=https://" + store +
                           "/store/apps/details?id=com.vornakit.senrivo"},
      {"obj_twitter", "http://" + std::string(config::kSecondSocialHost) +
                          "/intent/tweet?text=Yuk+Coba+Game+Tormalek+Versi+Indonesia+Ini.Search+Di+Play+Store+Dengan+"
                          "Kata+Kunci+Ranvolet+Atau+Download+Di&url=http%3A%2F%2F" +
                          store + "/store/apps/details?id=com.vornakit.senrivo"},
  };
  for (const auto& [button, link] : cases) {
    SCOPED_TRACE(button);
    enter();
    m.tap(button);
    EXPECT_EQ(m.records.urls, std::vector<std::string>{link});
    EXPECT_TRUE(m.records.messages.empty());
    EXPECT_TRUE(m.records.sounds.empty());
  }
}

TEST_F(MenusMainMenu, OfflineTheShareButtonsWarnEveryTimeAndOpenNothing) {
  enter();
  m.game().device().network = false;
  // The first button comes round again at the end, which shows that a warning already given does
  // not silence the next one. Clearing the records each time makes every tap produce its own
  // message and sound.
  for (const char* button : {"obj_facebook", "obj_twitter", "obj_facebook"}) {
    SCOPED_TRACE(button);
    m.records.clear();
    m.tap(button);
    EXPECT_TRUE(m.records.urls.empty());
    EXPECT_EQ(m.records.messages, std::vector<std::string>{kOffline});
    EXPECT_EQ(m.records.sounds, std::vector<std::string>{"pemberitahuan:play"});
    EXPECT_EQ(m.room(), "menu");
  }
  // The test is made at the tap: back online, the link opens.
  m.game().device().network = true;
  m.records.clear();
  m.tap("obj_twitter");
  EXPECT_EQ(m.records.urls.size(), 1u);
}

// [SECTION] Banner and read-out

TEST_F(MenusMainMenu, TheBannerStartsOnceARunWithTheConfiguredUnit) {
  // enter() would not do here, because its clear would drop the banner calls made in this first
  // frame.
  m.start("menu");
  m.frame();
  // An assertion that stops the test, since the lines below index entries 0 to 2. Their order
  // matters as well: init, then add, then move.
  ASSERT_EQ(m.records.banner.size(), 3u);
  const std::string unit = config::kBannerUnitId;
  EXPECT_EQ(m.records.banner[0].call, "init");
  EXPECT_EQ(m.records.banner[0].text_args, std::vector<std::string>{unit});
  EXPECT_EQ(m.records.banner[1].call, "add");
  EXPECT_EQ(m.records.banner[1].text_args, std::vector<std::string>{unit});
  EXPECT_EQ(m.records.banner[1].number_args, std::vector<double>{1});
  EXPECT_EQ(m.records.banner[2].call, "move");
  EXPECT_EQ(m.records.banner[2].number_args, (std::vector<double>{0, 0}));
  EXPECT_EQ(m.g().banner_id, unit);
  // Back to the menu from the settings: the one banner stays as it is.
  m.tap("object96");
  m.press_back();
  ASSERT_EQ(m.room(), "menu");
  m.frame();
  // The records were not cleared since the start, so 3 is the total for the run and a second init,
  // add or move would raise it.
  EXPECT_EQ(m.records.banner.size(), 3u);
}

TEST_F(MenusMainMenu, TheReadOutShowsTwoHighScoresAndItsBackKeyLeadsToTheMenu) {
  m.start("room_setting");
  m.frame();
  m.g().high_score[8] = 123450;
  // Expected as 7 below, so the half goes up and not to the even 6.
  m.g().high_score[7] = 6.5;  // shown whole
  m.world().create("draw_score", 0, 0);
  m.frame();
  int found = 0;
  for (const test::DrawnText& t : m.texts()) {
    if (t.font != "debug") continue;
    EXPECT_EQ(t.colour, 0xFFFFFFu);
    // Each bracket adds 1 when both the text and its position match: entry 8 at (128, 144) and
    // entry 7 at (544, 208). Swapped scores would therefore count as nothing.
    found += (t.text == "123450" && t.x == 128 && t.y == 144) + (t.text == "7" && t.x == 544 && t.y == 208);
  }
  EXPECT_EQ(found, 2);
  // With every tombol_menu gone, none of them can answer the back key, so the return to the menu
  // has to come from elsewhere, such as the read-out.
  m.world().each(m.world().kind_id("tombol_menu"), [&](Instance& i) { m.world().destroy(i); });
  m.press_back();
  EXPECT_EQ(m.room(), "menu");
}

}  // namespace
}  // namespace lajur
