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

// One axis of an area-averaging shrink: `n` texels of `stride` apart become
// `m`, each the weighted sum of the source texels its span covers.
void shrink_axis(const float* in, float* out, int n, int m, size_t stride, size_t count, size_t step) {
  const double ratio = static_cast<double>(n) / m;
  for (size_t line = 0; line < count; ++line) {
    const float* src = in + line * step;
    float* dst = out + line * step;
    for (int j = 0; j < m; ++j) {
      const double from = j * ratio, to = (j + 1) * ratio;
      for (size_t ch = 0; ch < 4; ++ch) {
        double sum = 0;
        for (int i = static_cast<int>(from); i < n && i < to; ++i) {
          const double w = std::min<double>(i + 1, to) - std::max<double>(i, from);
          sum += w * src[static_cast<size_t>(i) * stride + ch];
        }
        dst[static_cast<size_t>(j) * stride + ch] = static_cast<float>(sum / ratio);
      }
    }
  }
}

}  // namespace

Image shrink(const Image& image, int w, int h) {
  w = std::clamp(w, 1, image.width);
  h = std::clamp(h, 1, image.height);
  if (w == image.width && h == image.height) return image;
  const size_t iw = static_cast<size_t>(image.width), ih = static_cast<size_t>(image.height);
  std::vector<float> full(image.rgba.begin(), image.rgba.end());
  // Across each row first (into w columns), then down each column.
  std::vector<float> rows(static_cast<size_t>(w) * ih * 4);
  for (size_t y = 0; y < ih; ++y)
    shrink_axis(full.data() + y * iw * 4, rows.data() + y * static_cast<size_t>(w) * 4, image.width, w, 4, 1, 0);
  std::vector<float> both(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  shrink_axis(rows.data(), both.data(), image.height, h, static_cast<size_t>(w) * 4, static_cast<size_t>(w), 4);
  Image out{w, h, std::vector<std::uint8_t>(both.size())};
  for (size_t i = 0; i < both.size(); ++i)
    out.rgba[i] = static_cast<std::uint8_t>(std::clamp(std::lround(both[i]), 0L, 255L));
  return out;
}

}  // namespace lajur::gl
