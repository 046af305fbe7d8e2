// RGBA images: PNG files read for textures and written for golden images
// and screenshots. Rows run top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lajur::gl {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  bool empty() const { return rgba.empty(); }
};

// A PNG or JPEG file. An empty image when the file cannot be read or is not
// a picture; *error says why.
Image load_png(const std::string& path, std::string* error = nullptr);
// Without alpha the file keeps only the colour channels (smaller, for opaque frames).
bool save_png(const std::string& path, const Image& image, bool with_alpha = true);
// Halves the size by averaging each 2 x 2 block of texels.
Image half_size(const Image& image);

// Shrinks to w x h (each at most the image's own), every texel the average
// of the area it covers; alpha should be premultiplied so edges keep their colour.
Image shrink(const Image& image, int w, int h);

// The size a picture is wanted at, told its stored size.
struct Fit {
  int width = 0, height = 0;
};
using FitTo = std::function<Fit(int stored_width, int stored_height)>;
using PrepareRow = void (*)(std::uint8_t* rgba, std::size_t bytes);
// A picture read at the size `fit` gives, shrunk as shrink() does, with
// `prepare` run on each stored row first (premultiplying, say). A PNG or a
// JPEG streams row by row into the shrinking where the build has libpng and
// libjpeg, so its stored size is never held whole; other files are decoded
// whole first.
Image load_fitted(const std::string& path, const FitTo& fit, PrepareRow prepare, std::string* error);

}  // namespace lajur::gl
