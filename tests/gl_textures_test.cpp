// Textures and the frame's buffers with real GL (Mesa through SDL's
// offscreen driver). What the texture table learns of a picture when it
// loads it: a 3D scene's texture that is opaque everywhere is drawn without
// blending, one with a single see-through texel is not, and neither is ever
// cut in pieces, since its mipmaps reach past any cell; a flat picture
// keeps its map of clear and solid parts. And each 3D frame starts with its
// depth cleared, though the clear covers only the game area.
#include <gtest/gtest.h>

#if LAJUR_HAVE_DESKTOP

#include <fstream>
#include <string>

#include "core/assets.hpp"
#include "platform/desktop/offscreen.hpp"
#include "platform/draw/fonts.hpp"
#include "platform/gl/images.hpp"
#include "platform/gl/pictures.hpp"
#include "platform/gl/textures.hpp"
#include "play/geometry.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

// A 64 x 64 picture of one colour, its alpha `alpha` everywhere but at the
// texel (3, 5), which takes `odd_alpha`.
void write_picture(const std::string& path, std::uint8_t alpha, std::uint8_t odd_alpha) {
  constexpr int kSide = 64;
  gl::Image img{kSide, kSide, std::vector<std::uint8_t>(kSide * kSide * 4)};
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = 200, img.rgba[i + 1] = 100, img.rgba[i + 2] = 50, img.rgba[i + 3] = alpha;
  }
  img.rgba[(5 * kSide + 3) * 4 + 3] = odd_alpha;
  ASSERT_TRUE(gl::save_png(path, img, true)) << path;
}

TEST(TextureTable, OnlyAWhollyOpaqueSceneTextureIsSolidAndNoSceneTextureIsCut) {
  test::TempDir art;
  write_picture(art.str() + "/opaque.png", 255, 255);
  write_picture(art.str() + "/one_clear.png", 255, 254);
  write_picture(art.str() + "/flat.png", 0, 255);  // clear but for one texel
  std::ofstream(art.str() + "/sprites.ini") << "[opaque]\nfile=opaque.png\nwidth=32\nheight=32\nspace=texture\n"
                                               "[one_clear]\nfile=one_clear.png\nwidth=32\nheight=32\nspace=texture\n"
                                               "[flat]\nfile=flat.png\nwidth=64\nheight=64\n";
  desktop::Offscreen screen(64, 64, art.str());
  ASSERT_TRUE(screen.ok()) << screen.error();
  gl::Functions fn;
  std::string problems;
  ASSERT_TRUE(fn.load(&desktop::GlWindow::proc, &problems)) << problems;
  gl::PictureBook pictures;
  ASSERT_TRUE(pictures.load(art.str() + "/sprites.ini", &problems)) << problems;
  FontBook fonts;
  gl::Textures textures(fn, pictures, fonts, art.str());
  textures.fit_game_width(640);

  struct Case {
    const char* picture;
    bool solid, cut;
  };
  for (const Case& c : {Case{"opaque", true, false}, Case{"one_clear", false, false}, Case{"flat", false, true}}) {
    SCOPED_TRACE(c.picture);
    const gl::CellMap* cells = textures.cells(textures.picture(c.picture));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->all_solid, c.solid);
    EXPECT_EQ(cells->worth_splitting, c.cut);
    EXPECT_EQ(!cells->rects.empty(), c.cut);
  }
  EXPECT_TRUE(textures.reports().empty());
}

// A box straight ahead of the camera, `ahead` units away; the nearer one
// hides the farther where they overlap, within a frame.
Draw box_ahead(double ahead) {
  Draw d;
  d.begin_frame();
  d.perspective({0, 0, 13}, {1, 0, 13}, {0, 0, 1}, play::kLens);
  d.box({ahead, -3, 10}, {ahead + 2, 3, 16}, 13);
  return d;
}

TEST(FrameBuffers, ANearShapeOfOneFrameHidesNothingInTheNext) {
  // Wider than the game area, so the window has bars and the clear is cut to the area.
  desktop::Offscreen screen(400, 200, core::asset_dir() + "/art");
  ASSERT_TRUE(screen.ok()) << screen.error();
  const View view{0, 0, 640, 960};
  const gl::Image far_alone = screen.render(box_ahead(40), view, true);
  screen.render(box_ahead(15), view, true);
  const gl::Image far_after_near = screen.render(box_ahead(40), view, true);
  ASSERT_FALSE(far_alone.empty());
  EXPECT_TRUE(far_alone.rgba == far_after_near.rgba);
  EXPECT_FALSE(screen.render(box_ahead(15), view, true).rgba == far_alone.rgba);  // the two frames do differ
}

}  // namespace
}  // namespace lajur

#endif
