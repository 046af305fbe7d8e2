/*
 * Turns a real frame into magnitudes by packing its samples into a complex transform of half the
 * length, then separating the two interleaved spectra. The constructor fills the tables; a call to
 * magnitudes permutes the frame into the object's work buffers, runs the butterflies in place and
 * combines mirrored bins. Because those buffers are shared between calls, two threads need an
 * instance each.
 */
#include "library/analysis/fft.hpp"

#include <cmath>
#include <numbers>

namespace lajur::analysis {

RealFft::RealFft(size_t size) : size_(size), half_(size / 2) {
  reversed_.resize(half_);
  size_t bits = 0;
  while ((size_t{1} << bits) < half_) ++bits;
  // Bit reversal of the index: with half_ 8, i = 3 (011) goes to 6 (110).
  for (size_t i = 0; i < half_; ++i) {
    size_t r = 0;
    for (size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    reversed_[i] = r;
  }
  cos_.resize(half_ / 2);
  sin_.resize(half_ / 2);
  for (size_t k = 0; k < half_ / 2; ++k) {
    double angle = -2.0 * std::numbers::pi * double(k) / double(half_);
    cos_[k] = static_cast<float>(std::cos(angle));
    sin_[k] = static_cast<float>(std::sin(angle));
  }
  split_cos_.resize(half_ + 1);
  split_sin_.resize(half_ + 1);
  for (size_t k = 0; k <= half_; ++k) {
    double angle = -2.0 * std::numbers::pi * double(k) / double(size_);
    split_cos_[k] = static_cast<float>(std::cos(angle));
    split_sin_[k] = static_cast<float>(std::sin(angle));
  }
  re_.resize(half_);
  im_.resize(half_);
}

void RealFft::transform() {
  for (size_t len = 2; len <= half_; len <<= 1) {
    // One table serves all stages by stride: with half_ 8, length 4 reads entries 0 and 2.
    size_t step = half_ / len;
    size_t halfLen = len / 2;
    for (size_t i = 0; i < half_; i += len) {
      for (size_t k = 0; k < halfLen; ++k) {
        float wr = cos_[k * step], wi = sin_[k * step];
        size_t a = i + k, b = a + halfLen;
        float tr = re_[b] * wr - im_[b] * wi;
        float ti = re_[b] * wi + im_[b] * wr;
        re_[b] = re_[a] - tr;
        im_[b] = im_[a] - ti;
        re_[a] += tr;
        im_[a] += ti;
      }
    }
  }
}

void RealFft::magnitudes(const float* frame, float* out) {
  // Even samples as the real part, odd ones as the imaginary part.
  for (size_t i = 0; i < half_; ++i) {
    size_t r = reversed_[i];
    re_[r] = frame[2 * i];
    im_[r] = frame[2 * i + 1];
  }
  transform();
  for (size_t k = 0; k <= half_; ++k) {
    // Both k = 0 and k = half_ wrap to bin 0, where the split gives the sum and the difference of
    // the even and odd totals.
    size_t a = k % half_, b = (half_ - k) % half_;
    // Spectra of the even and odd samples from the packed transform.
    float er = 0.5f * (re_[a] + re_[b]), ei = 0.5f * (im_[a] - im_[b]);
    float orr = 0.5f * (im_[a] + im_[b]), oi = -0.5f * (re_[a] - re_[b]);
    float wr = split_cos_[k], wi = split_sin_[k];
    float xr = er + orr * wr - oi * wi;
    float xi = ei + orr * wi + oi * wr;
    out[k] = std::sqrt(xr * xr + xi * xi);
  }
}

}  // namespace lajur::analysis
