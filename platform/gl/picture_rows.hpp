// A picture file read a row at a time, as 8-bit RGBA whatever it stores, so
// that it can be shrunk as it is read and its stored size is never held
// whole: PNG through libpng (LAJUR_HAVE_LIBPNG), JPEG through libjpeg
// (LAJUR_HAVE_LIBJPEG), where the build found them. Interlaced PNGs, whose
// rows come whole only after the last pass, are left to a reader of whole files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lajur::gl {

class PictureRows {
 public:
  // Null with the reason in `error` when no reader here takes the file.
  static std::unique_ptr<PictureRows> open(const std::string& path, std::string* error);
  virtual ~PictureRows() = default;

  int width() const { return width_; }
  int height() const { return height_; }
  // The next row, width() RGBA texels, valid until the next call; null with
  // the reason in `error` on a broken file.
  virtual std::uint8_t* next_row(std::string* error) = 0;

 protected:
  int width_ = 0, height_ = 0;
};

}  // namespace lajur::gl
