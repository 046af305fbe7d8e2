// A PNG file read a row at a time through libpng, as 8-bit RGBA whatever
// its colour type, so that a picture can be shrunk as it is read and its
// stored size is never held whole. Built where libpng is found
// (LAJUR_HAVE_LIBPNG); interlaced files, whose rows come whole only after
// the last pass, are left to a reader of whole files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lajur::gl {

class PngRows {
 public:
  // Null with the reason in `error` when the file cannot be opened as a
  // PNG, or is interlaced.
  static std::unique_ptr<PngRows> open(const std::string& path, std::string* error);
  ~PngRows();
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // The next row, width() RGBA texels; null with the reason in `error` on a broken file.
  std::uint8_t* next_row(std::string* error);

 private:
  struct Reader;
  explicit PngRows(std::unique_ptr<Reader> reader);

  std::unique_ptr<Reader> reader_;
  int width_ = 0, height_ = 0;
};

}  // namespace lajur::gl
