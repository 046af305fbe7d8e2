// Magnitude spectra of real frames: a radix-2 FFT of half the frame's length
// with the usual split of a real transform, tables built once per size.
#pragma once

#include <cstddef>
#include <vector>

namespace lajur::analysis {

class RealFft {
 public:
  // `size` is a power of two, at least 4.
  explicit RealFft(size_t size);
  size_t size() const { return size_; }
  // |X[k]| for k = 0 .. size / 2 of `frame` (size samples).
  void magnitudes(const float* frame, float* out);

 private:
  void transform();

  size_t size_;
  size_t half_;
  std::vector<size_t> reversed_;
  std::vector<float> cos_, sin_;              // twiddles of the half-size transform
  std::vector<float> split_cos_, split_sin_;  // twiddles of the real split
  std::vector<float> re_, im_;
};

}  // namespace lajur::analysis
