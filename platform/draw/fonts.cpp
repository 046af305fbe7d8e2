/*
 * Loads fonts, breaks UTF-8 text into lines, measures it, and turns it into glyph rectangles cut
 * from a baked atlas. load hands the table's text to load_text, which fills fonts_; the queries
 * look fonts up there and give an empty answer for an unknown name. measure needs only the font's
 * metrics, while layout and atlas bake glyphs on first use. Measuring and layout share Font's line
 * breaking and advances, so their line widths agree. Const methods can still alter a Font, as the
 * map holds pointers.
 */
#include "platform/draw/fonts.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include "platform/ini/ini.hpp"

// stb's implementations live here, private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace lajur {

namespace {

// Atlas texels per unit of em height: overlay text (stretch 2) then gets
// about one texel per screen pixel of a 640 x 960 game area, a little more.
constexpr double kBakeTexelsPerUnit = 2.5;
constexpr int kMaxAtlasSide = 4096;

// The code points every atlas holds; anything else draws as '?'.
constexpr int kAsciiFirst = 32, kAsciiCount = 95;
constexpr int kLatinFirst = 160, kLatinCount = 96;

bool covered(char32_t cp) {
  return (cp >= kAsciiFirst && cp < kAsciiFirst + kAsciiCount) || (cp >= kLatinFirst && cp < kLatinFirst + kLatinCount);
}

std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits tell how many bytes follow; -1 marks one that cannot start a
    // sequence.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
      out.push_back(U'?');
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits. For C3 A9, extra is 1 and the mask 1F, so cp starts at 3
    // and becomes 3 * 64 + 41 = 233.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      ok = ok && (c >> 6) == 2;
      cp = (cp << 6) | (c & 0x3F);
    }
    out.push_back(ok ? cp : U'?');
    // After a bad sequence only the lead byte is skipped, so a plain character behind it is still
    // read on its own.
    i += ok ? static_cast<size_t>(extra) + 1 : 1;
  }
  return out;
}

struct Line {
  size_t begin, end;  // into the code points
};

bool read_binary(const std::string& path, std::vector<unsigned char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !out->empty();
}

}  // namespace

struct FontBook::Font {
  // info points into these bytes, so the font must hold them as long as it lives; fonts from one
  // file share them.
  std::shared_ptr<std::vector<unsigned char>> file;
  stbtt_fontinfo info{};
  double size = 0;
  double em_scale = 0;  // font units to em fractions
  int ascent = 0, descent = 0, line_gap = 0;

  // Baked on first use.
  bool baked = false;
  double bake_em = 0;  // texels per em
  FontAtlas atlas;
  std::vector<stbtt_packedchar> ascii, latin;

  // descent is normally negative, so subtracting it adds. With 1000 units to the em, ascent 800,
  // descent -200, gap 100 and size 20, a line is 22 high.
  double line_height() const { return (ascent - descent + line_gap) * em_scale * size; }
  double advance(char32_t cp, double stretch) const {
    int adv = 0, bearing = 0;
    // Takes the width from the font's own metrics, so measuring needs no atlas. The '?' fallback
    // matches packed(), which keeps pen steps and pictures in agreement.
    stbtt_GetCodepointHMetrics(&info, static_cast<int>(covered(cp) ? cp : U'?'), &adv, &bearing);
    return adv * em_scale * size * stretch;
  }
  double width(const std::vector<char32_t>& cps, size_t begin, size_t end, double stretch) const {
    double w = 0;
    for (size_t i = begin; i < end; ++i) w += advance(cps[i], stretch);
    return w;
  }
  const stbtt_packedchar* packed(char32_t cp) const {
    if (!covered(cp)) cp = U'?';
    if (cp < kLatinFirst) return &ascii[cp - kAsciiFirst];
    return &latin[cp - kLatinFirst];
  }
  void bake();
  std::vector<Line> lines(const std::vector<char32_t>& cps, double wrap, double stretch) const;
};

void FontBook::Font::bake() {
  baked = true;
  // Rounded up to whole texels: size 15 gives 37.5, so 38. layout divides by bake_em, so the
  // rounding does not change the drawn size.
  bake_em = std::ceil(size * kBakeTexelsPerUnit);
  ascii.assign(kAsciiCount, {});
  latin.assign(kLatinCount, {});
  stbtt_pack_range ranges[2] = {};
  // STBTT_POINT_SIZE makes stb take the size as em height instead of ascent to descent, to match
  // em_scale.
  ranges[0] = {static_cast<float>(STBTT_POINT_SIZE(bake_em)), kAsciiFirst, nullptr, kAsciiCount, ascii.data(), 0, 0};
  ranges[1] = {static_cast<float>(STBTT_POINT_SIZE(bake_em)), kLatinFirst, nullptr, kLatinCount, latin.data(), 0, 0};
  // Grow the atlas, alternately wider and taller, until every glyph fits.
  for (int w = 256, h = 256; w <= kMaxAtlasSide && h <= kMaxAtlasSide; (w <= h ? w : h) *= 2) {
    atlas.width = w;
    atlas.height = h;
    atlas.coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    stbtt_pack_context pack;
    // Two texels of padding keep neighbouring glyphs from bleeding into each other when the atlas
    // is filtered.
    if (!stbtt_PackBegin(&pack, atlas.coverage.data(), w, h, 0, 2, nullptr)) break;
    const int ok = stbtt_PackFontRanges(&pack, file->data(), 0, ranges, 2);
    stbtt_PackEnd(&pack);
    if (ok) return;
  }
}

std::vector<Line> FontBook::Font::lines(const std::vector<char32_t>& cps, double wrap, double stretch) const {
  std::vector<Line> out;
  size_t p0 = 0;
  while (p0 <= cps.size()) {
    size_t p1 = p0;
    while (p1 < cps.size() && cps[p1] != U'\r' && cps[p1] != U'\n') ++p1;
    if (wrap <= 0) {
      out.push_back({p0, p1});
    } else {
      // Greedy: take words while the line fits; a lone word too long for
      // the width keeps a line of its own rather than being cut.
      size_t start = p0;
      do {
        size_t end = start, i = start;
        // k runs over the spaces and the next word, and end moves there only if everything from
        // start still fits. With room for five equally wide characters, "aa bb cc" gives {0, 5}
        // and then {6, 8}. The first word is taken unmeasured, which also guarantees progress.
        for (bool first = true; i < p1; first = false) {
          size_t k = i;
          while (k < p1 && cps[k] == U' ') ++k;
          while (k < p1 && cps[k] != U' ') ++k;
          if (!first && width(cps, start, k, stretch) > wrap) break;
          end = i = k;
        }
        out.push_back({start, end});
        // Spaces at a wrap are dropped, so they neither indent the next line nor make an empty one
        // at the end.
        start = end;
        while (start < p1 && cps[start] == U' ') ++start;
      } while (start < p1);
    }
    if (p1 >= cps.size()) break;
    // "\r\n" is stepped over as one break; taken singly, its two characters would add a blank
    // line.
    p0 = p1 + ((cps[p1] == U'\r' && p1 + 1 < cps.size() && cps[p1 + 1] == U'\n') ? 2 : 1);
    if (p0 == cps.size()) {
      out.push_back({p0, p0});  // a break at the very end still starts a line
      break;
    }
  }
  return out;
}

FontBook::FontBook() = default;
FontBook::~FontBook() = default;

bool FontBook::load(const std::string& fonts_ini_path, std::string* problems) {
  const Parsed<std::string> text = ini::read_whole_file(fonts_ini_path);
  if (!text && problems) *problems += fonts_ini_path + ": cannot read the font table\n";
  return text && load_text(*text, problems);
}

bool FontBook::load_text(std::string_view text, std::string* problems) {
  const ini::Document doc = ini::Document::parse(text);
  bool ok = true;
  auto fail = [&](const std::string& name, const std::string& why) {
    ok = false;
    if (problems) *problems += "fonts.ini: [" + name + "]: " + why + "\n";
  };
  for (const std::string& name : doc.section_names()) {
    const std::string* file = doc.get(name, "file");
    const std::string* size = doc.get(name, "size");
    const std::string* package = doc.get(name, "package");
    const std::optional<double> pixels = size ? ini::parse_real(*size) : std::nullopt;
    if (!file || !pixels || *pixels <= 0) {
      fail(name, "needs file= and a positive size=");
      continue;
    }
    // Sections naming the same file share one copy of its bytes. A failed read leaves the entry
    // null, so a later section tries again.
    auto& data = files_[*file];
    if (!data) {
      auto bytes = std::make_shared<std::vector<unsigned char>>();
      if (read_binary(*file, bytes.get())) data = bytes;
    }
    auto font = std::make_unique<Font>();
    // A negative offset stands both for an unread file and for data that holds no font, and the
    // test below stops there before touching data.
    const int offset = data ? stbtt_GetFontOffsetForIndex(data->data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&font->info, data->data(), offset)) {
      fail(name, "cannot read the font file " + *file +
                     (package ? " (install the Debian package " + *package + ")" : std::string()));
      continue;
    }
    font->file = data;
    font->size = *pixels;
    font->em_scale = stbtt_ScaleForMappingEmToPixels(&font->info, 1.0f);
    stbtt_GetFontVMetrics(&font->info, &font->ascent, &font->descent, &font->line_gap);
    fonts_[name] = std::move(font);
  }
  return ok;
}

bool FontBook::has(std::string_view font) const { return fonts_.find(font) != fonts_.end(); }

std::vector<std::string> FontBook::names() const {
  std::vector<std::string> out;
  for (const auto& [name, font] : fonts_) out.push_back(name);
  return out;
}

double FontBook::size(std::string_view font) const {
  const auto it = fonts_.find(font);
  return it == fonts_.end() ? 0 : it->second->size;
}

double FontBook::line_height(std::string_view font) const {
  const auto it = fonts_.find(font);
  return it == fonts_.end() ? 0 : it->second->line_height();
}

TextBox FontBook::measure(std::string_view text, std::string_view font, double wrap, double stretch) const {
  const auto it = fonts_.find(font);
  if (it == fonts_.end() || text.empty()) return {};
  const Font& f = *it->second;
  const std::vector<char32_t> cps = decode_utf8(text);
  const std::vector<Line> lines = f.lines(cps, wrap, stretch);
  TextBox box;
  for (const Line& l : lines) box.w = std::max(box.w, f.width(cps, l.begin, l.end, stretch));
  box.h = static_cast<double>(lines.size()) * f.line_height();
  return box;
}

void FontBook::layout(std::string_view text, std::string_view font, double wrap, double stretch,
                      const std::function<void(const GlyphQuad&)>& out) const {
  const auto it = fonts_.find(font);
  if (it == fonts_.end() || text.empty()) return;
  Font& f = *it->second;
  // Tests baked only: after release_texels the glyph places and atlas size remain, and layout
  // needs no more.
  if (!f.baked) f.bake();
  const std::vector<char32_t> cps = decode_utf8(text);
  // Drawing units per atlas texel. Size 20 bakes at 50, so with stretch 2 sx is 0.8 and sy 0.4.
  const double sx = f.size * stretch / f.bake_em, sy = f.size / f.bake_em;
  const double iw = 1.0 / f.atlas.width, ih = 1.0 / f.atlas.height;
  double top = 0;
  for (const Line& l : f.lines(cps, wrap, stretch)) {
    const double baseline = top + f.ascent * f.em_scale * f.size;
    double pen = 0;
    for (size_t i = l.begin; i < l.end; ++i) {
      const stbtt_packedchar& g = *f.packed(cps[i]);
      if (g.x1 > g.x0 && g.y1 > g.y0) {
        out({pen + g.xoff * sx, baseline + g.yoff * sy, pen + g.xoff2 * sx, baseline + g.yoff2 * sy,
             static_cast<float>(g.x0 * iw), static_cast<float>(g.y0 * ih), static_cast<float>(g.x1 * iw),
             static_cast<float>(g.y1 * ih)});
      }
      pen += f.advance(cps[i], stretch);
    }
    top += f.line_height();
  }
}

const FontAtlas* FontBook::atlas(std::string_view font) const {
  const auto it = fonts_.find(font);
  if (it == fonts_.end()) return nullptr;
  Font& f = *it->second;
  // Empty coverage means the texels were released, so they are baked again from the same bytes and
  // size.
  if (!f.baked || f.atlas.coverage.empty()) f.bake();
  return &f.atlas;
}

void FontBook::release_texels(std::string_view font) const {
  const auto it = fonts_.find(font);
  // Swapping with a temporary frees the memory; clear() would keep the capacity.
  if (it != fonts_.end()) std::vector<std::uint8_t>().swap(it->second->atlas.coverage);
}

}  // namespace lajur
