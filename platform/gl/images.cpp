#include "platform/gl/images.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/gl/picture_rows.hpp"

// stb's implementations live here, private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace lajur::gl {

Image load_png(const std::string& path, std::string* error) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
    return {};
  }
  Image img{w, h, {}};
  img.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return img;
}

bool save_png(const std::string& path, const Image& image, bool with_alpha) {
  if (image.empty()) return false;
  // Committed references stay small; the time it costs is nothing beside a frame's.
  stbi_write_png_compression_level = 9;
  if (with_alpha)
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(image.rgba.size() / 4 * 3);
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    rgb.insert(rgb.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
               image.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
  return stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3) != 0;
}

Image half_size(const Image& image) {
  Image out{image.width / 2, image.height / 2, {}};
  out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
  auto at = [&](int x, int y, int ch) {
    return static_cast<int>(
        image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4 +
                   static_cast<size_t>(ch)]);
  };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int ch = 0; ch < 4; ++ch) {
        const int sum =
            at(2 * x, 2 * y, ch) + at(2 * x + 1, 2 * y, ch) + at(2 * x, 2 * y + 1, ch) + at(2 * x + 1, 2 * y + 1, ch);
        out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4 +
                 static_cast<size_t>(ch)] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return out;
}

namespace {

// The source texels [from, to) of an output texel's span along one axis, with
// the share of each: whole texels weigh 1, the ends their covered part.
template <class F>
void each_covered(int j, double ratio, int n, F&& f) {
  const double from = j * ratio, to = (j + 1) * ratio;
  for (int i = static_cast<int>(from); i < n && i < to; ++i)
    f(i, std::min<double>(i + 1, to) - std::max<double>(i, from));
}

}  // namespace

namespace {

// The stored rows, asked for in order (a row again or a later one).
using RowAt = std::function<const std::uint8_t*(int y)>;

// Every texel of the w x h result the average of the stored area it covers.
Image shrink_rows(int stored_w, int stored_h, int w, int h, const RowAt& row_at) {
  const double rx = static_cast<double>(stored_w) / w, ry = static_cast<double>(stored_h) / h;
  const size_t out_row = static_cast<size_t>(w) * 4;
  // One shrunk source row and one output row being summed: the memory a row
  // takes, not a whole picture's worth of numbers.
  std::vector<float> across(out_row), sum(out_row);
  Image out{w, h, std::vector<std::uint8_t>(out_row * static_cast<size_t>(h))};
  for (int j = 0; j < h; ++j) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    each_covered(j, ry, stored_h, [&](int y, double wy) {
      const std::uint8_t* src = row_at(y);
      for (int x = 0; x < w; ++x) {
        double px[4] = {0, 0, 0, 0};
        each_covered(x, rx, stored_w, [&](int i, double wx) {
          for (size_t ch = 0; ch < 4; ++ch) px[ch] += wx * src[static_cast<size_t>(i) * 4 + ch];
        });
        for (size_t ch = 0; ch < 4; ++ch) across[static_cast<size_t>(x) * 4 + ch] = static_cast<float>(px[ch] / rx);
      }
      for (size_t k = 0; k < out_row; ++k) sum[k] += static_cast<float>(wy) * across[k];
    });
    std::uint8_t* dst = out.rgba.data() + static_cast<size_t>(j) * out_row;
    for (size_t k = 0; k < out_row; ++k)
      dst[k] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[k] / ry), 0L, 255L));
  }
  return out;
}

Fit clamped(Fit f, int stored_w, int stored_h) {
  return {std::clamp(f.width, 1, stored_w), std::clamp(f.height, 1, stored_h)};
}

// The file decoded whole, then prepared and shrunk.
Image load_whole(const std::string& path, const FitTo& fit, PrepareRow prepare, std::string* error) {
  Image img = load_png(path, error);
  if (img.empty()) return img;
  prepare(img.rgba.data(), img.rgba.size());
  const Fit f = fit(img.width, img.height);
  return shrink(img, f.width, f.height);
}

// Nothing when the file does not stream (no reader of its rows, interlaced, broken): it is then read whole.
std::optional<Image> load_streamed(const std::string& path, const FitTo& fit, PrepareRow prepare) {
  std::string why;
  const std::unique_ptr<PictureRows> rows = PictureRows::open(path, &why);
  if (!rows) return std::nullopt;
  const int sw = rows->width(), sh = rows->height();
  const size_t row_bytes = static_cast<size_t>(sw) * 4;
  const Fit f = clamped(fit(sw, sh), sw, sh);
  int read = 0;  // rows read so far
  const std::uint8_t* last = nullptr;
  bool broken = false;
  const auto next = [&]() -> const std::uint8_t* {
    std::uint8_t* row = broken ? nullptr : rows->next_row(&why);
    if (!row) {
      broken = true;
      return nullptr;
    }
    prepare(row, row_bytes);
    ++read;
    return last = row;
  };
  if (f.width == sw && f.height == sh) {
    Image whole{sw, sh, std::vector<std::uint8_t>(row_bytes * static_cast<size_t>(sh))};
    for (int y = 0; y < sh && next(); ++y)
      std::copy(last, last + row_bytes,
                whole.rgba.begin() + static_cast<std::ptrdiff_t>(row_bytes * static_cast<size_t>(y)));
    if (!broken) return whole;
  } else {
    // Past a broken row the shrinking goes on over blanks; the whole-file reader then has its say.
    std::vector<std::uint8_t> blank(row_bytes, 0);
    Image shrunk = shrink_rows(sw, sh, f.width, f.height, [&](int y) {
      while (read <= y && next()) {
      }
      return broken ? blank.data() : last;
    });
    if (!broken) return shrunk;
  }
  return std::nullopt;
}

}  // namespace

Image shrink(const Image& image, int w, int h) {
  const Fit f = clamped({w, h}, image.width, image.height);
  if (f.width == image.width && f.height == image.height) return image;
  const size_t row_bytes = static_cast<size_t>(image.width) * 4;
  return shrink_rows(image.width, image.height, f.width, f.height,
                     [&](int y) { return image.rgba.data() + static_cast<size_t>(y) * row_bytes; });
}

Image load_fitted(const std::string& path, const FitTo& fit, PrepareRow prepare, std::string* error) {
  if (std::optional<Image> streamed = load_streamed(path, fit, prepare)) return std::move(*streamed);
  return load_whole(path, fit, prepare, error);
}

}  // namespace lajur::gl
