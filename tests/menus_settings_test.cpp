// The settings screen: the two switches with their four-frame wait, the
// fret-distance steps and "jarak.ini", reading the saved settings, the
// screen's texts, the 3D mode and the ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

using test::MenuGame;
using test::MenuTest;

// Plays the settings screen through the fixture's game `m`: a test enters the room, taps by sprite
// name, runs frames, then compares three views of the result, namely the globals in memory, the
// saved ini text and what was drawn. The switches share one table, so a loop runs the same steps
// for both, and a pointer to member picks the global that belongs to the row. Changes wait four
// frames after the release, so the checks depend on exact frame counts.
struct SwitchNames {
  const char* name;
  const char* off_box;
  const char* on_box;
  const char* off_label;
  const char* on_label;
  double label_x, label_y;
  const char* file;
  const char* key;
  double core::Globals::*setting;
};

// Fields are filled by position, so their order must follow the struct. The label place is what
// lets label_of() tell one switch from the other. The second row stores the global `getar` under
// the key "global.vibrate", so key and member are listed separately.
const SwitchNames kSwitches[] = {
    {"music drop", "kotak", "kotak_betul", "off_kotak", "on_kotak", 216, 265, "setting.ini", "global.suara",
     &core::Globals::suara},
    {"vibration", "vibrate_off", "vibrate_on", "off_vibrate", "on_vibrate", 130, 672, "vibrate.ini", "global.vibrate",
     &core::Globals::getar},
};

// Listed in the order of Globals::ccm, with "global.ccm1" for ccm[0], so that jarak() and steps()
// line up entry by entry.
const char* const kStepKeys[] = {"global.ccm1", "global.ccm2", "global.ccm3", "global.ccm4", "global.ccm5"};

class MenusSettings : public MenuTest {
 protected:
  void enter() {
    m.start("room_setting");
    m.frame();
  }
  // The red label drawn at the switch's place, or "" when none.
  std::string label_of(const SwitchNames& s) {
    // Coordinates are compared exactly, which works because the table holds whole numbers. The
    // colour check keeps out any other text drawn at the same place.
    for (const test::DrawnText& t : m.texts())
      if (t.x == s.label_x && t.y == s.label_y && t.colour == 0xFF0000) return t.text;
    return "";
  }
  // Reads the raw saved texts. A key that was not written comes back as "missing", which keeps it
  // apart from a stored "false".
  std::vector<std::string> jarak() {
    std::vector<std::string> out;
    for (const char* key : kStepKeys) out.push_back(m.saved("jarak.ini", "save1", key).value_or("missing"));
    return out;
  }
  std::vector<double> steps() { return {m.g().ccm.begin(), m.g().ccm.end()}; }
};

// [SECTION] Switches

TEST_F(MenusSettings, ASwitchTurnsOnFourFramesAfterTheTapAndStoresItAtOnce) {
  for (const SwitchNames& s : kSwitches) {
    SCOPED_TRACE(s.name);
    enter();
    EXPECT_EQ(label_of(s), "OFF");
    // The tap is spelled out here instead of using m.tap(), so that the frame of the release is
    // known and the wait can be counted from it.
    const auto [x, y] = m.touch_point(s.off_box);
    m.input().touch_down(1, x, y);
    m.frame();
    m.input().touch_up(1);
    m.frame();  // the tap, released in this frame
    // Three frames after the release neither the global nor the file may have changed; the next
    // frame is the fourth.
    m.frames(3);
    EXPECT_EQ(m.g().*s.setting, 0);
    EXPECT_FALSE(m.has_file(s.file));
    // Clearing here means the list holds only what the one following frame writes, so comparing it
    // with a single name also proves there was a single write.
    m.records.clear();
    m.frame();  // four frames after the release
    EXPECT_EQ(m.g().*s.setting, 1);
    EXPECT_EQ(m.records.files, std::vector<std::string>{s.file});
    EXPECT_EQ(m.saved(s.file, "save1", s.key), "true");
    EXPECT_EQ(m.count(s.on_box), 1);
    EXPECT_EQ(m.count(s.off_box), 0);
    EXPECT_EQ(label_of(s), "ON");
  }
}

TEST_F(MenusSettings, ASwitchTurnsOffAgainAndStoresFalse) {
  for (const SwitchNames& s : kSwitches) {
    SCOPED_TRACE(s.name);
    enter();
    m.tap(s.off_box);
    m.frames(4);
    // Stops the test if the switch did not turn on, because the next tap needs the "on" box to be
    // there.
    ASSERT_EQ(m.count(s.on_box), 1);
    m.tap(s.on_box);
    m.frames(4);
    EXPECT_EQ(m.g().*s.setting, 0);
    EXPECT_EQ(m.saved(s.file, "save1", s.key), "false");
    EXPECT_EQ(m.count(s.off_box), 1);
    // These counts look at the label objects, while label_of() below looks at the text that was
    // drawn.
    EXPECT_EQ(m.count(s.off_label), 1);
    EXPECT_EQ(m.count(s.on_label), 0);
    EXPECT_EQ(label_of(s), "OFF");
  }
}

TEST_F(MenusSettings, TwoTapsWithinFourFramesToggleOnce) {
  for (const SwitchNames& s : kSwitches) {
    SCOPED_TRACE(s.name);
    enter();
    m.records.clear();
    m.tap(s.off_box);
    m.tap(s.off_box);  // released two frames after the first
    // Twelve frames outlast the wait of both taps. If each tap toggled by itself, the setting
    // would be back at 0 by now.
    m.frames(12);
    EXPECT_EQ(m.g().*s.setting, 1);
    EXPECT_EQ(m.count(s.on_box), 1);
    // The value alone could not tell one toggle from three; a single write of the file can.
    EXPECT_EQ(std::count(m.records.files.begin(), m.records.files.end(), s.file), 1);
    // And once more from ON: the second tap restarts the wait, it does not toggle back.
    m.records.clear();
    m.tap(s.on_box);
    m.tap(s.on_box);
    m.frames(12);
    EXPECT_EQ(m.g().*s.setting, 0);
    EXPECT_EQ(std::count(m.records.files.begin(), m.records.files.end(), s.file), 1);
  }
}

TEST_F(MenusSettings, ASettingAlreadyOnShowsOnFromTheFirstFrame) {
  for (const SwitchNames& s : kSwitches) {
    SCOPED_TRACE(s.name);
    // Both files must exist before enter(), so this loop is separate from the checks and the room
    // is entered once for both switches.
    m.write_file(s.file, std::string("[save1]\n") + s.key + "=true\n");
  }
  enter();
  for (const SwitchNames& s : kSwitches) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(m.g().*s.setting, 1);
    EXPECT_EQ(m.count(s.on_box), 1);
    EXPECT_EQ(label_of(s), "ON");
  }
  // Showing a saved setting must not write it back.
  EXPECT_TRUE(m.records.files.empty());
}

// [SECTION] Fret distance

TEST_F(MenusSettings, ChoosingAStepWritesExactlyOneTrueAndChoosingItAgainClearsAll) {
  enter();
  m.tap("cm1");
  m.frames(4);
  EXPECT_EQ(steps(), (std::vector<double>{1, 0, 0, 0, 0}));
  m.tap("cm3");
  m.frames(4);
  // Choosing the third step also clears the first: at most one step is on after a tap.
  EXPECT_EQ(steps(), (std::vector<double>{0, 0, 1, 0, 0}));
  // All five keys are written, the unchosen ones as "false".
  EXPECT_EQ(jarak(), (std::vector<std::string>{"false", "false", "true", "false", "false"}));
  // The chosen step shows sprite22 and the others sprite21, so the two counts add up to five: 1
  // and 4 here, 0 and 5 once the step is cleared.
  EXPECT_EQ(m.count_picture("sprite22"), 1);
  EXPECT_EQ(m.count_picture("sprite21"), 4);
  m.tap("cm3");
  m.frames(4);
  EXPECT_EQ(steps(), (std::vector<double>{0, 0, 0, 0, 0}));
  EXPECT_EQ(jarak(), (std::vector<std::string>(5, "false")));
  EXPECT_EQ(m.count_picture("sprite22"), 0);
  EXPECT_EQ(m.count_picture("sprite21"), 5);
}

TEST_F(MenusSettings, AStepTakesEffectFourFramesAfterItsTap) {
  enter();
  m.tap("cm5");
  m.frames(3);
  // ccm[4] is the fifth step, "cm5". After three frames it is still 0 and no file exists, the same
  // wait as for the switches.
  EXPECT_EQ(m.g().ccm[4], 0);
  EXPECT_FALSE(m.has_file("jarak.ini"));
  m.frame();
  EXPECT_EQ(m.g().ccm[4], 1);
  EXPECT_EQ(m.count_picture("sprite22"), 1);
}

TEST(MenusSettingsReading, TheSavedSettingsAreReadOnEnteringTheMenu) {
  struct Case {
    const char* name;
    const char* jarak;
    std::vector<double> steps;
  };
  // Reading does not enforce a single choice: two keys set to true give two steps, since only
  // tapping clears the others. A text such as "yes" counts as off.
  const Case cases[] = {
      {"one step", "[save1]\nglobal.ccm4=true\n", {0, 0, 0, 1, 0}},
      {"written by hand with two", "[save1]\nglobal.ccm1=true\nglobal.ccm2=true\n", {1, 1, 0, 0, 0}},
      {"neither true nor false", "[save1]\nglobal.ccm2=yes\n", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // Each case gets its own folder and game, so a file from one case cannot reach the next. The
    // files are written before m.start() so that they are there to be read.
    MenuGame m(dir);
    m.write_file("jarak.ini", c.jarak);
    m.write_file("setting.ini", "[save1]\nglobal.suara=true\n");
    m.write_file("vibrate.ini", "[save1]\nglobal.getar=true\n");  // the key read is global.vibrate
    m.start();
    ASSERT_TRUE(m.run_until_room("menu", 10));
    m.frame();
    EXPECT_EQ(std::vector<double>(m.g().ccm.begin(), m.g().ccm.end()), c.steps);
    EXPECT_EQ(m.g().suara, 1);
    EXPECT_EQ(m.g().getar, 0);
  }
}

// [SECTION] Texts, mode and leaving

TEST_F(MenusSettings, TheScreenShowsItsTextsToTheCharacter) {
  // 3D is switched on first, so that finding it off after entering shows that the room did it.
  m.game().draw().set_3d(true);
  enter();
  EXPECT_FALSE(m.game().draw().mode_3d());
  struct Expected {
    const char* text;
    const char* font;
    double x, y, wrap;
  };
  // Wrap is 610 for the two long paragraphs and 0 for the single lines. Spaces and "\r\n" count,
  // as the whole string is compared.
  const Expected expected[] = {
      {"Pengaturan di bawah ini berfungsi sebagai on - off musik. \r\n\r\n\r\n"
       "ON = Jika Anda Gagal Mendapatkan Note,Maka Volume Musik Akan Mengecil.\r\n"
       "OFF = Jika Anda Gagal Mendapatkan Note,Musik Tidak Mengalami Perubahan Apapun.\r\n",
       "font4", 0, 60, 610},
      {"SETTING", "font2", 157, 220, 0},
      {"TAMBAH JARAK", "font2", 72, 460, 0},
      {"AKTIFKAN VIBRATE", "font2", 72, 616, 0},
      {"Pengaturan di bawah ini berfungsi untuk memberi jarak antar tab dengan layar.untuk mempermudah permainan.jika "
       "anda sudah merasa pas dengan jarak default,maka anda tidak perlu melakukan penambahan. ",
       "font4", 0, 336, 610},
      {"1 CM", "font4", 66, 512, 0},
      {"2 CM", "font4", 200, 512, 0},
      {"3 CM", "font4", 328, 512, 0},
      {"4 CM", "font4", 456, 512, 0},
      {"5 CM", "font4", 576, 512, 0},
  };
  const auto texts = m.texts();
  // Only presence is checked, so the order of drawing and further texts, such as the red switch
  // labels, do not matter.
  for (const Expected& e : expected)
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const test::DrawnText& t) {
      return t.text == e.text && t.font == e.font && t.x == e.x && t.y == e.y && t.wrap == e.wrap &&
             t.colour == 0xFFFFFF;
    })) << e.text;
}

TEST_F(MenusSettings, TheBackKeyLeadsToTheMenuAndThePlayButtonToTheList) {
  enter();
  m.press_back();
  EXPECT_EQ(m.room(), "menu");
  // The back key has left the room, so it is entered again for the second way out.
  enter();
  m.tap("object84");
  EXPECT_EQ(m.room(), "list_lagu");
}

}  // namespace
}  // namespace lajur
