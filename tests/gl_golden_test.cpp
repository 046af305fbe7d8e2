// Golden images: real frames rendered with Mesa's software renderer through
// SDL's offscreen driver, compared with the references in tests/golden
// under a small tolerance. On a mismatch the frame is saved beside the
// build. When a change of the picture is meant, write the references anew:
//   LAJUR_UPDATE_GOLDEN=1 build/tests/lajur_tests --gtest_filter='Golden/*'
// (the GLES 3 frames write them; the GL 3.3 core frames must match them too).
#include <gtest/gtest.h>

#if LAJUR_HAVE_DESKTOP

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "core/assets.hpp"
#include "platform/desktop/offscreen.hpp"
#include "platform/gl/images.hpp"
#include "play/geometry.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

// Frames are drawn at the game's own 640 x 960 and kept at half that size.
constexpr int kFrameW = 640, kFrameH = 960;
// A texel may differ by this much in a channel (another Mesa, rounding) ...
constexpr int kChannelTolerance = 24;
// ... and this share of the texels may differ by more.
constexpr double kOffShareAllowed = 0.005;

std::string reference_path(const std::string& name) { return std::string(LAJUR_TEST_DIR) + "/golden/" + name + ".png"; }

gl::Image opaque(const gl::Image& img) {
  gl::Image out = img;
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return out;
}

// References keep six bits a channel, well inside the tolerance, so they stay small.
gl::Image coarse(const gl::Image& img) {
  gl::Image out = img;
  for (std::uint8_t& c : out.rgba) c = static_cast<std::uint8_t>(std::min(255, (c + 2) / 4 * 4));
  return out;
}

// Compares with the reference, or writes it when asked to.
void expect_matches_reference(const gl::Image& frame, const std::string& name, bool may_write) {
  const gl::Image actual = opaque(gl::half_size(frame));
  const std::string ref_path = reference_path(name);
  if (may_write && std::getenv("LAJUR_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(std::filesystem::path(ref_path).parent_path());
    ASSERT_TRUE(gl::save_png(ref_path, coarse(actual), false)) << ref_path;
    std::cout << "wrote " << ref_path << "\n";
    return;
  }
  const std::string actual_path = (std::filesystem::current_path() / (name + ".actual.png")).string();
  std::string why;
  const gl::Image ref = gl::load_png(ref_path, &why);
  if (ref.empty()) {
    gl::save_png(actual_path, actual);
    FAIL() << "no reference " << ref_path << " (" << why << "); this frame is in " << actual_path
           << "; LAJUR_UPDATE_GOLDEN=1 writes the references";
  }
  ASSERT_EQ(ref.width, actual.width);
  ASSERT_EQ(ref.height, actual.height);
  size_t off = 0;
  int worst = 0;
  for (size_t i = 0; i < ref.rgba.size(); i += 4) {
    int d = 0;
    for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int{ref.rgba[i + k]} - int{actual.rgba[i + k]}));
    worst = std::max(worst, d);
    off += d > kChannelTolerance;
  }
  const double share = static_cast<double>(off) / static_cast<double>(ref.rgba.size() / 4);
  if (share > kOffShareAllowed) gl::save_png(actual_path, actual);
  EXPECT_LE(share, kOffShareAllowed) << name << ": " << off << " texels differ by more than " << kChannelTolerance
                                     << " (worst " << worst << "); the frame is in " << actual_path;
}

// The same frames on both APIs the renderer speaks, against the same references.
enum class Api { GlesThree, GlThreeThreeCore };

std::string api_name(const ::testing::TestParamInfo<Api>& p) {
  return p.param == Api::GlesThree ? "Gles3" : "Gl33Core";
}

class GoldenImage : public ::testing::TestWithParam<Api> {
 protected:
  static void TearDownTestSuite() {
    for (auto& s : screens_) s.reset();
  }
  void SetUp() override {
    auto& s = screens_[static_cast<size_t>(GetParam())];
    if (!s)
      s = std::make_unique<desktop::Offscreen>(kFrameW, kFrameH, core::asset_dir() + "/art",
                                               GetParam() == Api::GlesThree);
    ASSERT_TRUE(s->ok()) << s->error();
    ASSERT_EQ(s->window().is_es(), GetParam() == Api::GlesThree) << s->renderer().gl_version();
  }

  desktop::Offscreen& screen() { return *screens_[static_cast<size_t>(GetParam())]; }
  void expect_reference(const gl::Image& frame, const std::string& name) {
    expect_matches_reference(frame, name, GetParam() == Api::GlesThree);
  }

 private:
  // Both contexts live side by side; each frame makes its own current.
  static inline std::unique_ptr<desktop::Offscreen> screens_[2];
};

// The play screen: notes in every lane, a held long note with its trail and
// flame, a held fret, a green tap note just taken with its colour flash, and
// the overlay's read-outs and panels.
TEST_P(GoldenImage, PlayScene) {
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  ASSERT_TRUE(game.start("room_golden"));
  game.globals().active[7] = 1;
  for (int f = 0; f < 40; ++f) {
    if (f == 16) game.input().key_down(key_of('D'));
    if (f == 30) game.input().key_down(key_of('G'));
    if (f == 39) game.input().key_down(key_of('A'));
    game.step();
  }
  game.advance_frame();
  ASSERT_TRUE(game.world().renders_3d());
  const gl::Image frame = screen().render(game.draw(), game.world().view(), true);
  EXPECT_TRUE(screen().renderer().reports().empty()) << screen().renderer().reports().front();
  EXPECT_LE(screen().renderer().last_stats().draw_calls, 40);
  expect_reference(frame, "play");
}

// Every kind of 3D shape: repeated textures, a sloped floor quad, a turned
// box, glowing walls over each other, and overlay text over the scene.
TEST_P(GoldenImage, SceneShapes) {
  Draw d;
  d.begin_frame();
  d.perspective({0, 0, 23}, {1, 0, 22.8}, {0, 0, 1}, play::kLens);
  d.floor({5, -30, 0}, {400, 30, 0}, 13, 8, 1);
  d.box({40, -20, 0}, {46, -10, 6}, 8, 2, 3);
  d.transform(45, {60, 0, 0});
  d.box({-3, -3, 0}, {3, 3, 4}, 2);
  d.reset_transform();
  d.floor({30, 8, 3}, {60, 18, 0}, 5, 4, 1);
  d.blend(Blend::Additive);
  d.wall(38, 2, 8, 2, 14, "flame");
  d.wall(36, 5, 11, 2, 14, "flame");
  d.blend(Blend::Normal);
  d.ortho(0, 0, 640, 480);
  d.depth_test(false);
  d.colour(Colour::hex(0x008000));
  d.text("SKOR 00000070", 40, 40, "font9");
  d.depth_test(true);
  expect_reference(screen().render(d, {0, 0, 640, 480}, true), "scene_shapes");
}

// A room without a scene, through its 640 x 960 view: a background, a
// picture's frames and origin, scaling and mirroring, a see-through
// rectangle, wrapped text, and a missing picture's placeholder.
TEST_P(GoldenImage, FlatRoom) {
  Draw d;
  d.begin_frame();
  d.background("background8", 0, 0);
  for (int f = 0; f < 4; ++f) d.sprite("btn_cd", f, 40 + 140 * f, 80);
  d.sprite("star_full", 0, 120, 300, 2, 2);
  d.sprite("star_full", 0, 320, 300, -1, 1);
  d.colour(Colour::hex(0x1E8CFF));
  d.alpha(0.5);
  d.rect(60, 400, 580, 560);
  d.alpha(1);
  d.colour(Colour::hex(0xFFFFFF));
  d.text("Lagu ini masih terkunci.\r\nMainkan lagu lain dulu untuk membukanya.", 80, 420, "font4", 360);
  d.sprite("picture_nobody_made", 0, 300, 700);
  const gl::Image frame = screen().render(d, {0, 0, 640, 960}, false);
  ASSERT_FALSE(screen().renderer().reports().empty());
  EXPECT_NE(screen().renderer().reports().back().find("picture_nobody_made"), std::string::npos);
  const size_t reported = screen().renderer().reports().size();
  screen().render(d, {0, 0, 640, 960}, false);
  EXPECT_EQ(screen().renderer().reports().size(), reported) << "a missing picture is reported once";
  expect_reference(frame, "flat_room");
}

// The song flow's screens through the real rooms: the loading screen, a
// song being played, the pause overlay over it, and a result room. When the
// references are written anew, the screenshots in docs/ are too.
class SongScreens : public GoldenImage {
 protected:
  app::HeadlessGame& game() { return fixture_.game(); }
  // Renders the frame that the game has just drawn (between advance and finish).
  void expect_screen(const std::string& name) {
    const gl::Image frame = screen().render(game().draw(), game().world().view(), game().world().renders_3d());
    EXPECT_TRUE(screen().renderer().reports().empty()) << screen().renderer().reports().front();
    if (GetParam() == Api::GlesThree && std::getenv("LAJUR_UPDATE_GOLDEN"))
      gl::save_png(std::string(LAJUR_TEST_DIR) + "/../docs/" + name + ".png", opaque(frame), false);
    expect_reference(frame, name);
  }
  void run_to(int room_frame) {
    while (game().world().room_frame() < room_frame) game().step();
  }

 private:
  test::GameFixture fixture_;
};

TEST_P(SongScreens, LoadingPlayPauseAndResult) {
  ASSERT_TRUE(game().start("room_garuda"));
  run_to(230);
  game().advance_frame();
  expect_screen("loading");
  game().finish_frame();

  game().set_autoplay(true);
  run_to(1300);
  game().advance_frame();
  expect_screen("song_play");
  game().finish_frame();

  game().input().key_down(Key::Back);
  game().step();
  game().input().key_up(Key::Back);
  game().advance_frame();
  expect_screen("pause");
  game().finish_frame();

  game().globals().dapat = 212;
  game().globals().tinggal = 11;
  game().globals().score[8] = 123450;
  game().globals().active.fill(0);
  game().globals().active[8] = 1;
  ASSERT_TRUE(game().world().start("berakhir_buka_dikit"));
  run_to(61);
  game().advance_frame();
  expect_screen("result");
  game().finish_frame();

  // The eight other songs show the score alone, with no empty boxes.
  game().globals().active.fill(0);
  game().globals().active[7] = 1;
  game().globals().score[7] = 98700;
  ASSERT_TRUE(game().world().start("berakhir_garuda"));
  run_to(61);
  game().advance_frame();
  expect_screen("result_score");
  game().finish_frame();
}

// Flipped for a left-handed player: the highway, the flashes and sparks and
// the touch marks mirrored, the panels and read-outs where they were.
TEST_P(SongScreens, PlayFlippedForTheLeftHand) {
  game().globals().controls.lefty = true;
  ASSERT_TRUE(game().start("room_garuda"));
  game().set_autoplay(true);
  run_to(1300);
  game().advance_frame();
  expect_screen("song_play_lefty");
  game().finish_frame();
}

// A song whose music cannot be had: the loading screen says so.
TEST_P(SongScreens, LoadingWithNoMusic) {
  game().sound().set_availability("garuda_pancasila", Availability::kMissing);
  ASSERT_TRUE(game().start("room_garuda"));
  run_to(230);
  game().advance_frame();
  expect_screen("loading_no_music");
  game().finish_frame();
}

INSTANTIATE_TEST_SUITE_P(Golden, SongScreens, ::testing::Values(Api::GlesThree, Api::GlThreeThreeCore), api_name);

INSTANTIATE_TEST_SUITE_P(Golden, GoldenImage, ::testing::Values(Api::GlesThree, Api::GlThreeThreeCore), api_name);

}  // namespace
}  // namespace lajur

#endif  // LAJUR_HAVE_DESKTOP
