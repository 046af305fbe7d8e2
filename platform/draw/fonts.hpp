// The font book: the game's fonts (fonts.ini), how text is laid out with
// them, and the glyph atlases the renderer draws text from. It needs no GL,
// so tests and the menus can check text boxes with it.
//
// A font's size is its em height in units of the space the text is drawn in.
// Some spaces are stretched on screen (the 640 x 480 overlay covers the 640 x
// 960 screen, so an overlay unit shows twice as tall as wide); `stretch` is
// that ratio, and glyphs are laid out `stretch` times wider in such a space
// so that they look right on screen. Text's (x, y) is the top-left corner of
// its first line; lines break at "\r\n" (or a lone "\n" or "\r") and, when a
// wrap width is given, between words.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lajur {

// The stretch of the 640 x 480 overlay and of other 640 x 480 views.
inline constexpr double kOverlayStretch = 2.0;

struct TextBox {
  double w = 0, h = 0;
};

// One glyph's rectangle in units of the drawing space, relative to the
// text's top-left corner, and its place in the font's atlas (0..1).
struct GlyphQuad {
  double x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

// A font's glyphs baked into one coverage bitmap (one byte a texel).
struct FontAtlas {
  int width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

class FontBook {
 public:
  FontBook();
  ~FontBook();
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  // Reads fonts.ini and every font file it names. Returns false and says
  // what is wrong in *problems when a section or file is unusable; the fonts
  // that did load stay usable.
  bool load(const std::string& fonts_ini_path, std::string* problems);
  bool load_text(std::string_view fonts_ini, std::string* problems);

  bool has(std::string_view font) const;
  std::vector<std::string> names() const;
  double size(std::string_view font) const;  // 0 when unknown
  // Height of one line, in units of the drawing space.
  double line_height(std::string_view font) const;

  // The box the text fills; {0, 0} for an unknown font. `wrap` 0 means no wrapping.
  TextBox measure(std::string_view text, std::string_view font, double wrap = 0, double stretch = 1) const;
  // Calls `out` for every visible glyph. Bakes the font's atlas on first use.
  void layout(std::string_view text, std::string_view font, double wrap, double stretch,
              const std::function<void(const GlyphQuad&)>& out) const;
  // The font's atlas, baked on first use; nullptr for an unknown font.
  const FontAtlas* atlas(std::string_view font) const;
  // Lets the atlas's texels go once a renderer holds its own copy; the
  // glyphs' places stay for layout, and atlas() bakes the texels again.
  void release_texels(std::string_view font) const;

  struct Font;

 private:
  std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;
  std::map<std::string, std::shared_ptr<std::vector<unsigned char>>, std::less<>> files_;
};

}  // namespace lajur
