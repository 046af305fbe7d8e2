/*
 * Reads a PNG row by row through libpng, or refuses every file with a reason in a build without
 * it. Opening checks the signature, creates the libpng state, sets up the conversion to RGBA and
 * turns away interlaced or empty pictures; only then is an object made. Each row request decodes
 * the next row over the last one in the same buffer. Errors inside libpng jump back to the wrapper
 * that made the call, which returns false.
 */
#include "platform/gl/png_rows.hpp"

#if LAJUR_HAVE_LIBPNG

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lajur::gl {

// Gathers all that must be released: whichever way open returns early, the unique_ptr holding this
// frees the libpng state and then closes the file.
struct PngRows::Reader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<std::uint8_t> row;
  char why[200] = {};
  ~Reader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

namespace {

// libpng reports through these; an error leaves by longjmp, so the
// functions that call into it hold nothing that needs destroying.
void on_error(png_structp png, png_const_charp message) {
  auto* why = static_cast<char*>(png_get_error_ptr(png));
  // The bound must equal the size of Reader's why buffer, whose address libpng was given at
  // creation.
  std::snprintf(why, 200, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Any colour type and depth to 8-bit RGBA, as the whole-file reader gives it.
bool read_header(png_structp png, png_infop info, png_uint_32* w, png_uint_32* h, bool* interlaced) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, w, h, &depth, &colour, &interlace, nullptr, nullptr);
  *interlaced = interlace != PNG_INTERLACE_NONE;
  png_set_strip_16(png);
  png_set_packing(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // A tRNS chunk becomes a real alpha channel here; only rows still without alpha get the 0xff
  // filler below.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == static_cast<size_t>(*w) * 4;
}

bool read_row(png_structp png, std::uint8_t* row) {
  // A fresh jump point for each call; the one set in read_header ended with that function.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

}  // namespace

PngRows::PngRows(std::unique_ptr<Reader> reader) : reader_(std::move(reader)) {}
PngRows::~PngRows() = default;

std::unique_ptr<PngRows> PngRows::open(const std::string& path, std::string* error) {
  auto r = std::make_unique<Reader>();
  r->file = std::fopen(path.c_str(), "rb");
  png_byte signature[8] = {};
  if (!r->file || std::fread(signature, 1, sizeof signature, r->file) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    *error = r->file ? "not a PNG file" : "cannot be opened";
    return nullptr;
  }
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r->why, on_error, on_warning);
  if (r->png) r->info = png_create_info_struct(r->png);
  if (!r->info) {
    *error = "out of memory";
    return nullptr;
  }
  png_init_io(r->png, r->file);
  png_set_sig_bytes(r->png, sizeof signature);
  png_uint_32 w = 0, h = 0;
  bool interlaced = false;
  if (!read_header(r->png, r->info, &w, &h, &interlaced)) {
    *error = r->why[0] ? r->why : "unusual pixel layout";
    return nullptr;
  }
  if (interlaced || w == 0 || h == 0) {
    *error = interlaced ? "interlaced" : "no texels";
    return nullptr;
  }
  // Sized for the converted texels, four bytes each: a width of 50 needs 200 bytes.
  r->row.resize(static_cast<size_t>(w) * 4);
  // make_unique cannot reach the private constructor.
  std::unique_ptr<PngRows> rows(new PngRows(std::move(r)));
  rows->width_ = static_cast<int>(w);
  rows->height_ = static_cast<int>(h);
  return rows;
}

std::uint8_t* PngRows::next_row(std::string* error) {
  if (read_row(reader_->png, reader_->row.data())) return reader_->row.data();
  *error = reader_->why;
  return nullptr;
}

}  // namespace lajur::gl

#else

namespace lajur::gl {

// An empty definition is enough: unique_ptr needs a complete type to destroy its Reader.
struct PngRows::Reader {};
PngRows::PngRows(std::unique_ptr<Reader> reader) : reader_(std::move(reader)) {}
PngRows::~PngRows() = default;

std::unique_ptr<PngRows> PngRows::open(const std::string&, std::string* error) {
  *error = "read whole: this build has no libpng";
  return nullptr;
}

std::uint8_t* PngRows::next_row(std::string* error) {
  *error = "no libpng";
  return nullptr;
}

}  // namespace lajur::gl

#endif
