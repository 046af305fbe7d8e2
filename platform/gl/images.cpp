#include "platform/gl/images.hpp"

#include <algorithm>
#include <cmath>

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

Image shrink(const Image& image, int w, int h) {
  w = std::clamp(w, 1, image.width);
  h = std::clamp(h, 1, image.height);
  if (w == image.width && h == image.height) return image;
  const double rx = static_cast<double>(image.width) / w, ry = static_cast<double>(image.height) / h;
  const size_t out_row = static_cast<size_t>(w) * 4;
  // One shrunk source row and one output row being summed: the memory a row
  // takes, not a whole picture's worth of numbers.
  std::vector<float> across(out_row), sum(out_row);
  Image out{w, h, std::vector<std::uint8_t>(out_row * static_cast<size_t>(h))};
  for (int j = 0; j < h; ++j) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    each_covered(j, ry, image.height, [&](int y, double wy) {
      const std::uint8_t* src = image.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 4;
      for (int x = 0; x < w; ++x) {
        double px[4] = {0, 0, 0, 0};
        each_covered(x, rx, image.width, [&](int i, double wx) {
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

}  // namespace lajur::gl
