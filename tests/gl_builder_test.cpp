// The frame builder: shapes become the right triangles in the right
// projection, and frames batch into few draw calls without changing what
// the depth test and blending show.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>

#include "platform/draw/draw.hpp"
#include "platform/draw/fonts.hpp"
#include "platform/gl/frame_builder.hpp"
#include "platform/gl/images.hpp"
#include "platform/gl/pictures.hpp"
#include "play/geometry.hpp"

namespace lajur {
namespace {

using gl::Batch;
using gl::BuiltFrame;
using gl::Vertex;

// Each builder test records shapes on a Draw, has the FrameBuilder turn them into one BuiltFrame,
// and reads that frame back batch by batch. A batch names a run of the shared vertex list, the
// state to draw it with and the index of its projection. Pictures come from this manifest and
// texture ids from a fake table, so a batch's texture is checked against the id its name was
// given. Later tests put cell maps into that table to see clear parts of a picture left out and
// solid ones marked. CellMap and shrink are also tried alone, on texels made in memory.
constexpr const char* kManifest = R"(
[tex0]
file=tex0.png
width=64
height=64
frames=1
space=texture
[tex2]
file=tex2.png
width=64
height=64
frames=1
space=texture
[flame]
file=flame.png
width=64
height=128
frames=1
space=texture
[star]
file=star.png
width=40
height=30
frames=1
origin_x=20
origin_y=10
space=room
[strip]
file=strip.png
width=100
height=100
frames=4
space=room
)";

// Hands out one id per name and remembers what was asked for.
class FakeTextures final : public gl::TextureTable {
 public:
  // The prefix keeps a picture and a font of the same name apart, since both draw their ids from
  // one map.
  int picture(std::string_view name) override { return id("picture:" + std::string(name)); }
  int font(std::string_view font) override { return id("font:" + std::string(font)); }
  int white() override { return id("white"); }
  // Null unless a test has put a map in for this texture; without one a sprite comes out as a
  // single quad of 6 vertices.
  const gl::CellMap* cells(int texture) override {
    const auto it = maps.find(texture);
    return it == maps.end() ? nullptr : &it->second;
  }
  // emplace leaves a known key alone, so asking again gives the same id; a new key gets the count
  // before it, 0 for the first. Asking also records the name, which is how tests see what the
  // builder requested.
  int id(const std::string& key) { return ids.emplace(key, static_cast<int>(ids.size())).first->second; }
  std::map<std::string, int> ids;
  std::map<int, gl::CellMap> maps;
};

// A w x h picture whose texels at x < clear_to are clear, at x >= solid_from
// solid, and half-covered between.
std::vector<std::uint8_t> columns_picture(int w, int h, int clear_to, int solid_from) {
  // Four bytes a texel, row after row.
  std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The clear test comes first: with both limits at 32 nothing is half-covered, (0, 0) makes
      // all 255, (64, 64) all 0 and (0, 64) all 128.
      const std::uint8_t a = x < clear_to ? 0 : x >= solid_from ? 255 : 128;
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
      // Colour equals alpha, which is white already multiplied by its coverage.
      rgba[i] = rgba[i + 1] = rgba[i + 2] = a;
      rgba[i + 3] = a;
    }
  return rgba;
}

// Holds everything one frame needs. A test sets a projection with camera() or overlay(), records
// shapes on draw, then calls build() and looks at frame through the batches.
class BuilderTest : public ::testing::Test {
 protected:
  BuilderTest() : builder(pictures, fonts, textures) {
    std::string problems;
    pictures.load_text(kManifest, &problems);
    // The only font loaded, read from the system's DejaVu file; text tests measure real glyphs
    // from it.
    fonts.load_text("[debug]\nfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\nsize=14\n", &problems);
    draw.begin_frame();
  }

  // Returns the fixture's own frame, which the next build overwrites. Keep copies, such as a
  // Bounds, of whatever must outlive a second build.
  const BuiltFrame& build(bool renders_3d = true, View view = {0, 0, 640, 480}) {
    builder.build(draw, view, renders_3d, &frame);
    return frame;
  }
  // The vertices of one draw call.
  std::vector<Vertex> vertices_of(const Batch& b) const {
    return {frame.vertices.begin() + b.first, frame.vertices.begin() + b.first + b.count};
  }
  // Uses the same key as picture() does, so it matches the builder's id whether the test or the
  // builder asks first.
  int tex(const std::string& name) { return textures.id("picture:" + name); }
  // The eye stands 23 up and looks along +x, dropping 0.2 for each unit, with z as up.
  void camera() { draw.perspective({0, 0, 23}, {1, 0, 22.8}, {0, 0, 1}, play::kLens); }
  // The depth test stays off after this until a test turns it on again.
  void overlay() {
    draw.ortho(0, 0, 640, 480);
    draw.depth_test(false);
  }

  // Members are made in the order declared, and builder is constructed from pictures, fonts and
  // textures, so these three must stay above it.
  gl::PictureBook pictures;
  FontBook fonts;
  FakeTextures textures;
  gl::FrameBuilder builder;
  Draw draw;
  BuiltFrame frame;
};

// Starts inside out, so the first vertex sets both ends of each axis. An empty list leaves x0
// above x1.
struct Bounds {
  float x0 = 1e9f, y0 = 1e9f, z0 = 1e9f, x1 = -1e9f, y1 = -1e9f, z1 = -1e9f;
};
Bounds bounds(const std::vector<Vertex>& vs) {
  Bounds b;
  for (const Vertex& v : vs) {
    b.x0 = std::min(b.x0, v.x), b.x1 = std::max(b.x1, v.x);
    b.y0 = std::min(b.y0, v.y), b.y1 = std::max(b.y1, v.y);
    b.z0 = std::min(b.z0, v.z), b.z1 = std::max(b.z1, v.z);
  }
  return b;
}

TEST_F(BuilderTest, ABoxIsSixFacesBetweenItsCornersMovedByTheTransform) {
  camera();
  draw.transform(0, {100, 50, 0});
  // The corners may come in either order: here z goes from 1.45 down to 0. The last three numbers
  // are the texture and its two repeat counts.
  draw.box({1.5, -2.5, 1.45}, {3.5, 2.5, 0}, 2, 3, 1);
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 1u);
  const std::vector<Vertex> vs = vertices_of(f.batches[0]);
  // Six faces of two triangles, three vertices each.
  EXPECT_EQ(vs.size(), 36u);
  const Bounds b = bounds(vs);
  // The transform is already in the vertices: 100 + 1.5 here, and 50 - 2.5 = 47.5 for y0.
  EXPECT_FLOAT_EQ(b.x0, 101.5f);
  EXPECT_FLOAT_EQ(b.x1, 103.5f);
  EXPECT_FLOAT_EQ(b.y0, 47.5f);
  EXPECT_FLOAT_EQ(b.y1, 52.5f);
  EXPECT_FLOAT_EQ(b.z0, 0);
  EXPECT_FLOAT_EQ(b.z1, 1.45f);
  EXPECT_EQ(f.batches[0].state.texture, tex("tex2"));
  // The texture repeats 3 times along one side of each face, once along the other.
  float max_u = 0, max_v = 0;
  for (const Vertex& v : vs) max_u = std::max(max_u, v.u), max_v = std::max(max_v, v.v);
  EXPECT_FLOAT_EQ(max_u, 3);
  EXPECT_FLOAT_EQ(max_v, 1);
}

TEST_F(BuilderTest, TurningHalfWayRoundMirrorsAShapeAboutItsObjectsPlace) {
  camera();
  draw.transform(180, {100, 50, 0});
  // The y range is uneven, -2.5 to 2.0, so that a turn can be told from no turn at all.
  draw.box({1.5, -2.5, 1.45}, {3.5, 2.0, 0}, 0);
  const Bounds b = bounds(vertices_of(build().batches[0]));
  // Half a turn negates each offset from (100, 50): x 1.5..3.5 becomes 96.5..98.5, and y -2.5..2.0
  // becomes 48.0..52.5.
  EXPECT_NEAR(b.x0, 96.5, 1e-4);
  EXPECT_NEAR(b.x1, 98.5, 1e-4);
  EXPECT_NEAR(b.y0, 48.0, 1e-4);
  EXPECT_NEAR(b.y1, 52.5, 1e-4);
}

TEST_F(BuilderTest, AFloorQuadSlopesBetweenItsEdgeHeightsAndRepeatsItsTexture) {
  camera();
  // x runs backwards, from 20 to 0.1, so the texture must follow the order of the arguments and
  // not the smaller x.
  draw.floor({20, -0.4, 0.45}, {0.1, 0.2, 0}, 0, 480, 1);
  const std::vector<Vertex> vs = vertices_of(build().batches[0]);
  ASSERT_EQ(vs.size(), 6u);
  // The sign of y tells the two edges apart, as they lie at -0.4 and 0.2. 20 is exact in a float,
  // so comparing x with == holds.
  for (const Vertex& v : vs) {
    EXPECT_FLOAT_EQ(v.z, v.y < 0 ? 0.45f : 0.0f) << "edge y1 at z1, edge y2 at z2";
    EXPECT_FLOAT_EQ(v.u, v.x == 20.0f ? 0.0f : 480.0f) << "texture from x1 to x2";
    EXPECT_FLOAT_EQ(v.v, v.y < 0 ? 0.0f : 1.0f) << "texture from y1 to y2";
  }
}

TEST_F(BuilderTest, ASpriteStandsOnItsOriginScaledAndShowsItsFrame) {
  overlay();
  draw.sprite("star", 0, 100, 200, 2, 1);
  draw.sprite("strip", 6, 0, 0);  // frame 6 of 4 is frame 2
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 2u);
  const Bounds star = bounds(vertices_of(f.batches[0]));
  // The scale works about the origin: 100 - 20 * 2 = 60, then 40 * 2 wide to 140. Unscaled, y
  // starts at 200 - 10 = 190 and ends 30 lower.
  EXPECT_FLOAT_EQ(star.x0, 60);
  EXPECT_FLOAT_EQ(star.x1, 140);
  EXPECT_FLOAT_EQ(star.y0, 190);
  EXPECT_FLOAT_EQ(star.y1, 220);
  // Four frames side by side take a quarter of the width each, so frame 2 spans u from 0.5 to
  // 0.75.
  for (const Vertex& v : vertices_of(f.batches[1])) EXPECT_TRUE(v.u == 0.5f || v.u == 0.75f) << v.u;
}

TEST_F(BuilderTest, ABackgroundPutsThePicturesCornerAtItsPlace) {
  overlay();
  draw.background("star", 100, 200);
  const Bounds b = bounds(vertices_of(build().batches[0]));
  // The origin (20, 10) plays no part here; as a sprite the left edge would be at 80.
  EXPECT_FLOAT_EQ(b.x0, 100);
  EXPECT_FLOAT_EQ(b.y0, 200);
  EXPECT_FLOAT_EQ(b.x1, 140);
  EXPECT_FLOAT_EQ(b.y1, 230);
}

TEST_F(BuilderTest, AMissingPictureStillShowsAtAPlaceholderSize) {
  overlay();
  draw.sprite("no_such_picture", 0, 10, 10);
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 1u);
  // The name still reaches the texture table although the manifest lacks it.
  EXPECT_TRUE(textures.ids.count("picture:no_such_picture"));
  const Bounds b = bounds(vertices_of(f.batches[0]));
  // Only a visible size is asked for; the exact placeholder size is left free.
  EXPECT_GT(b.x1 - b.x0, 10);
  EXPECT_GT(b.y1 - b.y0, 10);
}

TEST_F(BuilderTest, ShapesCarryTheColourAndAlphaInForce) {
  overlay();
  draw.colour(Colour::hex(0x008000));
  draw.alpha(0.5);
  draw.rect(0, 0, 10, 10);
  const BuiltFrame& f = build();
  // A plain rectangle is drawn with the white texture, so its colour comes wholly from the
  // vertices.
  EXPECT_EQ(f.batches[0].state.texture, textures.id("white"));
  for (const Vertex& v : vertices_of(f.batches[0])) {
    EXPECT_EQ(v.r, 0);
    // 0x80 is 128 and stays so at half alpha: colour is not multiplied by alpha in the vertices.
    // The alpha is 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ(v.g, 128);
    EXPECT_EQ(v.b, 0);
    EXPECT_EQ(v.a, 128);
  }
}

TEST_F(BuilderTest, OpaqueShapesOfTheSceneShareOneCallPerTexture) {
  camera();
  for (int i = 0; i < 10; ++i) {
    draw.transform(0, {10.0 * i, 0, 0});
    // Textures alternate, so drawing in recorded order would take ten calls. The depth test
    // settles what shows, which lets opaque boxes be regrouped, and differing transforms do not
    // split a call.
    draw.box({0, 0, 0}, {1, 1, 1}, i % 2 == 0 ? 0 : 2);
    draw.reset_transform();
  }
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 2u);
  EXPECT_EQ(f.batches[0].state.texture, tex("tex0"));
  EXPECT_EQ(f.batches[1].state.texture, tex("tex2"));
  EXPECT_EQ(f.batches[0].count, 5u * 36);
  EXPECT_TRUE(f.batches[0].state.depth_test && f.batches[0].state.depth_write);
}

TEST_F(BuilderTest, GlowingAndSeeThroughShapesComeAfterTheOpaqueOnesInTheirOrder) {
  camera();
  draw.box({0, 0, 0}, {1, 1, 1}, 0);
  draw.blend(Blend::Additive);
  draw.wall(5, -2.5, 2.5, 2.15, 12.15, "flame");
  draw.blend(Blend::Normal);
  draw.alpha(0.5);
  draw.box({0, 0, 0}, {1, 1, 1}, 2);
  draw.alpha(1);
  // Recorded last but opaque, so it has to move ahead of the flame and the see-through box.
  draw.box({2, 0, 0}, {3, 1, 1}, 2);
  const BuiltFrame& f = build();
  // The two boxes with texture 2 may not merge: one belongs to the opaque part, and the other must
  // stay behind the flame in recorded order.
  ASSERT_EQ(f.batches.size(), 4u);
  EXPECT_EQ(f.batches[0].state.texture, tex("tex0"));
  EXPECT_EQ(f.batches[1].state.texture, tex("tex2"));  // the opaque one
  EXPECT_EQ(f.batches[1].count, 36u);
  EXPECT_EQ(f.batches[2].state.blend, Blend::Additive);
  EXPECT_TRUE(f.batches[2].state.depth_test);
  EXPECT_FALSE(f.batches[2].state.depth_write) << "a flame hides nothing behind it";
  EXPECT_EQ(f.batches[3].state.texture, tex("tex2"));
  EXPECT_EQ(vertices_of(f.batches[3])[0].a, 128);
}

TEST_F(BuilderTest, OverlayDrawersInARowShareTheirProjectionAndCalls) {
  camera();
  draw.box({0, 0, 0}, {1, 1, 1}, 0);
  for (int i = 0; i < 5; ++i) {
    overlay();
    draw.sprite("star", 0, 10.0 * i, 10);
    // Each drawer puts the depth test back on. Nothing is drawn before the next overlay() turns it
    // off, so the switch must not break the batch.
    draw.depth_test(true);
  }
  overlay();
  draw.sprite("strip", 0, 0, 0);
  draw.depth_test(true);
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 3u);
  EXPECT_EQ(f.projections.size(), 3u) << "the view, the camera and one overlay";
  EXPECT_EQ(f.batches[1].count, 5u * 6);
  EXPECT_FALSE(f.batches[1].state.depth_test);
  // Another picture needs another call, but not another projection.
  EXPECT_EQ(f.batches[1].projection, f.batches[2].projection);
}

TEST_F(BuilderTest, TheOrderOfSegmentsIsKept) {
  overlay();
  draw.sprite("star", 0, 0, 0);
  camera();
  draw.box({0, 0, 0}, {1, 1, 1}, 0);
  // The same overlay as before, yet it must not join the first one: the box between them has to be
  // drawn over the first star and under the second.
  overlay();
  draw.sprite("star", 0, 0, 0);
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 3u);
  // Projections are numbered as segments open, so rising indices show that the second overlay got
  // an entry of its own.
  EXPECT_LT(f.batches[0].projection, f.batches[1].projection);
  EXPECT_LT(f.batches[1].projection, f.batches[2].projection);
  EXPECT_EQ(f.batches[1].state.texture, tex("tex0"));
}

TEST_F(BuilderTest, ARoomWithoutASceneDrawsThroughItsViewWithNoDepthTest) {
  draw.perspective({0, 0, 23}, {1, 0, 22.8}, {0, 0, 1}, play::kLens);
  draw.depth_test(true);
  draw.sprite("star", 0, 320, 480);
  // With renders_3d false the recorded perspective and depth test are set aside. The view reads as
  // x, y, width and height, so it covers y from 960 to 1920.
  const BuiltFrame& f = build(false, {0, 960, 640, 960});
  ASSERT_EQ(f.batches.size(), 1u);
  ASSERT_EQ(f.projections.size(), 1u);
  EXPECT_FALSE(f.batches[0].state.depth_test);
  // The view's top-left corner is the screen's top-left corner.
  const gl::Clip corner = gl::transform_point(f.projections[0], {0, 960, 0});
  // y grows downwards in the room but upwards in clip space, so the top edge at 960 lands on +1
  // and the middle, 960 + 480 = 1440, on 0.
  EXPECT_NEAR(corner.nx(), -1, 1e-6);
  EXPECT_NEAR(corner.ny(), 1, 1e-6);
  const gl::Clip centre = gl::transform_point(f.projections[0], {320, 1440, 0});
  EXPECT_NEAR(centre.nx(), 0, 1e-6);
  EXPECT_NEAR(centre.ny(), 0, 1e-6);
}

TEST_F(BuilderTest, OverlayTextIsLaidOutForTheStretchedOverlay) {
  overlay();
  draw.text("007", 20, 200, "debug");
  // Measured now, because the second build below writes over the same frame.
  const Bounds in_overlay = bounds(vertices_of(build().batches[0]));
  draw.begin_frame();
  draw.ortho(0, 0, 640, 960);
  draw.text("007", 20, 200, "debug");
  const Bounds in_room = bounds(vertices_of(build(false).batches[0]));
  // Filling one screen, 640 x 480 has half the units down of 640 x 960 for as many across. Each
  // unit is then twice as tall against its width, so letters of equal height need twice the units
  // across to keep their shape.
  EXPECT_NEAR(in_overlay.x1 - in_overlay.x0, 2 * (in_room.x1 - in_room.x0), 0.5);
  EXPECT_NEAR(in_overlay.y1 - in_overlay.y0, in_room.y1 - in_room.y0, 0.01);
  EXPECT_GE(in_room.x0, 20);
  EXPECT_GE(in_room.y0, 200) << "(x, y) is the top-left corner";
  EXPECT_LT(in_room.y1, 200 + fonts.line_height("debug"));
}

TEST_F(BuilderTest, TextInAnUnknownFontUsesTheFallbackFont) {
  overlay();
  draw.text("skor", 0, 0, "font_that_is_not_there");
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 1u);
  EXPECT_GT(f.batches[0].count, 0u);
  // The table is asked under the name the caller gave, not the fallback's, although the glyphs are
  // laid out with a font that exists.
  EXPECT_TRUE(textures.ids.count("font:font_that_is_not_there")) << "the texture table reports it";
}

TEST_F(BuilderTest, LaterShapesOfOneObjectGiveWayWhereTheyShareAPlane) {
  camera();
  draw.transform(0, {40, 0, 0});
  draw.box({1.5, -2.5, 0.45}, {3.5, 2.5, 0}, 0);  // a held key
  // Both tops lie at z 0.45, where the depth test alone could flicker between them. The shape
  // drawn later in the same transform is the one moved back.
  draw.box({1.2, -2.7, 0.45}, {4.2, 2.7, 0}, 2);  // and its base, level with it
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 2u);
  const gl::Mat4& m = f.projections[static_cast<size_t>(f.batches[0].projection)];
  // Each box starts with its top face's corner (x1, y1) at the top.
  const Vertex key = vertices_of(f.batches[0])[0], base = vertices_of(f.batches[1])[0];
  EXPECT_FLOAT_EQ(key.x, 41.5f);
  EXPECT_FLOAT_EQ(key.z, 0.45f);
  // The shifted corner is compared on screen, not by its coordinates: moving it along the line of
  // sight changes x, y and z a little but keeps its place in the picture.
  const gl::Clip placed = gl::transform_point(m, {base.x, base.y, base.z});
  // Where the corner was asked for: 40 + 1.2 along x, at the base's own y and height.
  const gl::Clip asked = gl::transform_point(m, {41.2, -2.7, 0.45});
  EXPECT_NEAR(placed.nx(), asked.nx(), 1e-5) << "same place on screen";
  EXPECT_NEAR(placed.ny(), asked.ny(), 1e-5);
  EXPECT_GT(placed.nz(), asked.nz()) << "but a little further away, so the key shows";
  // The shift has to stay too small to see.
  EXPECT_NEAR(base.z, 0.45, 0.01);
}

}  // namespace
}  // namespace lajur

namespace lajur {
namespace {

using gl::CellMap;

// Cells of 8 texels; a cell keeps its kind only when its neighbours share
// it, so a clear cell beside a solid one is drawn, blended, as mixed.
TEST(CellMapTest, ClearAndSolidCellsNeedNeighboursOfTheirKind) {
  // One picture made by columns_picture and the map expected of it, its rects in texture
  // coordinates from 0 to 1.
  struct Case {
    const char* what;
    int clear_to, solid_from;
    bool all_solid, worth_splitting;
    std::vector<CellMap::Rect> rects;
  };
  // Eight cells across. With the edge at 32, cells 0 to 3 are clear and 4 to 7 solid, but 3 and 4
  // touch the other kind and turn mixed: texels 24 to 40. With the edge at 29, cell 3 is itself
  // mixed and turns 2 and 4 mixed too: 16 to 40. A wholly clear picture is worth splitting, as it
  // leaves nothing to draw.
  const std::vector<Case> cases = {
      {"all solid", 0, 0, true, false, {{0, 0, 1, 1, CellMap::Solid}}},
      {"all clear", 64, 64, false, true, {}},
      {"half covered everywhere", 0, 64, false, false, {{0, 0, 1, 1, CellMap::Mixed}}},
      {"clear left, solid right",
       32,
       32,
       false,
       true,
       {{24 / 64.0f, 0, 40 / 64.0f, 1, CellMap::Mixed}, {40 / 64.0f, 0, 1, 1, CellMap::Solid}}},
      {"an edge inside a cell",
       29,
       29,
       false,
       true,
       {{16 / 64.0f, 0, 40 / 64.0f, 1, CellMap::Mixed}, {40 / 64.0f, 0, 1, 1, CellMap::Solid}}},
  };
  for (const Case& c : cases) {
    // 20 is not a multiple of 8: the last row of cells is only 4 texels high, and the rects must
    // still end at v = 1.
    const std::vector<std::uint8_t> rgba = columns_picture(64, 20, c.clear_to, c.solid_from);
    const CellMap m = CellMap::of(rgba.data(), 64, 20, 8);
    EXPECT_EQ(m.all_solid, c.all_solid) << c.what;
    EXPECT_EQ(m.worth_splitting, c.worth_splitting) << c.what;
    ASSERT_EQ(m.rects.size(), c.rects.size()) << c.what;
    for (size_t i = 0; i < c.rects.size(); ++i) {
      EXPECT_FLOAT_EQ(m.rects[i].u0, c.rects[i].u0) << c.what << " rect " << i;
      EXPECT_FLOAT_EQ(m.rects[i].u1, c.rects[i].u1) << c.what << " rect " << i;
      EXPECT_FLOAT_EQ(m.rects[i].v0, c.rects[i].v0) << c.what << " rect " << i;
      EXPECT_FLOAT_EQ(m.rects[i].v1, c.rects[i].v1) << c.what << " rect " << i;
      EXPECT_EQ(m.rects[i].kind, c.rects[i].kind) << c.what << " rect " << i;
    }
  }
}

// A clear hole in the middle of a solid picture: the pieces around it
// cover the picture, rows of the same shape merged into one piece.
TEST(CellMapTest, PiecesLeaveOutOnlyTheClearMiddle) {
  const int w = 48, h = 48;
  std::vector<std::uint8_t> rgba(static_cast<size_t>(w * h * 4), 255);
  // Only alpha is cleared while the colour stays 255, so a cell has to be judged clear by alpha.
  for (int y = 16; y < 32; ++y)
    for (int x = 8; x < 40; ++x) rgba[static_cast<size_t>((y * w + x) * 4 + 3)] = 0;
  const CellMap m = CellMap::of(rgba.data(), w, h, 4);
  double area = 0, clear_hit = 0;
  for (const CellMap::Rect& r : m.rects) {
    area += (r.u1 - r.u0) * (r.v1 - r.v0);
    // The overlap of each piece with the inner clear block, 4 texels in from the hole's edge.
    const double ox = std::max(0.0, std::min<double>(r.u1, 36.0 / w) - std::max<double>(r.u0, 12.0 / w));
    // Without the clamp at 0, a piece lying clear of the block on both axes would give two
    // negative sides and count as an overlap.
    const double oy = std::max(0.0, std::min<double>(r.v1, 28.0 / h) - std::max<double>(r.v0, 20.0 / h));
    clear_hit += ox * oy;
  }
  // The hole is 32 x 16 texels. Losing a 4 texel cell on each side leaves 24 x 8 undrawn: 192 of
  // 2304.
  EXPECT_NEAR(area, 1 - (24.0 * 8.0) / (w * h), 1e-6);  // all but the hole less a cell all round
  EXPECT_LT(clear_hit, 1e-6);
  // There are 12 rows of cells, each needing at least one piece, so 8 or fewer is possible only
  // when rows merge.
  EXPECT_LE(m.rects.size(), 8u);
}

// Adds cell maps to the builder's fixture. A map must be in the table before build() runs, which
// is when the builder turns shapes into pieces.
class PictureSplitTest : public BuilderTest {
 protected:
  // "star" (40 x 30 units, origin 20, 10): its left half clear, right half solid.
  void map_star() {
    // The texel size need not match the 40 x 30 units in the manifest, since map pieces are
    // fractions of the picture.
    const std::vector<std::uint8_t> rgba = columns_picture(64, 16, 32, 32);
    textures.maps[tex("star")] = CellMap::of(rgba.data(), 64, 16, 8);
  }
  // Half the cross product of two sides for each triangle, without its sign, so the winding does
  // not matter. Overlapping pieces would count twice and show up as too much area.
  static double area(const std::vector<Vertex>& vs) {
    double a = 0;
    for (size_t i = 0; i + 2 < vs.size(); i += 3)
      a += std::abs((vs[i + 1].x - vs[i].x) * (vs[i + 2].y - vs[i].y) -
                    (vs[i + 2].x - vs[i].x) * (vs[i + 1].y - vs[i].y)) /
           2;
    return a;
  }
};

TEST_F(PictureSplitTest, ASpriteIsDrawnOnlyWhereItsPictureIsNotClear) {
  map_star();
  overlay();
  draw.sprite("star", 0, 100, 50);  // spans x 80..120, y 40..70
  const BuiltFrame& f = build();
  // The solid piece comes in a batch of its own, ahead of the mixed one.
  ASSERT_EQ(f.batches.size(), 2u);
  EXPECT_TRUE(f.batches[0].state.solid);
  EXPECT_FALSE(f.batches[1].state.solid);
  for (const Batch& b : f.batches)
    for (const Vertex& v : vertices_of(b)) {
      // Every corner lies where the whole sprite's texture coordinates put it.
      EXPECT_NEAR(v.x, 80 + 40 * v.u, 1e-4);
      EXPECT_NEAR(v.y, 40 + 30 * v.v, 1e-4);
      EXPECT_GE(v.u, 24 / 64.0f - 1e-6f);  // nothing left of the mixed cell beside the solid half
    }
  // Solid texels run from 40 to 64, so 24/64 of 40 units is 15 wide and the area 450. The mixed
  // strip, texels 24 to 40, is 10 wide with area 300; the other 15 units are not drawn.
  EXPECT_NEAR(area(vertices_of(f.batches[0])), 40 * (24 / 64.0) * 30, 1e-3);
  EXPECT_NEAR(area(vertices_of(f.batches[1])), 40 * (16 / 64.0) * 30, 1e-3);
}

TEST_F(PictureSplitTest, SeeThroughOrGlowingPiecesAreNeverSolid) {
  map_star();
  overlay();
  draw.alpha(0.5);
  draw.sprite("star", 0, 100, 50);
  draw.alpha(1);
  draw.blend(Blend::Additive);
  draw.sprite("star", 0, 300, 50);
  // Solid depends on the drawing state as well as the texels: half alpha or additive blending
  // rules it out even for the right half of the star.
  for (const Batch& b : build().batches) EXPECT_FALSE(b.state.solid);
}

TEST_F(PictureSplitTest, ShapesWithAWhollySolidTextureAreSolidUnlessSeeThrough) {
  const std::vector<std::uint8_t> rgba = columns_picture(16, 16, 0, 0);
  // The rule holds for boxes in the scene too, not just for sprites.
  textures.maps[tex("tex2")] = CellMap::of(rgba.data(), 16, 16, 8);
  camera();
  draw.box({1.5, -2.5, 1.45}, {3.5, 2.5, 0}, 2);
  draw.alpha(0.5);
  draw.transform(0, {10, 0, 0});
  draw.box({1.5, -2.5, 1.45}, {3.5, 2.5, 0}, 2);
  const BuiltFrame& f = build();
  ASSERT_EQ(f.batches.size(), 2u);
  EXPECT_TRUE(f.batches[0].state.solid);
  EXPECT_FALSE(f.batches[1].state.solid);
}

// Each shrunk texel is the average of the area it covers, part texels weighed by their share.
TEST(ShrinkTest, TexelsAverageTheAreaTheyCover) {
  gl::Image img{3, 2, {}};
  const int values[6] = {0, 30, 90, 60, 120, 210};
  for (int v : values)
    for (int ch = 0; ch < 4; ++ch) img.rgba.push_back(static_cast<std::uint8_t>(v));
  // Going from 3 x 2 to 2 x 1, each new texel covers one and a half columns of both rows, so the
  // middle column is shared equally.
  const gl::Image out = gl::shrink(img, 2, 1);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 1);
  // Left: all of texels 0 and 3, half of 1 and 4, over 3 texels' worth.
  EXPECT_EQ(out.rgba[0], std::lround((0 + 60 + 0.5 * (30 + 120)) / 3.0));
  // Index 4 is the second texel's first channel: (300 + 75) / 3 = 125, against (60 + 75) / 3 = 45
  // on the left.
  EXPECT_EQ(out.rgba[4], std::lround((90 + 210 + 0.5 * (30 + 120)) / 3.0));
  EXPECT_EQ(gl::shrink(img, 5, 5).width, 3) << "never grows";
}

}  // namespace
}  // namespace lajur
