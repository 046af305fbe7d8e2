// The controls screen: reached from the settings, a row waits for the next
// key or button and takes it, a clash is said and the wait goes on, Escape
// stops it, the lefty switch and the defaults, every change saved at once,
// and the ways back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/controls.hpp"
#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

using core::Controls;

class MenusControls : public test::MenuTest {
 protected:
  void enter() {
    m.start("room_kontrol");
    m.frames(2);
  }
  void press(Key k) {
    m.input().key_down(k);
    m.frame();
    m.input().key_up(k);
    m.frame();
  }
  const Controls& controls() { return m.g().controls; }
  const std::string& said() { return m.g().controls_editing.message; }
  bool waiting() { return m.g().controls_editing.capturing >= 0; }
};

TEST_F(MenusControls, TheSettingsLeadHereAndBackLeadsToThem) {
  m.start("room_setting");
  m.frames(2);
  m.tap("tombol_kontrol");
  ASSERT_EQ(m.room(), "room_kontrol");
  m.frames(2);
  m.press_back();
  EXPECT_EQ(m.room(), "room_setting");
  m.frames(2);
  m.tap("tombol_kontrol");
  m.frames(2);
  m.tap("tombol_kembali_setting");
  EXPECT_EQ(m.room(), "room_setting");
}

TEST_F(MenusControls, ARowTakesTheNextKeyAndItIsSavedAndPlaysAtOnce) {
  enter();
  m.tap("kontrol_lajur1");
  EXPECT_TRUE(waiting());
  press(key_of('J'));
  EXPECT_FALSE(waiting());
  EXPECT_EQ(controls().keys[0], key_of('J'));
  EXPECT_EQ(said(), "Lajur 1: J");
  EXPECT_EQ(m.saved("kontrol.ini", "kontrol", "lajur1"), "J");
  const auto& aliases = m.input().aliases();
  EXPECT_NE(std::find(aliases.begin(), aliases.end(), KeyAlias{key_of('J'), core::lane_key(0)}), aliases.end());
}

TEST_F(MenusControls, AClashIsSaidAndTheRowWaitsOnUntilEscape) {
  enter();
  m.tap("kontrol_lajur3");
  press(key_of('Q'));
  EXPECT_TRUE(waiting());
  EXPECT_NE(said().find("Q sudah dipakai untuk menghapus not."), std::string::npos) << said();
  press(key_of('A'));
  EXPECT_NE(said().find("A sudah dipakai untuk Lajur 1."), std::string::npos) << said();
  press(Key::Back);
  EXPECT_FALSE(waiting());
  EXPECT_EQ(said(), "Dibatalkan.");
  EXPECT_EQ(m.room(), "room_kontrol") << "Escape stops the wait and stays";
  EXPECT_EQ(controls(), Controls::defaults());
  EXPECT_FALSE(m.has_file("kontrol.ini"));
}

TEST_F(MenusControls, EnterOnARowWaitsWithoutTakingItselfAndAButtonGoesToTheButtons) {
  enter();
  press(Key::Down);
  press(Key::Enter);
  EXPECT_TRUE(waiting()) << "the Enter that began the wait is no key for the row";
  press(Key::Down);
  EXPECT_TRUE(waiting()) << "a refused key leaves the focus where it was";
  press(pad_button(7));
  EXPECT_FALSE(waiting());
  EXPECT_EQ(controls().buttons[1], pad_button(7)) << "row 2 is the red lane's";
  EXPECT_EQ(controls().keys, Controls::defaults().keys);
  EXPECT_EQ(said(), "Lajur 2: Pad RT");
}

TEST_F(MenusControls, TheLeftySwitchAndTheDefaultsAreSavedAtOnce) {
  enter();
  m.tap("tombol_kidal");
  EXPECT_TRUE(controls().lefty);
  EXPECT_EQ(m.saved("kontrol.ini", "kontrol", "kidal"), "true");
  EXPECT_EQ(m.count_picture("box_on"), 1);
  // Flipped, the first row is the orange lane's: its button is the orange fret's.
  m.tap("kontrol_lajur1");
  press(pad_button(5));
  EXPECT_EQ(controls().buttons[4], pad_button(5));
  m.tap("tombol_bawaan");
  EXPECT_EQ(controls(), Controls::defaults());
  EXPECT_EQ(m.saved("kontrol.ini", "kontrol", "kidal"), "false");
  EXPECT_EQ(m.saved("kontrol.ini", "kontrol", "pad_oranye"), "PAD4");
}

}  // namespace
}  // namespace lajur
