// The focus on the screens: keys, the wheel and a controller move it, its
// ring shows where it stands (and only once keys were used), the song list
// scrolls to keep it in sight, and Enter acts on it as a tap would, on the
// menu, the song list, the settings, the pause overlay and a result room.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/catalogue.hpp"
#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

using test::MenuTest;

constexpr std::uint32_t kRingColour = 0xFFD23F;

// The box that the ring's opaque rectangles cover, if the last frame drew one.
std::optional<Box> ring_of(test::MenuGame& m) {
  std::optional<Box> box;
  const Draw& d = m.game().draw();
  for (const DrawCmd& c : d.commands()) {
    if (c.op != DrawOp::Rect || (static_cast<std::uint32_t>(c.i) & 0xFFFFFF) != kRingColour || c.alpha < 1) continue;
    const Box r{c.a[0], c.a[1], c.a[2], c.a[3]};
    if (!box) box = r;
    box = Box{std::min(box->x1, r.x1), std::min(box->y1, r.y1), std::max(box->x2, r.x2), std::max(box->y2, r.y2)};
  }
  return box;
}

bool ring_around(test::MenuGame& m, std::string_view kind) {
  const std::optional<Box> ring = ring_of(m);
  Instance* inst = m.find(kind);
  if (!ring || !inst) return false;
  const Box b = m.world().bounds(*inst);
  return ring->x1 < b.x1 && ring->y1 < b.y1 && ring->x2 > b.x2 && ring->y2 > b.y2;
}

class MenusFocus : public MenuTest {
 protected:
  void key(Key k) {
    m.input().key_down(k);
    m.frame();
    m.input().key_up(k);
    m.frame();
  }
  void wheel(double steps) {
    m.input().wheel(steps);
    m.frame();
  }
  // The list's rows whose ring lies wholly in the view, below its still header.
  double view_top() { return m.world().view().y; }
};

TEST_F(MenusFocus, TheRingShowsOnlyOnceAKeyMovedItAndHidesAtATouch) {
  m.start("list_lagu");
  m.frames(3);
  EXPECT_FALSE(ring_of(m)) << "a player who only taps never sees it";
  key(Key::Down);
  ASSERT_TRUE(ring_of(m));
  EXPECT_TRUE(ring_around(m, "tombol_seperti_bintang"));
  m.input().touch_down(1, 10, 500);
  m.frame();
  EXPECT_FALSE(ring_of(m));
  m.input().touch_up(1);
  m.frame();
  key(Key::Up);
  EXPECT_TRUE(ring_around(m, "tombol_indonesia_pusaka"));
}

TEST_F(MenusFocus, TheWheelMovesTheFocusARowANotchAndScrollsTheList) {
  m.start("list_lagu");
  m.frames(2);
  wheel(3);
  EXPECT_TRUE(ring_around(m, "tombol_kelmuro"));
  EXPECT_EQ(view_top(), 0) << "row 4 is in sight without scrolling";
  // A trackpad's small steps add up.
  for (int i = 0; i < 10; ++i) wheel(0.5);
  EXPECT_TRUE(ring_around(m, "tombl_buka_dikit"));
  EXPECT_GT(view_top(), 0);
  const Box ring = *ring_of(m);
  EXPECT_LE(ring.y2, view_top() + m.world().view().h) << "the last row is in sight";
  wheel(5);
  EXPECT_TRUE(ring_around(m, "tombl_buka_dikit")) << "the focus stops at the last row";
  wheel(-20);
  EXPECT_TRUE(ring_around(m, "tombol_indonesia_pusaka"));
  EXPECT_EQ(view_top(), 0);
}

TEST_F(MenusFocus, PageDownAndPageUpMoveAScreenAndScrollTheList) {
  m.start("list_lagu");
  m.frames(2);
  key(Key::PageDown);
  EXPECT_FALSE(ring_around(m, "tombol_seperti_bintang")) << "more than one row";
  key(Key::PageDown);
  EXPECT_TRUE(ring_around(m, "tombl_buka_dikit"));
  EXPECT_EQ(view_top(), m.world().room().height - m.world().view().h);
  key(Key::PageUp);
  key(Key::PageUp);
  EXPECT_TRUE(ring_around(m, "tombol_indonesia_pusaka"));
  EXPECT_EQ(view_top(), 0);
}

TEST_F(MenusFocus, EnterStartsTheSongInFocus) {
  m.start("list_lagu");
  m.frames(2);
  key(Key::Down);
  m.records.clear();
  m.input().key_down(Key::Enter);
  m.frame();
  EXPECT_EQ(m.room(), "room_seperti_bintang");
  EXPECT_EQ(m.records.count_sound("button_sound:play"), 1);
}

TEST_F(MenusFocus, EnterOnTheFirstSongShowsItsTipsAsATapDoes) {
  m.start("list_lagu");
  m.frames(2);
  m.input().key_down(Key::Enter);
  m.frame();
  ASSERT_EQ(m.records.messages.size(), 1u);
  EXPECT_NE(m.records.messages[0].find("TIPS"), std::string::npos);
  EXPECT_EQ(m.room(), "room_indonesia_pusaka");
}

TEST_F(MenusFocus, ALockedRowTakesTheFocusAndEnterDoesNothing) {
  m.write_file("drevamo.ini", "[save1]\nbuka_tantangan2=false\n");
  m.start("list_lagu");
  m.frames(2);
  key(Key::Down);
  key(Key::Down);
  EXPECT_TRUE(ring_around(m, "terkunci_drevamo"));
  key(Key::Enter);
  m.frames(3);
  EXPECT_EQ(m.room(), "list_lagu");
}

TEST_F(MenusFocus, TheMenuTheSettingsAndBackByKeysAlone) {
  m.start("menu");
  m.frames(2);
  key(Key::Down);
  EXPECT_TRUE(ring_around(m, "object96"));
  key(Key::Enter);
  ASSERT_TRUE(m.run_until_room("room_setting", 2));
  m.frames(2);
  // The music-drop box comes first; Enter toggles it as a tap does, four frames later.
  key(Key::Enter);
  m.frames(4);
  EXPECT_EQ(m.g().suara, 1);
  EXPECT_EQ(m.saved("setting.ini", "save1", "global.suara"), "true");
  m.press_back();
  EXPECT_EQ(m.room(), "menu");
}

TEST_F(MenusFocus, AControllerMovesTheFocusAndItsAButtonActs) {
  m.start("menu");
  m.frames(2);
  key(Key::PadDown);
  key(Key::PadDown);
  EXPECT_TRUE(ring_around(m, "object88"));
  key(Key::PadUp);
  key(pad_button(0));
  EXPECT_EQ(m.room(), "room_setting");
}

TEST_F(MenusFocus, ThePauseOverlayStartsOnResumeAndEnterActsAsTheKeyRelease) {
  m.start("room_garuda");
  m.frames(330);
  m.press_back();
  ASSERT_EQ(m.g().jalan, 1);
  key(Key::Left);  // from resume to restart
  key(Key::Left);  // to the song list
  key(Key::Right);
  key(Key::Right);  // back on resume
  m.input().key_down(Key::Enter);
  m.frame();
  EXPECT_EQ(m.g().jalan, 0);
  EXPECT_EQ(m.count("control_tombol"), 1);
  EXPECT_EQ(m.count("obj_pause"), 0);
  m.input().key_up(Key::Enter);
  m.frame();
  // Paused again, Left and Enter restart the song.
  m.press_back();
  key(Key::Left);
  m.input().key_down(Key::Enter);
  m.frame();
  EXPECT_EQ(m.room(), "room_garuda");
  m.frame();
  EXPECT_EQ(m.count("control_tombol"), 0) << "the restart enters the room afresh, intro and all";
  EXPECT_EQ(m.count(core::slot(7).intro), 1);
}

TEST_F(MenusFocus, OfflineThePauseOverlaysShareButtonsTakeNoFocus) {
  m.game().device().network = false;
  m.start("room_garuda");
  m.frames(330);
  m.press_back();
  for (int i = 0; i < 6; ++i) key(Key::Down);
  const std::optional<Box> ring = ring_of(m);
  ASSERT_TRUE(ring);
  EXPECT_LT(ring->y2, 300) << "the last button with focus is on the first row";
}

TEST_F(MenusFocus, AResultRoomsExitTakesEnterFromFrame60) {
  m.g().active.fill(0);
  m.g().active[7] = 1;
  m.start("berakhir_garuda");
  m.frames(30);
  key(Key::Enter);
  EXPECT_EQ(m.room(), "berakhir_garuda");
  m.frames(30);
  m.input().key_down(Key::Enter);
  m.frame();
  EXPECT_EQ(m.room(), "list_lagu");
}

}  // namespace
}  // namespace lajur
