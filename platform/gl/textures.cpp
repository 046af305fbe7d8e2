#include "platform/gl/textures.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/draw/fonts.hpp"
#include "platform/gl/images.hpp"
#include "platform/gl/pictures.hpp"

namespace lajur::gl {

namespace {

// Blending works on premultiplied colour, so filtered edges do not darken.
void premultiply(std::uint8_t* rgba, size_t bytes) {
  for (size_t i = 0; i + 3 < bytes; i += 4) {
    const unsigned a = rgba[i + 3];
    for (size_t k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>((rgba[i + k] * a + 127) / 255);
  }
}

bool every_texel_opaque(const std::vector<std::uint8_t>& rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return false;
  return !rgba.empty();
}

// Cells of this many texels: small enough to follow a picture's clear and
// solid parts, large enough that a whole-screen picture is a few hundred.
constexpr int kCellTexels = 8;
// A flat picture is kept at its stored size unless the screen needs this much less.
constexpr double kShrinkBelow = 0.95;

}  // namespace

Textures::Textures(const Functions& gl, const PictureBook& pictures, const FontBook& fonts, std::string art_dir)
    : gl_(gl), pictures_(pictures), fonts_(fonts), art_dir_(std::move(art_dir)) {}

Textures::~Textures() {
  for (const Entry& e : entries_) gl_.glDeleteTextures(1, &e.id);
}

void Textures::report(const std::string& message) {
  reports_.push_back(message);
  std::cerr << "lajur: " << message << "\n";
}

bool Textures::read_picture(const Picture& p, Image* img, Entry* e, std::string* why) const {
  e->loaded_for = game_width_;
  e->shrunk = false;
  const bool flat = !p.texture && game_width_ > 0;
  // Flat pictures span their width in units of a 640-unit-wide screen.
  const double need = p.width * p.frames * game_width_ / 640.0;
  const auto fit = [&](int w, int h) {
    if (!flat || need >= w * kShrinkBelow) return Fit{w, h};
    e->shrunk = true;
    return Fit{std::max(1, static_cast<int>(std::lround(need))),
               std::max(1, static_cast<int>(std::lround(need * h / w)))};
  };
  *img = load_fitted(art_dir_ + "/" + p.file, fit, premultiply, why);
  if (img->empty()) return false;
  if (p.texture) {
    // A 3D scene's texture is never cut in pieces (its mipmaps reach past any
    // cell), but an opaque one is drawn without blending: the same texels,
    // and the depth test can come before shading.
    e->cells = {};
    e->cells.all_solid = every_texel_opaque(img->rgba);
    return true;
  }
  if (!flat) return true;
  e->cells = CellMap::of(img->rgba.data(), img->width, img->height, kCellTexels);
  e->has_cells = true;
  return true;
}

int Textures::picture(std::string_view name) {
  if (const auto it = by_picture_.find(name); it != by_picture_.end()) return it->second;
  int id = -1;
  if (const Picture* p = pictures_.find(name)) {
    std::string why;
    Image img;
    Entry loaded;
    if (read_picture(*p, &img, &loaded, &why)) {
      id = upload_rgba(img.width, img.height, img.rgba, p->texture);
      Entry& e = entries_[static_cast<size_t>(id)];
      e.loaded_for = loaded.loaded_for;
      e.shrunk = loaded.shrunk;
      e.cells = std::move(loaded.cells);
      e.has_cells = true;
    } else {
      report("picture '" + std::string(name) + "' cannot be read from " + art_dir_ + "/" + p->file + " (" + why +
             "); drawing a placeholder");
    }
  } else {
    report("picture '" + std::string(name) + "' is not in " + art_dir_ + "/sprites.ini; drawing a placeholder");
  }
  if (id < 0) id = placeholder();
  by_picture_.emplace(std::string(name), id);
  return id;
}

const CellMap* Textures::cells(int texture) {
  const Entry& e = entries_[static_cast<size_t>(texture)];
  return e.has_cells ? &e.cells : nullptr;
}

void Textures::fit_game_width(int pixels) {
  if (pixels <= 0 || pixels == game_width_) return;
  game_width_ = pixels;
  for (const auto& [name, id] : by_picture_) {
    Entry& e = entries_[static_cast<size_t>(id)];
    const Picture* p = pictures_.find(name);
    if (!p || p->texture || !e.has_cells) continue;
    // Grown past what it was shrunk for, or shrunk to well under what it was loaded for: load it again.
    const bool grew = e.shrunk && pixels > e.loaded_for / kShrinkBelow;
    const bool shrank = pixels * 2 < e.loaded_for;
    if (!grew && !shrank && e.loaded_for > 0) continue;
    Image img;
    std::string why;
    if (read_picture(*p, &img, &e, &why)) fill_rgba(e, img.width, img.height, img.rgba, false);
  }
}

int Textures::font(std::string_view font) {
  if (const auto it = by_font_.find(font); it != by_font_.end()) return it->second;
  int id = -1;
  if (const FontAtlas* atlas = fonts_.atlas(font)) {
    id = upload_coverage(atlas->width, atlas->height, atlas->coverage);
    // GL holds the texels now; layout needs only the glyphs' places.
    fonts_.release_texels(font);
  } else if (font != kFallbackFont) {
    report("font '" + std::string(font) + "' is not in fonts.ini; drawing with '" + std::string(kFallbackFont) + "'");
    id = this->font(kFallbackFont);
  } else {
    report("the fallback font '" + std::string(font) + "' is missing; text will not show");
    id = white();
  }
  by_font_.emplace(std::string(font), id);
  return id;
}

void Textures::preload(double max_area) {
  for (const auto& [name, p] : pictures_.all())
    if (p.width * p.height * p.frames <= max_area) picture(name);
  for (const std::string& f : fonts_.names()) font(f);
}

int Textures::white() {
  if (white_ < 0) white_ = upload_rgba(1, 1, {255, 255, 255, 255}, false);
  return white_;
}

int Textures::placeholder() {
  if (placeholder_ < 0) placeholder_ = upload_rgba(1, 1, {255, 0, 255, 255}, false);
  return placeholder_;
}

int Textures::upload_rgba(int w, int h, const std::vector<std::uint8_t>& rgba, bool wrap) {
  Entry e;
  gl_.glGenTextures(1, &e.id);
  fill_rgba(e, w, h, rgba, wrap);
  entries_.push_back(std::move(e));
  return static_cast<int>(entries_.size()) - 1;
}

// Flat pictures are loaded at the size they are shown, so only the 3D
// scene's textures, seen smaller with distance, need mipmaps.
void Textures::fill_rgba(Entry& e, int w, int h, const std::vector<std::uint8_t>& rgba, bool wrap) {
  e.mipmapped = wrap && (w > 1 || h > 1);
  gl_.glBindTexture(GL_TEXTURE_2D, e.id);
  gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const GLint mode = wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
  if (e.mipmapped) gl_.glGenerateMipmap(GL_TEXTURE_2D);
  apply_filter(e);
}

int Textures::upload_coverage(int w, int h, const std::vector<std::uint8_t>& coverage) {
  Entry e;
  e.coverage = true;
  gl_.glGenTextures(1, &e.id);
  gl_.glBindTexture(GL_TEXTURE_2D, e.id);
  gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  apply_filter(e);
  entries_.push_back(e);
  return static_cast<int>(entries_.size()) - 1;
}

void Textures::apply_filter(const Entry& e) const {
  gl_.glBindTexture(GL_TEXTURE_2D, e.id);
  // One mip level a pixel, not a blend of two: a software renderer samples
  // half as much on the 3D scene's floor, and at the scene's sizes the seam
  // between levels does not show.
  const GLint min = !filtering_ ? GL_NEAREST : e.mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtering_ ? GL_LINEAR : GL_NEAREST);
}

void Textures::set_filtering(bool on) {
  if (on == filtering_) return;
  filtering_ = on;
  for (const Entry& e : entries_) apply_filter(e);
}

}  // namespace lajur::gl
