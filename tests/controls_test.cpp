// The player's controls: the default keys, remapped keys and controller
// buttons each playing their lane, the clashes refused, the lefty flip
// mirroring the keys, the touch keys and the highway, the bot playing under
// any layout, and the saved file.
#include "core/controls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/game.hpp"
#include "core/catalogue.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"
#include "tests/menus_fixture.hpp"
#include "tests/play_fixture.hpp"

namespace lajur {
namespace {

using core::Controls;
using test::PlayFixture;

void use(PlayFixture& p, const Controls& c) {
  p.g().controls = c;
  core::apply_controls(p.world());
}

// Presses a device key for one frame and gives the state each fret was in.
std::array<std::string, play::kLaneCount> frets_after_pressing(PlayFixture& p, Key key) {
  p.press(key);
  p.step();
  std::array<std::string, play::kLaneCount> states;
  for (int lane = 0; lane < play::kLaneCount; ++lane) states[lane] = std::string(p.fret_state(lane));
  p.release(key);
  p.step();
  return states;
}

// The one lane whose fret a key holds, or -1.
int lane_held_by(PlayFixture& p, Key key) {
  const auto states = frets_after_pressing(p, key);
  int held = -1;
  for (int lane = 0; lane < play::kLaneCount; ++lane)
    if (states[lane] == play::kLanes[lane].held_fret) {
      if (held >= 0) return -2;
      held = lane;
    }
  return held;
}

TEST(Controls, TheDefaultKeysAndButtonsPlayGreenToOrange) {
  PlayFixture p;
  const char keys[] = "ASDFG";
  // A, B, Y, X and the left shoulder, as a guitar's frets come on a game controller.
  const int buttons[] = {0, 1, 3, 2, 4};
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    EXPECT_EQ(lane_held_by(p, key_of(keys[lane])), lane) << keys[lane];
    EXPECT_EQ(lane_held_by(p, pad_button(buttons[lane])), lane) << "pad " << buttons[lane];
  }
  EXPECT_EQ(Controls::defaults().keys[core::kBackAction], Key::Back);
}

TEST(Controls, ARemappedKeyAndAControllerButtonPlayTheirLane) {
  PlayFixture p;
  Controls c = Controls::defaults();
  ASSERT_EQ(core::bind(c, 0, key_of('J')), "");
  ASSERT_EQ(core::bind(c, 2, pad_button(7)), "");
  use(p, c);
  EXPECT_EQ(lane_held_by(p, key_of('J')), play::kGreen);
  EXPECT_EQ(lane_held_by(p, key_of('A')), -1) << "A plays nothing once green has J";
  EXPECT_EQ(lane_held_by(p, pad_button(7)), play::kYellow);
  EXPECT_EQ(lane_held_by(p, pad_button(3)), -1);
  EXPECT_EQ(lane_held_by(p, key_of('D')), play::kYellow) << "the keyboard key stays";
}

TEST(Controls, TheBackKeyCanBeRemappedAndEscapeStaysBack) {
  PlayFixture p;
  Controls c = Controls::defaults();
  ASSERT_EQ(core::bind(c, core::kBackAction, Key::Backspace), "");
  use(p, c);
  for (Key k : {Key::Backspace, Key::Back, pad_button(8)}) {
    p.press(k);
    p.step();
    EXPECT_TRUE(p.game().input().down(Key::Back)) << key_name(k);
    p.release(k);
    p.step();
  }
}

struct Clash {
  int action;
  Key key;
  const char* why;  // a part of the message; empty when the key is allowed
};

TEST(Controls, AssignmentsThatClashAreRefusedWithAMessage) {
  const Clash cases[] = {
      {0, key_of('S'), "S sudah dipakai untuk Lajur 2."},
      {core::kBackAction, key_of('G'), "untuk Lajur 5"},
      {1, key_of('Q'), "untuk menghapus not"},
      {4, key_of('R'), "untuk menghapus not"},
      {2, key_of('Z'), "di layar jeda"},
      {2, key_of('Y'), "di layar jeda"},
      {3, key_of('T'), "untuk menghapus not"},
      {0, key_of('B'), "di ruang rekam"},
      {0, key_of('M'), "di ruang rekam"},
      {0, key_of('P'), "di ruang rekam"},
      {0, Key::Space, "Spasi sudah dipakai di ruang rekam"},
      {0, Key::Ctrl, "Ctrl sudah dipakai"},
      {0, Key::Up, "untuk bergerak di menu"},
      {0, Key::PageDown, "untuk bergerak di menu"},
      {core::kBackAction, Key::Enter, "untuk memilih di menu"},
      {0, Key::Back, "Esc selalu menjadi tombol kembali."},
      {0, pad_button(1), "Pad B sudah dipakai untuk Lajur 2."},
      {0, Key::PadDown, "untuk bergerak di menu"},
      {core::kBackAction, pad_button(0), "Pad A sudah dipakai untuk Lajur 1."},
      {core::kBackAction, pad_button(9), "Pad Start sudah dipakai untuk memilih di menu."},
      // Allowed: keys nothing else uses, a lane's own key again, and Start for a lane.
      {0, key_of('J'), ""},
      {0, key_of(';'), ""},
      {0, key_of('A'), ""},
      {4, Key::Left, ""},
      {core::kBackAction, Key::Backspace, ""},
      {0, pad_button(9), ""},
      {3, pad_button(5), ""},
  };
  for (const Clash& c : cases) {
    Controls controls = Controls::defaults();
    const Controls before = controls;
    const std::string why = core::bind(controls, c.action, c.key);
    SCOPED_TRACE(key_name(c.key) + " for action " + std::to_string(c.action));
    if (*c.why == 0) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_EQ(controls, before) << "a refused key changes nothing";
    }
  }
}

// The refusals hold every key some object of the game reacts to, so a lane
// never does two things at once, whatever is added later. Left and Right
// only move a screen's focus, where no lane plays, so a lane may have them.
TEST(Controls, EveryKeyTheGameReactsToIsRefusedForALane) {
  const Registry& kinds = app::game_data().kinds;
  int checked = 0;
  for (size_t id = 0; id < kinds.size(); ++id) {
    const KindDesc& d = kinds.kind(static_cast<KindId>(id)).desc;
    for (const auto* list : {&d.on_key_pressed, &d.on_key_released, &d.on_key_held})
      for (const KeyHandler& h : *list) {
        if (is_virtual(h.key)) continue;  // the lanes' own codes
        if (h.key == Key::Left || h.key == Key::Right) continue;
        ++checked;
        EXPECT_NE(core::refusal(Controls::defaults(), 0, h.key), "") << d.name << " reacts to " << key_name(h.key);
      }
  }
  EXPECT_GT(checked, 20);
}

TEST(Controls, TheLeftyFlipMirrorsTheKeysAndTheTouchKeys) {
  PlayFixture p;
  Controls c = Controls::defaults();
  c.lefty = true;
  use(p, c);
  const char keys[] = "ASDFG";
  for (int place = 0; place < play::kLaneCount; ++place)
    EXPECT_EQ(lane_held_by(p, key_of(keys[place])), play::kLaneCount - 1 - place) << keys[place];
  // A guitar's frets are colours: the green fret still plays green.
  EXPECT_EQ(lane_held_by(p, pad_button(0)), play::kGreen);
}

TEST(Controls, FlippedTheLeftmostTouchKeyPlaysTheLaneNowDrawnThere) {
  test::GameFixture f;
  app::HeadlessGame& game = f.game();
  game.globals().controls.lefty = true;
  ASSERT_TRUE(game.start("room_garuda"));
  game.step(321);
  const auto& keys = game.input().touch_keys();
  std::vector<TouchKey> lanes;
  for (const TouchKey& k : keys)
    if (is_virtual(k.key)) lanes.push_back(k);
  ASSERT_EQ(lanes.size(), 5u);
  std::sort(lanes.begin(), lanes.end(), [](const TouchKey& a, const TouchKey& b) { return a.x < b.x; });
  // Left to right: orange to green, each lane's own rectangle mirrored about the screen's middle.
  const double unflipped_x[] = {30, 173, 270, 370, 465}, width[] = {120, 70, 72, 72, 72};
  for (int place = 0; place < 5; ++place) {
    const int lane = 4 - place;
    EXPECT_EQ(lanes[place].key, play::kLanes[lane].key) << place;
    EXPECT_EQ(lanes[place].w, width[lane]);
    EXPECT_EQ(lanes[place].x, 640 - unflipped_x[lane] - width[lane]);
  }
  // A finger on the leftmost one holds the orange fret.
  game.input().touch_down(1, lanes[0].x + lanes[0].w / 2, 800);
  game.step();
  int held = 0;
  for (int lane = 0; lane < 5; ++lane)
    if (game.world().first(game.world().kind_id(play::kLanes[lane].held_fret))) held |= 1 << lane;
  EXPECT_EQ(held, 1 << play::kOrange);
}

TEST(Controls, FlippedTheHighwayIsMirroredAndAFlashStandsOverItsLane) {
  PlayFixture p;
  auto perspective_aspect = [&] {
    for (const DrawCmd& c : p.game().draw().commands())
      if (c.op == DrawOp::Perspective) return c.a[10];
    return 0.0f;
  };
  p.step();
  const float straight = perspective_aspect();
  EXPECT_GT(straight, 0);
  Controls c = Controls::defaults();
  c.lefty = true;
  use(p, c);
  p.press(key_of('G'));  // the rightmost key: green, flipped
  p.tap(play::kGreen, 0);
  p.step();
  EXPECT_EQ(perspective_aspect(), -straight);
  bool flash = false;
  for (const DrawCmd& cmd : p.game().draw().commands()) {
    if (cmd.op != DrawOp::Sprite || p.game().draw().text_of(cmd) != play::kLanes[play::kGreen].flash_picture) continue;
    flash = true;
    // The unflipped green flash stands at x 78; turned over from 640 - 78 it covers the mirror image.
    EXPECT_EQ(cmd.a[0], 640 - 78);
    EXPECT_EQ(cmd.a[2], -1);
  }
  EXPECT_TRUE(flash);
}

// The marks of where to touch go with the rectangles: on the loading screen
// and in play, flipped they are drawn turned over about the screen's middle.
TEST(Controls, FlippedTheTouchMarksAreTurnedOverWithTheirRectangles) {
  for (const bool lefty : {false, true}) {
    test::GameFixture f;
    app::HeadlessGame& game = f.game();
    game.globals().controls.lefty = lefty;
    ASSERT_TRUE(game.start("room_garuda"));
    for (const int frame : {10, 321}) {
      game.step(frame - static_cast<int>(game.world().room_frame()));
      int marks = 0, backgrounds = 0;
      for (const DrawCmd& c : game.draw().commands()) {
        if (game.draw().text_of(c) == "tesyu") ++backgrounds;
        if (c.op != DrawOp::Sprite || game.draw().text_of(c) != "tanda_sentuh") continue;
        ++marks;
        EXPECT_EQ(c.a[0], lefty ? 640 : 0) << frame;
        EXPECT_EQ(c.a[2], lefty ? -1 : 1) << frame;
      }
      EXPECT_GE(marks, 1) << "lefty " << lefty << ", frame " << frame;
      EXPECT_EQ(marks, backgrounds) << "the overlay's background comes with its marks";
    }
  }
}

// The bot presses lanes, not letters: under any layout it plays a whole song as it does by default.
TEST(Controls, TheBotPlaysASongPerfectlyUnderARemappedFlippedLayout) {
  auto play_song = [](bool changed) {
    test::GameFixture f;
    app::HeadlessGame& game = f.game();
    if (changed) {
      Controls& c = game.globals().controls;
      c.lefty = true;
      EXPECT_EQ(core::bind(c, 0, key_of('J')), "");
      EXPECT_EQ(core::bind(c, 4, key_of('L')), "");
      EXPECT_EQ(core::bind(c, 1, pad_button(6)), "");
      core::apply_controls(game.world());
    }
    const int garuda = 7;
    const core::SongSlot& s = core::slot(garuda);
    EXPECT_TRUE(game.start(s.song_room));
    game.set_autoplay(true);
    for (int frame = 0; frame < 60 * 200 && game.world().room().name != s.result_room; ++frame) game.step();
    EXPECT_EQ(game.world().room().name, s.result_room);
    return std::array<double, 3>{game.globals().score[garuda], game.globals().dapat, game.globals().tinggal};
  };
  const auto straight = play_song(false), changed = play_song(true);
  EXPECT_EQ(changed[2], 0) << "misses";
  EXPECT_GT(changed[1], 300) << "hits";
  EXPECT_EQ(changed, straight);
}

TEST(Controls, TheSavedFileRoundTripsAndIsReplacedWhole) {
  test::TempDir dir;
  Controls chosen = Controls::defaults();
  {
    test::MenuGame m(dir);
    Controls& c = m.g().controls;
    c.lefty = true;
    ASSERT_EQ(core::bind(c, 1, key_of('K')), "");
    ASSERT_EQ(core::bind(c, 1, pad_button(11)), "");  // place 2 flipped is the blue lane's button
    ASSERT_EQ(core::bind(c, core::kBackAction, Key::Backspace), "");
    chosen = c;
    core::save_controls(m.world());
    EXPECT_EQ(m.saved("kontrol.ini", "kontrol", "lajur2"), "K");
    EXPECT_EQ(m.saved("kontrol.ini", "kontrol", "pad_biru"), "PAD11");
    EXPECT_EQ(m.saved("kontrol.ini", "kontrol", "kembali"), "BACKSPACE");
    EXPECT_EQ(m.saved("kontrol.ini", "kontrol", "kidal"), "true");
    EXPECT_FALSE(std::filesystem::exists(m.file("kontrol.ini.tmp")));
  }
  test::MenuGame next(dir);
  EXPECT_EQ(next.g().controls, chosen);
  EXPECT_EQ(next.input().aliases(), chosen.aliases());
}

struct BrokenFile {
  const char* text;
  bool lefty;
  Key first_key;
};

TEST(Controls, ABrokenOrClashingFileGivesTheDefaults) {
  const BrokenFile cases[] = {
      {"", false, key_of('A')},
      {"[kontrol]\nlajur1=\nkidal=ya\n", false, key_of('A')},
      {"[kontrol]\nlajur1=VIRTUAL0\n", false, key_of('A')},
      {"[kontrol]\nlajur1=PAD3\n", false, key_of('A')},          // a button in a key's place
      {"[kontrol]\nlajur1=S\nkidal=true\n", true, key_of('A')},  // two lanes on S: every key back to its default
      {"[kontrol]\nlajur1=Q\n", false, key_of('A')},             // a removal key
      {"[kontrol]\nlajur1=S\nlajur2=A\n", false, key_of('S')},   // swapped: fine
      {"\xEF\xBB\xBF[kontrol]\r\nlajur1=j\r\n", false, key_of('J')},
  };
  for (const BrokenFile& c : cases) {
    SCOPED_TRACE(c.text);
    test::TempDir dir;
    test::MenuGame m(dir);
    m.write_file("kontrol.ini", c.text);
    test::MenuGame next(dir);
    const Controls& got = next.g().controls;
    EXPECT_EQ(got.lefty, c.lefty);
    EXPECT_EQ(got.keys[0], c.first_key);
    EXPECT_EQ(got.buttons, Controls::defaults().buttons);
  }
}

}  // namespace
}  // namespace lajur
