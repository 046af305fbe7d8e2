// Pictures read at the size they are wanted: a PNG streamed row by row into
// the shrinking gives exactly what decoding it whole and shrinking gives,
// whatever its colour type and depth; a JPEG, what another decoder of it gives.
#include <gtest/gtest.h>

#if LAJUR_HAVE_LIBPNG

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gl/images.hpp"
#include "platform/gl/picture_rows.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

// Writes small PNGs of many colour types and depths, reads each one fitted to several sizes, and
// compares the texels with a second route that decodes the whole file, darkens it and then shrinks
// it. The table of kinds drives the main test, and its first entry also supplies the file that
// gets cut short. PNG results must agree to the byte, while the JPEG test allows a small
// difference because its two decoders round differently.
struct Kind {
  const char* name;
  int colour, depth;
  bool transparency = false, interlaced = false;
};

// Writes a w x h picture of that kind with texels that vary in every channel.
bool write_png(const std::string& path, const Kind& k, int w, int h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so a failure in a later call ends in
  // this branch, which frees the structs and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), k.depth, k.colour,
               k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A palette has one entry for each value a texel can hold: 16 at 4 bits, 256 at 8 bits. Zero
  // marks the kinds without a palette in the steps below.
  const int entries = k.colour == PNG_COLOR_TYPE_PALETTE ? 1 << k.depth : 0;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  // The casts keep the low eight bits, so the values wrap. Entry 7 gets red 259 - 256 = 3, green
  // 178, blue 35 and alpha 371 - 256 = 115.
  for (int i = 0; i < entries; ++i) {
    palette.push_back(
        {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * 5)});
    alphas.push_back(static_cast<png_byte>(i * 53));
  }
  if (entries) png_set_PLTE(png, info, palette.data(), entries);
  png_color_16 key{};
  key.red = key.green = key.blue = key.gray = 1;
  // Palette pictures carry an alpha for each entry; the other kinds name a single level or colour
  // as transparent. This has to precede png_write_info, which writes the chunks that come before
  // the image data.
  if (k.transparency) png_set_tRNS(png, info, entries ? alphas.data() : nullptr, entries, entries ? nullptr : &key);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_byte> image(row_bytes * static_cast<size_t>(h));
  std::vector<png_bytep> rows;
  for (int y = 0; y < h; ++y) {
    png_bytep row = image.data() + row_bytes * static_cast<size_t>(y);
    rows.push_back(row);
    // Below 8 bits several texels share a byte, so whole bytes are filled. With 16 palette
    // entries, each 4-bit value is a valid index.
    if (k.depth < 8) {
      for (size_t b = 0; b < row_bytes; ++b) row[b] = static_cast<png_byte>(b * 29 + static_cast<size_t>(y) * 71);
      continue;
    }
    const int bytes = k.depth / 8;
    for (int x = 0; x < w * channels * bytes; ++x) row[x] = static_cast<png_byte>((x * 31 + y * 17 + x * y) % 251);
  }
  // Takes all the rows at once, because interlacing makes several passes over them.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what is still buffered, so a failed close counts as a failed write.
  return std::fclose(f) == 0;
}

// Row by row, as premultiplying does: what it does to a texel hangs on the texel alone.
void darken(std::uint8_t* rgba, size_t bytes) {
  // Whole-number division rounds down: level 200 at alpha 128 becomes 25600 / 255 = 100. Alpha
  // itself stays as it was.
  for (size_t i = 0; i + 3 < bytes; i += 4)
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>(rgba[i + c] * rgba[i + 3] / 255);
}

gl::Image whole_then_shrunk(const std::string& path, int w, int h) {
  gl::Image img = gl::load_png(path);
  // Darkening has to come before shrinking. Where two texels are averaged, level 200 at alpha 255
  // and level 0 at alpha 0 give 100 this way, but 100 * 127 / 255 = 49 the other way round.
  darken(img.rgba.data(), img.rgba.size());
  return gl::shrink(img, w, h);
}

const Kind kKinds[] = {
    {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, true},
    {"palette of 16", PNG_COLOR_TYPE_PALETTE, 4},
    {"grey", PNG_COLOR_TYPE_GRAY, 8},
    {"grey of 4 levels", PNG_COLOR_TYPE_GRAY, 2},
    {"grey with a transparent level", PNG_COLOR_TYPE_GRAY, 8, true},
    {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"colour", PNG_COLOR_TYPE_RGB, 8},
    {"colour with a transparent colour", PNG_COLOR_TYPE_RGB, 8, true},
    {"colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"colour and alpha, 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    {"grey, 16 bits", PNG_COLOR_TYPE_GRAY, 16},
    {"interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
};

TEST(PictureReading, AStreamedPngIsWhatDecodingItWholeGives) {
  test::TempDir dir;
  // The odd width makes rows of low depth end inside a byte: 37 texels of 4 bits are 148 bits,
  // which take 19 bytes.
  constexpr int kW = 37, kH = 23;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string path = (dir.path() / "picture.png").string();
    ASSERT_TRUE(write_png(path, k, kW, kH));
    const gl::Image whole = gl::load_png(path);
    ASSERT_FALSE(whole.empty());
    // Interlaced rows come whole only after the last pass: such a file is read whole.
    std::string why;
    EXPECT_EQ(gl::PictureRows::open(path, &why) != nullptr, !k.interlaced) << why;
    // The picture's own size, a plain reduction, one texel less each way, a single texel, and a
    // size larger than the picture.
    for (const gl::Fit fit : {gl::Fit{kW, kH}, gl::Fit{10, 7}, gl::Fit{36, 22}, gl::Fit{1, 1}, gl::Fit{80, 80}}) {
      SCOPED_TRACE(std::to_string(fit.width) + " x " + std::to_string(fit.height));
      std::string error;
      // The sizing function answers with the wanted size only when it is told the file's true
      // size, so a wrong size read from the header shows up in the comparisons below.
      const gl::Image got = gl::load_fitted(
          path, [&](int w, int h) { return w == kW && h == kH ? fit : gl::Fit{}; }, darken, &error);
      const gl::Image want = whole_then_shrunk(path, fit.width, fit.height);
      EXPECT_TRUE(error.empty()) << error;
      EXPECT_EQ(got.width, want.width);
      EXPECT_EQ(got.height, want.height);
      EXPECT_TRUE(got.rgba == want.rgba);
    }
  }
}

TEST(PictureReading, ABrokenOrMissingFileIsNoPictureAndSaysWhy) {
  test::TempDir dir;
  const std::string path = (dir.path() / "cut.png").string();
  ASSERT_TRUE(write_png(path, kKinds[0], 64, 64));
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  const auto keep = [](int w, int h) { return gl::Fit{w, h}; };
  const auto half = [](int w, int h) { return gl::Fit{w / 2, h / 2}; };
  for (const std::string& file : {path, (dir.path() / "none.png").string()}) {
    // FitTo gives the two lambdas one type, so a single loop covers both reading at full size and
    // shrinking.
    for (const gl::FitTo& fit : {gl::FitTo(keep), gl::FitTo(half)}) {
      std::string error;
      EXPECT_TRUE(gl::load_fitted(file, fit, darken, &error).empty()) << file;
      EXPECT_FALSE(error.empty()) << file;
    }
  }
}

#if LAJUR_HAVE_LIBJPEG
// The two decoders round the colour transform apart; a texel off by more, or
// rows in another order, is a fault.
TEST(PictureReading, AStreamedJpegIsWhatAnotherDecoderOfItGives) {
  const std::string path = std::string(LAJUR_ASSET_DIR) + "/art/bisa.jpg";
  std::string why;
  // Makes sure the JPEG can be opened for reading by rows, since the comparison alone would not
  // show that.
  ASSERT_NE(gl::PictureRows::open(path, &why), nullptr) << why;
  const auto keep = [](int w, int h) { return gl::Fit{w, h}; };
  const auto third = [](int w, int h) { return gl::Fit{w / 3, h / 3}; };
  for (const gl::FitTo& fit : {gl::FitTo(keep), gl::FitTo(third)}) {
    std::string error;
    const gl::Image got = gl::load_fitted(path, fit, darken, &error);
    const gl::Image whole = gl::load_png(path);
    ASSERT_FALSE(whole.empty());
    const gl::Fit f = fit(whole.width, whole.height);
    const gl::Image want = whole_then_shrunk(path, f.width, f.height);
    // The sizes must agree before the loop below, which indexes both pictures by the length of
    // one.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int worst = 0;
    for (size_t i = 0; i < got.rgba.size(); ++i) worst = std::max(worst, std::abs(got.rgba[i] - want.rgba[i]));
    EXPECT_LE(worst, 6) << f.width << " x " << f.height;
  }
}
#endif

}  // namespace
}  // namespace lajur

#endif
