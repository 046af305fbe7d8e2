/*
 * Decodes a PNG or JPEG picture one row at a time into 8-bit RGBA. Opening tries the PNG reader
 * and then the JPEG one, as far as the build has them; a reader checks the file's signature, sets
 * up its library and reads the header, and reaches the caller only if all that worked. Each later
 * request decodes one row into a buffer the reader owns and reuses. Library errors jump back into
 * small wrapper functions, which turn them into a false result.
 */
#include "platform/gl/picture_rows.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#if LAJUR_HAVE_LIBPNG
#include <png.h>
#endif
#if LAJUR_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

namespace lajur::gl {

namespace {

#if LAJUR_HAVE_LIBPNG || LAJUR_HAVE_LIBJPEG

// The libraries report errors by longjmp, so the functions that call into
// them hold nothing that needs destroying; the reason is kept in a buffer.
constexpr size_t kWhy = 200;

// Owns the open file, so a start that gives up halfway still closes it; copying is deleted because
// two owners would close it twice.
struct File {
  std::FILE* f = nullptr;
  explicit File(const std::string& path) : f(std::fopen(path.c_str(), "rb")) {}
  ~File() {
    if (f) std::fclose(f);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
};

#endif

#if LAJUR_HAVE_LIBPNG

// libpng requires an error handler not to return, so after copying the message this jumps to the
// setjmp of whichever wrapper is running.
void png_error_to(png_structp png, png_const_charp message) {
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), kWhy, "%s", message);
  png_longjmp(png, 1);
}

// Warnings do not stop the decoding, so they are dropped; libpng's default handler would print
// them.
void png_quiet(png_structp, png_const_charp) {}

// Any colour type and depth to 8-bit RGBA, as the whole-file reader gives it.
bool png_header(png_structp png, png_infop info, png_uint_32* w, png_uint_32* h, bool* interlaced) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, w, h, &depth, &colour, &interlace, nullptr, nullptr);
  *interlaced = interlace != PNG_INTERLACE_NONE;
  png_set_strip_16(png);
  // Packed 1, 2 and 4 bit texels are spread to one byte each; this does not scale their values,
  // which the palette and grey steps below do.
  png_set_packing(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  // Must follow the transforms above, since the row size checked next is that of the converted
  // rows: a width of 100 must give 400 bytes.
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == static_cast<size_t>(*w) * 4;
}

// setjmp is armed again for each row, as the jump point set in png_header is dead once that
// function has returned.
bool png_row(png_structp png, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

class PngRows final : public PictureRows {
 public:
  explicit PngRows(const std::string& path) : file_(path) {}
  ~PngRows() override {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }

  // False with the reason when it is no PNG this reads row by row.
  bool start(std::string* error) {
    png_byte signature[8] = {};
    if (!file_.f || std::fread(signature, 1, sizeof signature, file_.f) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
      *error = file_.f ? "not a PNG file" : "cannot be opened";
      return false;
    }
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, why_, png_error_to, png_quiet);
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) {
      *error = "out of memory";
      return false;
    }
    png_init_io(png_, file_.f);
    // The signature's 8 bytes are already consumed, so libpng must be told to carry on after them.
    png_set_sig_bytes(png_, sizeof signature);
    png_uint_32 w = 0, h = 0;
    bool interlaced = false;
    if (!png_header(png_, info_, &w, &h, &interlaced) || interlaced || w == 0 || h == 0) {
      *error = interlaced ? "interlaced" : why_[0] ? why_ : "unusual pixel layout";
      return false;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    row_.resize(static_cast<size_t>(w) * 4);
    return true;
  }

  std::uint8_t* next_row(std::string* error) override {
    if (png_row(png_, row_.data())) return row_.data();
    *error = why_;
    return nullptr;
  }

 private:
  File file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::vector<std::uint8_t> row_;
  char why_[kWhy] = {};
};

#endif

#if LAJUR_HAVE_LIBJPEG

// The manager must stay the first member: libjpeg hands back a pointer to it, and jpeg_error_to
// casts that to the whole struct.
struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf back;
  char why[kWhy];
};

void jpeg_error_to(j_common_ptr jpeg) {
  auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
  char message[JMSG_LENGTH_MAX] = {};
  jpeg->err->format_message(jpeg, message);
  std::snprintf(errors->why, kWhy, "%s", message);
  std::longjmp(errors->back, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

bool jpeg_header(jpeg_decompress_struct* jpeg, JpegErrors* errors, std::FILE* f) {
  if (setjmp(errors->back)) return false;
  jpeg_create_decompress(jpeg);
  jpeg_stdio_src(jpeg, f);
  jpeg_read_header(jpeg, TRUE);
  // Asks for four-byte texels with opaque alpha, the same layout as the PNG rows. It has to be set
  // after the header is read, which picks a default, and before decompression starts.
  jpeg->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(jpeg);
  return jpeg->output_components == 4;
}

bool jpeg_row(jpeg_decompress_struct* jpeg, JpegErrors* errors, std::uint8_t* row) {
  if (setjmp(errors->back)) return false;
  JSAMPROW rows[1] = {row};
  return jpeg_read_scanlines(jpeg, rows, 1) == 1;
}

class JpegRows final : public PictureRows {
 public:
  explicit JpegRows(const std::string& path) : file_(path) {
    jpeg_.err = jpeg_std_error(&errors_.mgr);
    errors_.mgr.error_exit = jpeg_error_to;
    errors_.mgr.emit_message = jpeg_quiet;
  }
  ~JpegRows() override {
    if (created_) jpeg_destroy_decompress(&jpeg_);
  }

  bool start(std::string* error) {
    unsigned char signature[3] = {};
    // The file is rewound after the signature test, because libjpeg reads those bytes itself.
    if (!file_.f || std::fread(signature, 1, sizeof signature, file_.f) != sizeof signature ||
        std::memcmp(signature, "\xFF\xD8\xFF", 3) != 0 || std::fseek(file_.f, 0, SEEK_SET) != 0) {
      *error = file_.f ? "not a JPEG file" : "cannot be opened";
      return false;
    }
    // Set before the header is read, so a failure partway through still has the decompressor
    // destroyed.
    created_ = true;
    if (!jpeg_header(&jpeg_, &errors_, file_.f) || jpeg_.output_width == 0 || jpeg_.output_height == 0) {
      *error = errors_.why[0] ? errors_.why : "unusual pixel layout";
      return false;
    }
    width_ = static_cast<int>(jpeg_.output_width);
    height_ = static_cast<int>(jpeg_.output_height);
    row_.resize(static_cast<size_t>(width_) * 4);
    return true;
  }

  std::uint8_t* next_row(std::string* error) override {
    if (jpeg_row(&jpeg_, &errors_, row_.data())) return row_.data();
    *error = errors_.why[0] ? errors_.why : "the file ends early";
    return nullptr;
  }

 private:
  File file_;
  jpeg_decompress_struct jpeg_{};
  JpegErrors errors_{};
  bool created_ = false;
  std::vector<std::uint8_t> row_;
};

#endif

}  // namespace

std::unique_ptr<PictureRows> PictureRows::open(const std::string& path, std::string* error) {
  (void)path;  // in a build with neither library
#if LAJUR_HAVE_LIBPNG
  // A failed PNG attempt closes its file here; the JPEG one opens the path afresh, and its reason
  // replaces the PNG one.
  if (auto png = std::make_unique<PngRows>(path); png->start(error)) return png;
#endif
#if LAJUR_HAVE_LIBJPEG
  if (auto jpeg = std::make_unique<JpegRows>(path); jpeg->start(error)) return jpeg;
#endif
  if (error && error->empty()) *error = "no reader of rows in this build";
  return nullptr;
}

}  // namespace lajur::gl
