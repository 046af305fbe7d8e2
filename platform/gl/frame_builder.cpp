/*
 * Replays a recorded frame's commands into one vertex array and a list of batches. build resets
 * the per-frame state and runs the commands in order; a shape method fills shape_ with triangles,
 * submit moves and colours them, and emit files them in an opaque bucket or at the end of the
 * ordered runs. Those pending lists belong to one projection, so set_projection and the end of
 * build call end_segment, which writes them out in draw order. CellMap::of stands apart: it
 * divides a picture into the solid and mixed rectangles that submit_picture draws from.
 */
#include "platform/gl/frame_builder.hpp"

#include <algorithm>
#include <cmath>

#include "platform/draw/fonts.hpp"
#include "platform/gl/pictures.hpp"

namespace lajur::gl {

namespace {

// A picture that is missing from the manifest still shows, this big.
constexpr double kPlaceholderSize = 32;
// Faces of one object that lie in one plane (a held fret's key top and its
// base top) would fight over the depth test; each later shape of the
// object sits this much further from the eye, along the line of sight, so
// the earlier one shows everywhere alike. Far below anything visible.
constexpr double kCoplanarNudge = 0.01;

// Clamped first, since a value outside 0..255 would wrap in the cast. Rounding makes 0.5 into 128
// and 0.999 into 255, which submit then treats as opaque.
std::uint8_t alpha_byte(float a) { return static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255)); }

}  // namespace

void BuiltFrame::clear() {
  vertices.clear();
  batches.clear();
  projections.clear();
}

FrameBuilder::FrameBuilder(const PictureBook& pictures, const FontBook& fonts, TextureTable& textures)
    : pictures_(pictures), fonts_(fonts), textures_(textures) {}

void FrameBuilder::build(const Draw& draw, const View& view, bool renders_3d, BuiltFrame* out) {
  out_ = out;
  out->clear();
  scene_ = renders_3d;
  depth_test_ = renders_3d;
  blend_ = Blend::Normal;
  transform_ = {};
  shapes_in_object_ = 0;
  opaque_used_ = 0;
  ordered_vertices_.clear();
  ordered_.clear();
  // Until a projection command comes, the room's view fills the game area.
  set_projection(ortho_y_down(view.x, view.y, view.w, view.h), false, 1.5 * view.w / view.h);
  for (const DrawCmd& c : draw.commands()) run(draw, c);
  // Shapes since the last projection change are still pending, and writing them out needs out_.
  end_segment();
  out_ = nullptr;
}

void FrameBuilder::run(const Draw& draw, const DrawCmd& c) {
  switch (c.op) {
    case DrawOp::Perspective:
      // A room without a 3D scene keeps its view.
      if (scene_) {
        eye_ = {c.a[0], c.a[1], c.a[2]};
        set_projection(scene_projection(eye_, {c.a[3], c.a[4], c.a[5]}, {c.a[6], c.a[7], c.a[8]},
                                        Lens{c.a[9], c.a[10], c.a[11], c.a[12]}),
                       true, 1);
      }
      break;
    case DrawOp::Ortho:
      // The rectangle fills the 640 x 960 game area: its units stretch by this much.
      set_projection(ortho_y_down(c.a[0], c.a[1], c.a[2], c.a[3]), false, 1.5 * c.a[2] / c.a[3]);
      break;
    case DrawOp::DepthTest: depth_test_ = scene_ && c.i != 0; break;
    case DrawOp::SetBlend: blend_ = static_cast<Blend>(c.i); break;
    case DrawOp::SetColour:
    case DrawOp::SetAlpha: break;  // every shape carries the colour and alpha in force
    case DrawOp::Transform:
      transform_ = ModelTransform::make(c.a[0], {c.a[1], c.a[2], c.a[3]});
      shapes_in_object_ = 0;
      break;
    case DrawOp::ResetTransform:
      transform_ = {};
      shapes_in_object_ = 0;
      break;
    case DrawOp::Box: box(c); break;
    case DrawOp::Floor: floor(c); break;
    case DrawOp::Wall: wall(draw, c); break;
    case DrawOp::Sprite: {
      shape_.clear();
      const std::string_view name = draw.text_of(c);
      sprite(name, static_cast<int>(c.a[4]), c.a[0], c.a[1], c.a[2], c.a[3]);
      submit_picture(textures_.picture(name), c);
      break;
    }
    case DrawOp::Background: {
      shape_.clear();
      const std::string_view name = draw.text_of(c);
      // A background ignores the picture's origin: its corner goes at (x, y).
      sprite(name, 0, c.a[0], c.a[1], 1, 1, false);
      submit_picture(textures_.picture(name), c);
      break;
    }
    case DrawOp::Text: text(draw, c); break;
    case DrawOp::Rect: rect(c); break;
  }
}

// The flag and the stretch are stored even when the matrix is unchanged. Pending shapes must be
// written out before a new matrix is pushed, because end_segment gives them the index of the last
// one. Only the last matrix is compared, so switching A, B, A stores three.
void FrameBuilder::set_projection(const Mat4& m, bool perspective, double stretch) {
  perspective_ = perspective;
  stretch_ = stretch;
  if (!out_->projections.empty() && out_->projections.back() == m) return;
  end_segment();
  out_->projections.push_back(m);
}

// Buckets go first, so that the opaque shapes are in the depth buffer before the ordered ones
// blend over them. Vertices that follow the last batch in the same state and projection extend it:
// 36 followed by 6 more become one batch of 42.
void FrameBuilder::end_segment() {
  const int projection = static_cast<int>(out_->projections.size()) - 1;
  auto append = [&](const BatchState& state, const Vertex* v, std::uint32_t n) {
    if (n == 0) return;
    const auto first = static_cast<std::uint32_t>(out_->vertices.size());
    out_->vertices.insert(out_->vertices.end(), v, v + n);
    if (!out_->batches.empty()) {
      Batch& last = out_->batches.back();
      if (last.state == state && last.projection == projection && last.first + last.count == first) {
        last.count += n;
        return;
      }
    }
    out_->batches.push_back({state, projection, first, n});
  };
  for (size_t i = 0; i < opaque_used_; ++i) {
    Bucket& b = opaque_[i];
    append(b.state, b.vertices.data(), static_cast<std::uint32_t>(b.vertices.size()));
    // Emptied but not dropped: emit reuses the bucket and its storage in the next segment.
    b.vertices.clear();
  }
  for (const Run& r : ordered_) append(r.state, ordered_vertices_.data() + r.first, r.count);
  opaque_used_ = 0;
  ordered_vertices_.clear();
  ordered_.clear();
}

// `solid` is the caller's word that the texels drawn are opaque. It holds only with normal
// blending and full alpha, and under those a picture whose cells are all solid gets it unasked. An
// empty shape returns before it uses up a nudge step.
void FrameBuilder::submit(int texture, const DrawCmd& c, bool solid) {
  if (shape_.empty()) return;
  const Colour rgb = Colour::hex(static_cast<std::uint32_t>(c.i));
  const std::uint8_t a = alpha_byte(c.alpha);
  if (blend_ != Blend::Normal || a != 255) solid = false;
  if (const CellMap* m = textures_.cells(texture); m && m->all_solid && blend_ == Blend::Normal && a == 255)
    solid = true;
  // The first shape submitted for an object moves by 0, the second by 0.01, the third by 0.02.
  const double nudge = perspective_ ? kCoplanarNudge * shapes_in_object_++ : 0;
  // This overwrites shape_, so a caller that needs the untransformed corners later must copy them
  // first.
  for (Vertex& v : shape_) {
    Vec3 p = transform_.apply({v.x, v.y, v.z});
    if (nudge > 0) p = away_from_eye(p, nudge);
    v.x = static_cast<float>(p.x), v.y = static_cast<float>(p.y), v.z = static_cast<float>(p.z);
    v.r = rgb.r, v.g = rgb.g, v.b = rgb.b, v.a = a;
  }
  // Additive shapes (flames) glow over what is behind them and hide nothing.
  const BatchState state{texture, blend_, depth_test_, depth_test_ && blend_ == Blend::Normal, solid};
  emit(state, shape_.data(), static_cast<std::uint32_t>(shape_.size()));
}

// Clear pieces are left out and solid ones drawn without blending: what
// shows is the same, and a whole-screen picture that is mostly clear or
// solid costs a software renderer far less. The pieces do not overlap, so
// their order does not matter.
void FrameBuilder::submit_picture(int texture, const DrawCmd& c) {
  const CellMap* m = textures_.cells(texture);
  // The cell map covers the whole picture, so only a quad that shows all of it, from (0, 0) to (1,
  // 1), can be split. A single frame of a strip fails this test and is drawn in one piece.
  if (!m || !m->worth_splitting || shape_.size() != 6 || shape_[0].u != 0 || shape_[0].v != 0 || shape_[2].u != 1 ||
      shape_[2].v != 1) {
    submit(texture, c);
    return;
  }
  // In quad's vertex order these are p0, p1 and p3, copied because shape_ is refilled below.
  const Vertex corner = shape_[0], across = shape_[1], down = shape_[5];
  auto at = [&](float u, float v) {
    // In double, so that the far edges land exactly on the whole quad's corners.
    auto mix = [&](double a, double b, double d) { return a + (b - a) * u + (d - a) * v; };
    return Vec3{mix(corner.x, across.x, down.x), mix(corner.y, across.y, down.y), mix(corner.z, across.z, down.z)};
  };
  // Two submits, because `solid` is part of the batch state. Under perspective, mixed pieces that
  // follow solid ones are thus nudged one step further.
  for (const CellMap::Kind kind : {CellMap::Solid, CellMap::Mixed}) {
    shape_.clear();
    for (const CellMap::Rect& r : m->rects)
      if (r.kind == kind) quad(at(r.u0, r.v0), at(r.u1, r.v0), at(r.u1, r.v1), at(r.u0, r.v1), r.u0, r.v0, r.u1, r.v1);
    submit(texture, c, kind == CellMap::Solid);
  }
}

CellMap CellMap::of(const std::uint8_t* rgba, int w, int h, int cell) {
  // Rounded up so that a partial cell at the right or bottom edge counts: 100 texels in cells of
  // 32 make 4 columns, the last 4 texels wide. `cell` must be positive.
  const int cols = (w + cell - 1) / cell, rows = (h + cell - 1) / cell;
  // What each cell's own texels are.
  std::vector<Kind> own(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < cols; ++col) {
      bool any = false, all = true;
      for (int y = r * cell; y < std::min(h, (r + 1) * cell); ++y)
        for (int x = col * cell; x < std::min(w, (col + 1) * cell); ++x) {
          const std::uint8_t a =
              rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3];
          any = any || a != 0;
          all = all && a == 255;
        }
      own[static_cast<size_t>(r * cols + col)] = !any ? Clear : all ? Solid : Mixed;
    }
  // A cell keeps its kind only when every neighbour has it too.
  auto kind_at = [&](int col, int r) {
    // Clamping makes cells at the border compare with themselves, so the picture's edge alone
    // makes nothing mixed. A 5 x 5 block of solid cells amid clear ones keeps only its inner 3 x 3
    // as solid.
    const Kind k = own[static_cast<size_t>(r * cols + col)];
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int nc = std::clamp(col + dc, 0, cols - 1), nr = std::clamp(r + dr, 0, rows - 1);
        if (own[static_cast<size_t>(nr * cols + nc)] != k) return Mixed;
      }
    return k;
  };
  CellMap m;
  size_t gained = 0, solid = 0;
  std::vector<size_t> open;  // rects that reach the row above
  for (int r = 0; r < rows; ++r) {
    std::vector<size_t> reaching;
    // Equal cells of a row join into one run. A run with the same span and kind as a rectangle
    // that reached the row above lengthens it instead of starting another.
    for (int col = 0; col < cols;) {
      const Kind k = kind_at(col, r);
      int end = col + 1;
      while (end < cols && kind_at(end, r) == k) ++end;
      if (k != Mixed) gained += static_cast<size_t>(end - col);
      if (k == Solid) solid += static_cast<size_t>(end - col);
      if (k != Clear) {
        const float u0 = static_cast<float>(col * cell) / static_cast<float>(w);
        const float u1 = static_cast<float>(std::min(w, end * cell)) / static_cast<float>(w);
        const float v1 = static_cast<float>(std::min(h, (r + 1) * cell)) / static_cast<float>(h);
        // Exact float comparison works here because equal columns go through the same arithmetic.
        const auto same = std::find_if(open.begin(), open.end(), [&](size_t i) {
          return m.rects[i].u0 == u0 && m.rects[i].u1 == u1 && m.rects[i].kind == k;
        });
        if (same != open.end()) {
          m.rects[*same].v1 = v1;
          reaching.push_back(*same);
        } else {
          m.rects.push_back({u0, static_cast<float>(r * cell) / static_cast<float>(h), u1, v1, k});
          reaching.push_back(m.rects.size() - 1);
        }
      }
      col = end;
    }
    // Only rectangles that touch this row may grow in the next; one row's gap ends them.
    open = std::move(reaching);
  }
  const size_t all = own.size();
  // An all-solid picture is not split, as submit already draws its whole quad as solid. Otherwise
  // a quarter of the cells must be clear or solid: 25 of 100 is enough, 24 is not.
  m.all_solid = solid == all;
  m.worth_splitting = !m.all_solid && gained * 4 >= all;
  return m;
}

// Moving along the ray from the eye changes the depth but not the place on the screen. At distance
// 100, a step of 0.01 scales the offset by 1.0001. A point at the eye has no direction and stays
// put.
Vec3 FrameBuilder::away_from_eye(Vec3 p, double distance) const {
  const Vec3 d{p.x - eye_.x, p.y - eye_.y, p.z - eye_.z};
  const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len == 0) return p;
  const double k = distance / len;
  return {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k};
}

void FrameBuilder::emit(const BatchState& state, const Vertex* v, std::uint32_t n) {
  // Only these shapes may leave command order, since the depth test settles what shows. A single
  // vertex with alpha below 255 keeps the shape in order.
  const bool opaque =
      perspective_ && state.depth_write && std::all_of(v, v + n, [](const Vertex& x) { return x.a == 255; });
  if (opaque) {
    // Buckets from opaque_used_ on are left over from earlier segments and hold a stale state, so
    // the search must stop before them.
    auto it = std::find_if(opaque_.begin(), opaque_.begin() + static_cast<std::ptrdiff_t>(opaque_used_),
                           [&](const Bucket& b) { return b.state == state; });
    if (it == opaque_.begin() + static_cast<std::ptrdiff_t>(opaque_used_)) {
      if (opaque_used_ == opaque_.size()) opaque_.emplace_back();
      it = opaque_.begin() + static_cast<std::ptrdiff_t>(opaque_used_++);
      it->state = state;
    }
    it->vertices.insert(it->vertices.end(), v, v + n);
    return;
  }
  const auto first = static_cast<std::uint32_t>(ordered_vertices_.size());
  ordered_vertices_.insert(ordered_vertices_.end(), v, v + n);
  // Joins only the latest run: order matters here, so states A, B, A stay three runs.
  if (!ordered_.empty() && ordered_.back().state == state) ordered_.back().count += n;
  else ordered_.push_back({state, first, n});
}

// Two triangles p0 p1 p2, p0 p2 p3; p0 takes (u0, v0) and p2 (u1, v1).
void FrameBuilder::quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u0, float v0, float u1, float v1) {
  auto put = [&](Vec3 p, float u, float v) {
    shape_.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), u, v, 0, 0, 0, 0});
  };
  put(p0, u0, v0), put(p1, u1, v0), put(p2, u1, v1);
  put(p0, u0, v0), put(p2, u1, v1), put(p3, u0, v1);
}

void FrameBuilder::box(const DrawCmd& c) {
  shape_.clear();
  // The corners may come in either order; sorting makes z1 the top, where the sides start with v =
  // 0. The faces are not all wound the same way seen from outside, so face culling would drop
  // some. They share one submit and so one nudge.
  const double x0 = std::min(c.a[0], c.a[3]), x1 = std::max(c.a[0], c.a[3]);
  const double y0 = std::min(c.a[1], c.a[4]), y1 = std::max(c.a[1], c.a[4]);
  const double z0 = std::min(c.a[2], c.a[5]), z1 = std::max(c.a[2], c.a[5]);
  const auto h = static_cast<float>(c.a[6]), v = static_cast<float>(c.a[7]);
  // Top and bottom: along x and y. Sides: along the floor, then down from the top.
  quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, 0, 0, h, v);
  quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, 0, 0, h, v);
  quad({x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}, 0, 0, h, v);
  quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, 0, 0, h, v);
  quad({x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, 0, 0, h, v);
  quad({x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, {x1, y0, z0}, 0, 0, h, v);
  submit(textures_.picture(texture_slot_picture(static_cast<int>(c.a[8]))), c);
}

void FrameBuilder::floor(const DrawCmd& c) {
  shape_.clear();
  const double x1 = c.a[0], y1 = c.a[1], z1 = c.a[2], x2 = c.a[3], y2 = c.a[4], z2 = c.a[5];
  // z goes with y: the floor slopes from z1 at y1 to z2 at y2 and is level along x.
  quad({x1, y1, z1}, {x2, y1, z1}, {x2, y2, z2}, {x1, y2, z2}, 0, 0, static_cast<float>(c.a[6]),
       static_cast<float>(c.a[7]));
  submit(textures_.picture(texture_slot_picture(static_cast<int>(c.a[8]))), c);
}

void FrameBuilder::wall(const Draw& draw, const DrawCmd& c) {
  shape_.clear();
  const double x = c.a[0], y1 = c.a[1], y2 = c.a[2], z1 = c.a[3], z2 = c.a[4];
  const std::string_view name = draw.text_of(c);
  const Picture* p = pictures_.find(name);
  // Shows only the first frame of a strip: with 4 frames, u ends at 0.25.
  const float u1 = p ? 1.0f / static_cast<float>(p->frames) : 1.0f;
  quad({x, y1, z2}, {x, y2, z2}, {x, y2, z1}, {x, y1, z1}, 0, 0, u1, 1);
  submit_picture(textures_.picture(name), c);
}

void FrameBuilder::sprite(std::string_view name, int frame, double x, double y, double xscale, double yscale,
                          bool at_origin) {
  const Picture* p = pictures_.find(name);
  const double w = p ? p->width : kPlaceholderSize, h = p ? p->height : kPlaceholderSize;
  const int frames = p ? p->frames : 1;
  // The second modulo brings negative frames into range: with 4 frames, -1 gives 3 and 5 gives 1.
  const int f = ((frame % frames) + frames) % frames;
  const double ox = p && at_origin ? p->origin_x : 0, oy = p && at_origin ? p->origin_y : 0;
  // The origin scales with the picture, so a negative scale mirrors about it: x = 100, origin 16,
  // width 64 and scale -1 give left 116 and right 52.
  const double left = x - ox * xscale, top = y - oy * yscale;
  const double right = left + w * xscale, bottom = top + h * yscale;
  const auto u0 = static_cast<float>(f) / static_cast<float>(frames);
  const auto u1 = static_cast<float>(f + 1) / static_cast<float>(frames);
  quad({left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}, u0, 0, u1, 1);
}

void FrameBuilder::text(const Draw& draw, const DrawCmd& c) {
  shape_.clear();
  const std::string_view asked = draw.font_of(c);
  // Only the layout uses the fallback name; the texture table is asked for the original one, so
  // that it can notice the missing font.
  const std::string_view font = fonts_.has(asked) ? asked : kFallbackFont;
  const double x = c.a[0], y = c.a[1];
  fonts_.layout(draw.text_of(c), font, c.a[2], stretch_, [&](const GlyphQuad& g) {
    quad({x + g.x0, y + g.y0, 0}, {x + g.x1, y + g.y0, 0}, {x + g.x1, y + g.y1, 0}, {x + g.x0, y + g.y1, 0}, g.u0, g.v0,
         g.u1, g.v1);
  });
  submit(textures_.font(asked), c);
}

void FrameBuilder::rect(const DrawCmd& c) {
  shape_.clear();
  const double x1 = c.a[0], y1 = c.a[1], x2 = c.a[2], y2 = c.a[3];
  // The corners are used unsorted; swapped ones only change the winding and the texture's
  // direction.
  quad({x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}, 0, 0, 1, 1);
  submit(textures_.white(), c);
}

}  // namespace lajur::gl
