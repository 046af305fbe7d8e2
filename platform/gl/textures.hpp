// GL textures for the pictures of the art build and the fonts' atlases.
// Each is read and uploaded once, on first use. A picture that is missing
// (not in the manifest, or its PNG unreadable) draws as a magenta
// placeholder and is reported once on stderr; an unknown font draws with
// the fallback font. Flat pictures (not the 3D scene's textures) are
// shrunk at load to the size the game area shows them at, and loaded again
// when the game area grows past that or shrinks to well under it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/frame_builder.hpp"
#include "platform/gl/gl_functions.hpp"

namespace lajur {
class FontBook;
}

namespace lajur::gl {

class PictureBook;
struct Picture;
struct Image;

class Textures final : public TextureTable {
 public:
  Textures(const Functions& gl, const PictureBook& pictures, const FontBook& fonts, std::string art_dir);
  ~Textures() override;
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  int picture(std::string_view name) override;
  int font(std::string_view font) override;
  int white() override;
  const CellMap* cells(int texture) override;

  struct Entry {
    GLuint id = 0;
    bool coverage = false;  // a font atlas: one channel of coverage
    bool mipmapped = false;
    bool has_cells = false;
    CellMap cells;
    int loaded_for = 0;   // the game area's width when it was loaded
    bool shrunk = false;  // smaller than its stored size
  };
  const Entry& entry(int id) const { return entries_[static_cast<size_t>(id)]; }
  // Reads and uploads now every picture of at most `max_area` square units
  // (all its frames) and every font's atlas, so that the first hit of a
  // song does not wait for its flash to load; larger pictures (whole
  // screens, shown when a room starts or the game pauses) wait for their use.
  void preload(double max_area);
  // Texture interpolation on (filtered) or off (hard texels), for every texture.
  void set_filtering(bool on);
  // The game area's width in pixels, which sets the size flat pictures load at.
  void fit_game_width(int pixels);
  bool knows_game_width() const { return game_width_ > 0; }
  // Messages given so far (each also went to stderr once).
  const std::vector<std::string>& reports() const { return reports_; }

 private:
  int upload_rgba(int w, int h, const std::vector<std::uint8_t>& rgba, bool wrap);
  void fill_rgba(Entry& e, int w, int h, const std::vector<std::uint8_t>& rgba, bool wrap);
  // Reads the picture's file, premultiplied and shrunk to the game area's need; false with the reason.
  bool read_picture(const Picture& p, Image* img, Entry* e, std::string* why) const;
  int upload_coverage(int w, int h, const std::vector<std::uint8_t>& coverage);
  void apply_filter(const Entry& e) const;
  int placeholder();
  void report(const std::string& message);

  const Functions& gl_;
  const PictureBook& pictures_;
  const FontBook& fonts_;
  std::string art_dir_;
  bool filtering_ = true;
  int game_width_ = 0;
  std::vector<Entry> entries_;
  std::map<std::string, int, std::less<>> by_picture_, by_font_;
  int white_ = -1, placeholder_ = -1;
  std::vector<std::string> reports_;
};

}  // namespace lajur::gl
