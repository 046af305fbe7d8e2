#include "library/analysis/signal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lajur::analysis {
namespace {

constexpr double kAnalysisRate = 22050.0;
constexpr double kTargetRms = 0.25;
constexpr double kSilentRms = 1e-6;

// Windowed-sinc low-pass below the decimated rate's Nyquist frequency.
std::vector<float> lowpass_taps(int factor) {
  int count = 16 * factor - 1;
  double cutoff = 0.9 * 0.5 / factor;  // cycles per source sample
  std::vector<double> taps(count);
  double sum = 0;
  int centre = count / 2;
  for (int i = 0; i < count; ++i) {
    double x = i - centre;
    double sinc = x == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
    double hamming = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (count - 1));
    taps[i] = sinc * hamming;
    sum += taps[i];
  }
  std::vector<float> out(count);
  for (int i = 0; i < count; ++i) out[i] = static_cast<float>(taps[i] / sum);
  return out;
}

}  // namespace

int decimation_for(double source_rate) {
  return std::max(1, static_cast<int>(std::lround(source_rate / kAnalysisRate)));
}

struct Downmix::Stem {
  double step = 1;         // stem samples per mix-rate sample
  double next = 0;         // stem position of the next mix-rate sample
  long long consumed = 0;  // stem samples seen
  float previous = 0;
  long long input = 0;  // mix-rate samples pushed through the low-pass
  std::vector<float> history;
};

Downmix::Downmix() = default;
Downmix::~Downmix() = default;

bool Downmix::begin_stem(int sample_rate) {
  if (sample_rate < 1000) return false;
  if (source_rate_ == 0) {
    source_rate_ = sample_rate;
    factor_ = decimation_for(sample_rate);
    if (factor_ > 1) taps_ = lowpass_taps(factor_);
  }
  if (stem_) push_tail();
  stem_ = std::make_unique<Stem>();
  stem_->step = sample_rate / source_rate_;
  stem_->history.assign(2 * taps_.size(), 0.0f);
  return true;
}

void Downmix::add(const float* interleaved, size_t frames, int channels) {
  if (!stem_ || channels < 1) return;
  Stem& stem = *stem_;
  float scale = 1.0f / channels;
  for (size_t f = 0; f < frames; ++f) {
    float mono = 0;
    for (int c = 0; c < channels; ++c) mono += interleaved[f * channels + c];
    mono *= scale;
    if (stem.step == 1.0) {
      push(mono);
    } else {
      // Linear interpolation between the previous and this stem sample.
      double here = double(stem.consumed);
      while (stem.next <= here) {
        double t = stem.next - (here - 1);
        push(static_cast<float>(stem.previous + (mono - stem.previous) * t));
        stem.next += stem.step;
      }
    }
    stem.previous = mono;
    ++stem.consumed;
  }
}

void Downmix::push(float value) {
  Stem& stem = *stem_;
  long long n = stem.input++;
  if (factor_ == 1) {
    if (n >= static_cast<long long>(mix_.size())) mix_.resize(static_cast<size_t>(n) + 1, 0.0f);
    mix_[static_cast<size_t>(n)] += value;
    return;
  }
  // The history is kept twice over, so the newest `count` samples always lie
  // side by side: no wrapping in the filter's loop.
  size_t count = taps_.size();
  size_t at = static_cast<size_t>(n % static_cast<long long>(count));
  stem.history[at] = stem.history[at + count] = value;
  // Output m sits at source sample m * factor; it is ready once the
  // filter's centre has passed it by half the filter's length.
  long long centre = n - static_cast<long long>(count / 2);
  if (centre < 0 || centre % factor_ != 0) return;
  const float* x = &stem.history[at + 1];  // oldest .. newest
  // The taps are symmetric (and odd in number): fold the window in half.
  size_t half = count / 2;
  float sum = taps_[half] * x[half];
  for (size_t k = 0; k < half; ++k) sum += taps_[k] * (x[k] + x[count - 1 - k]);
  size_t m = static_cast<size_t>(centre / factor_);
  if (m >= mix_.size()) mix_.resize(m + 1, 0.0f);
  mix_[m] += sum;
}

void Downmix::push_tail() {
  for (size_t k = 0; k < taps_.size() / 2; ++k) push(0.0f);
}

MonoSignal Downmix::take() {
  if (stem_) push_tail();
  stem_.reset();
  MonoSignal out;
  out.sample_rate = source_rate_ > 0 ? source_rate_ / factor_ : kAnalysisRate;
  out.samples = std::move(mix_);
  mix_.clear();
  source_rate_ = 0;
  taps_.clear();
  return out;
}

void even_out_level(MonoSignal& signal) {
  double energy = 0;
  for (float s : signal.samples) energy += double(s) * s;
  double rms = signal.samples.empty() ? 0.0 : std::sqrt(energy / double(signal.samples.size()));
  if (rms <= kSilentRms) return;
  float gain = static_cast<float>(kTargetRms / rms);
  for (float& s : signal.samples) s *= gain;
}

}  // namespace lajur::analysis
