// The screens of timing rendered for real (Mesa through SDL's offscreen
// driver): the calibration's two parts and a result room with its timing
// panel. Every picture and font they use loads and each button
// shows over its touch box. The same frames are the screenshots in docs/;
// write them anew with
//   LAJUR_WRITE_SCREENSHOTS=1 build/tests/lajur_tests --gtest_filter='TimingScreens*'
#include <gtest/gtest.h>

#if LAJUR_HAVE_DESKTOP

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "core/assets.hpp"
#include "core/calibration.hpp"
#include "core/catalogue.hpp"
#include "menus/calibration.hpp"
#include "platform/desktop/offscreen.hpp"
#include "platform/gl/images.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

constexpr int kScreenW = 640, kScreenH = 960;

class TimingScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    screen_ = std::make_unique<desktop::Offscreen>(kScreenW, kScreenH, core::asset_dir() + "/art");
  }
  static void TearDownTestSuite() { screen_.reset(); }
  void SetUp() override { ASSERT_TRUE(screen_->ok()) << screen_->error(); }

  // Renders the frame the game has just drawn; every button of the room shows over its box.
  gl::Image render_and_check_buttons(int at_least = 5) {
    World& w = game.world();
    const gl::Image frame = screen_->render(game.draw(), w.view(), w.renders_3d());
    for (const std::string& r : screen_->renderer().reports()) ADD_FAILURE() << r;
    int buttons = 0;
    w.each_instance([&](const Instance& inst) {
      if (!w.kind_of(inst).has_touch) return;
      const Box b = w.bounds(inst);
      // Touch space is the whole screen; the room's view maps onto it.
      const double sx = kScreenW / w.view().w, sy = kScreenH / w.view().h;
      const int cx = static_cast<int>((b.x1 + b.x2) / 2 * sx), cy = static_cast<int>((b.y1 + b.y2) / 2 * sy);
      const size_t at = (static_cast<size_t>(cy) * kScreenW + static_cast<size_t>(cx)) * 4;
      // The buttons are bright pills with white labels over a dark screen.
      const int brightness = frame.rgba[at] + frame.rgba[at + 1] + frame.rgba[at + 2];
      EXPECT_GT(brightness, 120) << w.kind_name(inst) << " does not show at (" << cx << ", " << cy << ")";
      ++buttons;
    });
    EXPECT_GE(buttons, at_least);
    return frame;
  }
  void write(const gl::Image& frame, const char* name) {
    if (!std::getenv("LAJUR_WRITE_SCREENSHOTS")) return;
    const std::string path = std::string(LAJUR_TEST_DIR) + "/../docs/" + name + ".png";
    ASSERT_TRUE(gl::save_png(path, frame, false)) << path;
    std::cout << "wrote " << path << "\n";
  }

  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  static inline std::unique_ptr<desktop::Offscreen> screen_;
};

TEST_F(TimingScreens, TheTapsResultAndItsButtons) {
  game.globals().give_start_values();
  ASSERT_TRUE(game.start(menus::kCalibrationRoom));
  // Taps 23 ms after each click, one 90 ms late.
  core::TapTiming clicks(0);
  for (int k = 0; game.globals().calibrating.phase != core::CalibrationScreen::Phase::Result && k < 30; ++k) {
    const double tap = clicks.click_time(k) + (k == 3 ? 5.4 : 1.38);
    while (static_cast<double>(game.world().frame()) < tap) game.step();
    game.input().key_down(key_of('A'), static_cast<double>(game.world().frame()) - tap);
    game.step();
    game.input().key_up(key_of('A'));
    game.step();
  }
  ASSERT_EQ(game.globals().calibrating.phase, core::CalibrationScreen::Phase::Result);
  game.advance_frame();
  write(render_and_check_buttons(), "calibration");
  game.finish_frame();
}

TEST_F(TimingScreens, TheHighwayWithItsLitFret) {
  game.globals().give_start_values();
  game.globals().calibrating.display_ms = 12;
  ASSERT_TRUE(game.start(menus::kDisplayCalibrationRoom));
  // A marker reaches the fret at frame 144 + 36 k; stop on a frame it lights it.
  while (game.world().frame() < 4 * 36 + 144) game.step();
  game.advance_frame();
  write(render_and_check_buttons(), "calibration_display");
  game.finish_frame();
}

// A play of Buka Dikit Joss (the room that shows its counts too), its hits
// mostly late by about two frames: the panel, its histogram and the offer.
TEST_F(TimingScreens, AResultRoomWithItsTimingPanelAndTheOffer) {
  game.globals().give_start_values();
  core::TimingRecord& t = game.globals().timing;
  const double offsets[] = {-17, 0, 12, 24, 28, 30, 31, 32, 33, 34, 35, 36, 38, 40, 45, 52, 70};
  for (int i = 0; i < 212; ++i) t.hits.push_back({0, i % 5, offsets[i % 17] + (i % 3)});
  t.missed = 11;
  ASSERT_TRUE(game.start("berakhir_buka_dikit"));
  game.globals().dapat = 212;
  game.globals().tinggal = 11;
  game.globals().score[static_cast<size_t>(core::slot_of_room("room_buka_dikit"))] = 123450;
  while (game.world().room_frame() < 61) game.step();
  ASSERT_EQ(game.world().count(game.world().kind_id("terapkan_offset")), 1);
  game.advance_frame();
  write(render_and_check_buttons(2), "result_timing");
  game.finish_frame();
}

}  // namespace
}  // namespace lajur

#endif  // LAJUR_HAVE_DESKTOP
