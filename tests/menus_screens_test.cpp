// The menu screens rendered for real (Mesa through SDL's offscreen driver):
// every picture and font they use loads, and each button's picture shows
// inside its touch box, so a player taps what they see. The same frames are
// the screenshots in docs/; write them anew with
//   LAJUR_WRITE_SCREENSHOTS=1 build/tests/lajur_tests --gtest_filter='MenusScreens*'
#include <gtest/gtest.h>

#if LAJUR_HAVE_DESKTOP

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "core/assets.hpp"
#include "platform/desktop/offscreen.hpp"
#include "platform/gl/images.hpp"
#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

constexpr int kScreenW = 640, kScreenH = 960;
// A picture shows when the frame differs this much, on average over its
// box, from the backdrop alone (channel values 0 to 255).
constexpr double kShowsDifference = 12;

struct ScreenCase {
  const char* name;
  const char* room;
  const char* backdrop;
  bool scroll_to_bottom;
  int downs = 0;  // Down presses first, to show the focus ring
};

const ScreenCase kScreens[] = {
    {"menu", "menu", "board", false},
    {"settings", "room_setting", "background8", false},
    {"song_list", "list_lagu", "bisa", false},
    {"song_list_bottom", "list_lagu", "bisa", true},
    {"song_list_focus", "list_lagu", "bisa", false, 1},
    {"controls", "room_kontrol", "background8", false, 1},
};

// The touchable things of the menu screens, and the locks that stand for
// buttons. The LAJUR mark at the list's foot reacts to a touch by doing
// nothing, and is drawn as no button (below).
bool is_button(World& w, const Instance& inst) {
  const Kind& k = w.kind_of(inst);
  const std::string_view name = k.desc.name;
  if (name == "object89") return false;
  return k.desc.box && (k.has_touch || name.rfind("terkunci_", 0) == 0 || name == "erkunci_bagimu_negri");
}

double mean_difference(const gl::Image& a, const gl::Image& b, const Box& r) {
  double sum = 0;
  long n = 0;
  for (int y = static_cast<int>(r.y1); y < static_cast<int>(r.y2); ++y)
    for (int x = static_cast<int>(r.x1); x < static_cast<int>(r.x2); ++x) {
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4;
      for (size_t c = 0; c < 3; ++c) sum += std::abs(int{a.rgba[at + c]} - int{b.rgba[at + c]});
      n += 3;
    }
  return n ? sum / static_cast<double>(n) : 0;
}

class MenusScreens : public ::testing::TestWithParam<ScreenCase> {
 protected:
  static void SetUpTestSuite() {
    screen_ = std::make_unique<desktop::Offscreen>(kScreenW, kScreenH, core::asset_dir() + "/art");
  }
  static void TearDownTestSuite() { screen_.reset(); }
  void SetUp() override { ASSERT_TRUE(screen_->ok()) << screen_->error(); }

  // The frame as the player sees it, the banner over the game.
  gl::Image render(test::MenuGame& m) {
    desktop::Offscreen& s = *screen_;
    s.window().make_current();
    const gl::Target t = s.target();
    s.renderer().render(m.game().draw(), m.world().view(), false, t);
    if (m.g().banner_id) {
      Draw banner;
      banner.begin_frame();
      banner.ortho(0, 0, kScreenW, kScreenH);
      banner.depth_test(false);
      banner.sprite("banner_house", 0, 0, 0);
      s.renderer().render(banner, {0, 0, kScreenW, kScreenH}, false, t, false);
    }
    return s.renderer().read_pixels(t, t.game);
  }
  gl::Image backdrop_alone(const char* picture, const View& view) {
    Draw d;
    d.begin_frame();
    d.background(picture, view.x, view.y);
    return screen_->render(d, view, false);
  }

  static inline std::unique_ptr<desktop::Offscreen> screen_;
};

TEST_P(MenusScreens, EveryPictureLoadsAndEachButtonShowsOverItsTouchBox) {
  const ScreenCase& c = GetParam();
  test::TempDir dir;
  test::MenuGame m(dir);
  // High scores on a few songs, so their rows show filled stars.
  m.write_file("pusaka.ini", "[tes]\nscore7=20001\n");
  m.write_file("bintang.ini", "[tes]\nscore1=104230\n");
  m.write_file("bukadikit.ini", "[tes]\nscore1=131250\n");
  m.start("menu");  // the banner starts here
  m.frames(2);
  if (std::string(c.room) != "menu") {
    m.world().goto_room(c.room);
    m.frames(2);
  }
  if (c.scroll_to_bottom) m.world().view().y = m.world().room().height - m.world().view().h;
  for (int i = 0; i < c.downs; ++i) {
    m.input().key_down(Key::Down);
    m.frame();
    m.input().key_up(Key::Down);
    m.frame();
  }
  m.frame();
  const gl::Image frame = render(m);
  ASSERT_EQ(frame.width, kScreenW);
  for (const std::string& r : screen_->renderer().reports()) ADD_FAILURE() << r;
  const View view = m.world().view();
  const gl::Image backdrop = backdrop_alone(c.backdrop, view);

  int buttons = 0;
  m.world().each_instance([&](const Instance& inst) {
    if (!is_button(m.world(), inst)) return;
    Box b = m.world().bounds(inst);
    b = {b.x1 - view.x, b.y1 - view.y, b.x2 - view.x, b.y2 - view.y};
    if (b.y2 <= 0 || b.y1 >= view.h) return;  // scrolled away
    b.y1 = std::max(b.y1, 0.0), b.y2 = std::min(b.y2, view.h);
    ++buttons;
    EXPECT_GT(mean_difference(frame, backdrop, b), kShowsDifference) << m.world().kind_name(inst);
  });
  EXPECT_GE(buttons, 5);

  if (std::getenv("LAJUR_WRITE_SCREENSHOTS")) {
    const std::string path = std::string(LAJUR_TEST_DIR) + "/../docs/" + c.name + ".png";
    ASSERT_TRUE(gl::save_png(path, frame, false)) << path;
    std::cout << "wrote " << path << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Menus, MenusScreens, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

gl::Image picture(const std::string& name) {
  std::string why;
  const gl::Image img = gl::load_png(core::asset_dir() + "/art/" + name + ".png", &why);
  EXPECT_FALSE(img.empty()) << name << ": " << why;
  return img;
}

// The share of a picture that is drawn (more opaque than not).
double solid_share(const gl::Image& img) {
  size_t solid = 0;
  for (size_t i = 3; i < img.rgba.size(); i += 4) solid += img.rgba[i] > 127;
  return img.rgba.empty() ? 0 : static_cast<double>(solid) / static_cast<double>(img.rgba.size() / 4);
}

// A button is a solid shape to press; the LAJUR mark at the list's foot,
// which does nothing, is letters and thin lines on nothing.
TEST(MenusArt, TheStillMarkAtTheListsFootIsNoButtonShape) {
  const double mark = solid_share(picture("btn_diam"));
  EXPECT_LT(mark, 0.2);
  for (const char* button : {"btn_lagu", "btn_setting", "btn_keluar", "btn_list", "btn_kontrol", "back_berakhir"})
    EXPECT_GT(solid_share(picture(button)), 2 * mark + 0.3) << button;
}

// ON is told from OFF by its box alone: a lit green box with a check against an empty dark one.
TEST(MenusArt, TheOnBoxLooksOtherThanTheOffBox) {
  const gl::Image on = picture("box_on"), off = picture("box_off");
  ASSERT_EQ(on.rgba.size(), off.rgba.size());
  double difference = 0, green = 0, red = 0;
  for (size_t i = 0; i < on.rgba.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) difference += std::abs(int{on.rgba[i + c]} - int{off.rgba[i + c]});
    green += on.rgba[i + 1] * on.rgba[i + 3] / 255.0;
    red += on.rgba[i] * on.rgba[i + 3] / 255.0;
  }
  const double texels = static_cast<double>(on.rgba.size() / 4);
  EXPECT_GT(difference / texels / 3, 60) << "mean difference per channel";
  EXPECT_GT(green, 1.5 * red) << "the ON box is green";
}

}  // namespace
}  // namespace lajur

#endif  // LAJUR_HAVE_DESKTOP
