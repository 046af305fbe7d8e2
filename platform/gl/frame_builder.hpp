// Turns one recorded frame (the Draw commands) into vertices and a short
// list of draw calls, without touching GL, so the batching can be tested.
//
// Every shape becomes triangles in the coordinates of its projection (the
// model transform is applied here), textured and coloured per vertex, so
// consecutive shapes that share a texture and state share one draw call.
// Under a perspective projection the opaque shapes are grouped by texture
// (the depth test sorts them), and everything blended is drawn after them
// in command order. Rooms without a 3D scene draw through their view, with
// no depth test, whatever the commands ask.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/draw/draw.hpp"
#include "platform/engine/room.hpp"
#include "platform/gl/gl_math.hpp"

namespace lajur {
class FontBook;
}

namespace lajur::gl {

class PictureBook;

struct Vertex {
  float x, y, z, u, v;
  std::uint8_t r, g, b, a;
};

struct BatchState {
  int texture = 0;
  Blend blend = Blend::Normal;
  bool depth_test = false, depth_write = false;
  bool solid = false;  // every texel drawn is fully opaque: no blending needed
  bool operator==(const BatchState&) const = default;
};

struct Batch {
  BatchState state;
  int projection = 0;  // into BuiltFrame::projections
  std::uint32_t first = 0, count = 0;
};

struct BuiltFrame {
  std::vector<Vertex> vertices;
  std::vector<Batch> batches;
  std::vector<Mat4> projections;
  void clear();
};

// Where a picture is clear, solid or neither, in square cells of its
// texels. A cell counts as clear or solid only when its neighbours are too,
// so filtering never reaches past it. The picture's non-clear part comes as
// rectangles in texture coordinates (0..1), solid ones and mixed ones.
struct CellMap {
  enum Kind : std::uint8_t { Clear, Solid, Mixed };
  struct Rect {
    float u0, v0, u1, v1;
    Kind kind;
  };
  std::vector<Rect> rects;
  bool all_solid = false;
  bool worth_splitting = false;  // enough of it is clear or solid to gain from drawing it in pieces

  // From premultiplied RGBA texels, `w` x `h`.
  static CellMap of(const std::uint8_t* rgba, int w, int h, int cell);
};

// Text in a font that the font book does not know is drawn in this one.
inline constexpr std::string_view kFallbackFont = "debug";

// Texture ids for what the commands name. A picture or font that is missing
// gets a visible placeholder; the table reports it once.
class TextureTable {
 public:
  virtual ~TextureTable() = default;
  virtual int picture(std::string_view name) = 0;
  virtual int font(std::string_view font) = 0;
  virtual int white() = 0;
  // The picture's cells, or none when it is not worth knowing.
  virtual const CellMap* cells(int /*texture*/) { return nullptr; }
};

class FrameBuilder {
 public:
  FrameBuilder(const PictureBook& pictures, const FontBook& fonts, TextureTable& textures);

  // `view` is the room's view; `renders_3d` whether the room has a 3D scene.
  void build(const Draw& draw, const View& view, bool renders_3d, BuiltFrame* out);

 private:
  struct Run {
    BatchState state;
    std::uint32_t first, count;
  };
  struct Bucket {
    BatchState state;
    std::vector<Vertex> vertices;
  };

  void run(const Draw& draw, const DrawCmd& c);
  void set_projection(const Mat4& m, bool perspective, double stretch);
  void end_segment();
  void submit(int texture, const DrawCmd& c, bool solid = false);
  // A sprite's quad (in shape_), in pieces where its picture is clear or solid.
  void submit_picture(int texture, const DrawCmd& c);
  void emit(const BatchState& state, const Vertex* v, std::uint32_t n);
  Vec3 away_from_eye(Vec3 p, double distance) const;

  void quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u0, float v0, float u1, float v1);
  void box(const DrawCmd& c);
  void floor(const DrawCmd& c);
  void wall(const Draw& draw, const DrawCmd& c);
  // The picture's origin goes at (x, y), or its top-left corner when not `at_origin`.
  void sprite(std::string_view name, int frame, double x, double y, double xscale, double yscale,
              bool at_origin = true);
  void text(const Draw& draw, const DrawCmd& c);
  void rect(const DrawCmd& c);

  const PictureBook& pictures_;
  const FontBook& fonts_;
  TextureTable& textures_;
  BuiltFrame* out_ = nullptr;

  // State while a frame is built.
  bool scene_ = false;        // the room renders in 3D
  bool perspective_ = false;  // the current projection
  double stretch_ = 1;        // of the current projection, for text
  bool depth_test_ = false;
  Blend blend_ = Blend::Normal;
  ModelTransform transform_;
  int shapes_in_object_ = 0;  // since the last transform
  Vec3 eye_;
  std::vector<Vertex> shape_;

  // The current segment: everything under one projection.
  std::vector<Bucket> opaque_;
  size_t opaque_used_ = 0;
  std::vector<Vertex> ordered_vertices_;
  std::vector<Run> ordered_;
};

}  // namespace lajur::gl
