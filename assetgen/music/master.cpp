#include "assetgen/music/master.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

#include "assetgen/music/dsp.hpp"

namespace lajur::music {
namespace {

static_assert(kSampleRate == 48000, "the K-weighting coefficients are those for 48 kHz");

double decibels_of(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }
double linear_of(double decibels) { return std::pow(10.0, decibels / 20.0); }

// [SECTION] loudness

struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;
  double process(double x) {
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The two stages of the K-weighting: a shelf for the head, a high-pass.
std::array<Biquad, 2> k_weighting() {
  return {Biquad{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
          Biquad{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}};
}

// Mean K-weighted power of every 400 ms block, blocks 100 ms apart.
std::vector<double> block_powers(const StereoBuffer& audio) {
  const size_t step = kSampleRate / 10;
  std::vector<double> steps;  // summed power of each 100 ms step
  auto left = k_weighting(), right = k_weighting();
  double sum = 0;
  for (size_t i = 0; i < audio.frames(); ++i) {
    double l = left[1].process(left[0].process(audio.left[i]));
    double r = right[1].process(right[0].process(audio.right[i]));
    sum += l * l + r * r;
    if ((i + 1) % step == 0) {
      steps.push_back(sum);
      sum = 0;
    }
  }
  std::vector<double> blocks;
  for (size_t b = 0; b + 4 <= steps.size(); ++b) {
    blocks.push_back((steps[b] + steps[b + 1] + steps[b + 2] + steps[b + 3]) / (4.0 * step));
  }
  return blocks;
}

double loudness_of_power(double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-20)); }

// [SECTION] true peak

// Four times oversampling by a windowed sinc of 12 taps a phase: the values
// a quarter, a half and three quarters of the way to the next sample.
class Oversampler {
 public:
  static constexpr int kTaps = 12;
  Oversampler() {
    for (int p = 1; p < 4; ++p) {
      for (int j = 0; j < kTaps; ++j) {
        double distance = p / 4.0 - (j - kTaps / 2 + 1);
        double sinc = std::sin(std::numbers::pi * distance) / (std::numbers::pi * distance);
        double window = 0.42 + 0.5 * std::cos(std::numbers::pi * distance / (kTaps / 2)) +
                        0.08 * std::cos(2 * std::numbers::pi * distance / (kTaps / 2));
        taps_[p - 1][j] = static_cast<float>(sinc * window);
      }
    }
  }
  // The highest magnitude from sample i to just before sample i + 1.
  float peak_after(const std::vector<float>& x, size_t i) const {
    float highest = std::abs(x[i]);
    if (i + kTaps / 2 >= x.size() || i + 1 < kTaps / 2) return highest;
    const float* from = x.data() + i - (kTaps / 2 - 1);
    for (const auto& phase : taps_) {
      float y = 0;
      for (int j = 0; j < kTaps; ++j) y += phase[j] * from[j];
      highest = std::max(highest, std::abs(y));
    }
    return highest;
  }
  // No value between samples exceeds the largest sample near it by more.
  double gain_bound() const {
    double bound = 1;
    for (const auto& phase : taps_) {
      double sum = 0;
      for (float tap : phase) sum += std::abs(tap);
      bound = std::max(bound, sum);
    }
    return bound;
  }

 private:
  std::array<std::array<float, kTaps>, 3> taps_;
};

// Per sample, the true peak of both channels around it, wherever it could
// reach `floor`; elsewhere the sample peak, which lies under `floor` too.
std::vector<float> true_peak_levels(const StereoBuffer& audio, double floor) {
  static const Oversampler oversampler;
  static const double bound = oversampler.gain_bound();
  constexpr size_t kBlock = 64;
  constexpr size_t kReach = Oversampler::kTaps / 2 + 1;
  size_t n = audio.frames();
  std::vector<float> after(n);
  for (size_t i = 0; i < n; ++i) after[i] = std::max(std::abs(audio.left[i]), std::abs(audio.right[i]));
  std::vector<float> sample_peaks = after;
  for (size_t start = 0; start < n; start += kBlock) {
    size_t end = std::min(n, start + kBlock);
    auto near = std::max_element(sample_peaks.begin() + static_cast<long>(start > kReach ? start - kReach : 0),
                                 sample_peaks.begin() + static_cast<long>(std::min(n, end + kReach)));
    if (*near * bound < floor) continue;
    for (size_t i = start; i < end; ++i) {
      after[i] = std::max(oversampler.peak_after(audio.left, i), oversampler.peak_after(audio.right, i));
    }
  }
  // A gain change at sample i also scales the stretch before it.
  std::vector<float> levels(n);
  for (size_t i = 0; i < n; ++i) levels[i] = std::max(after[i], i > 0 ? after[i - 1] : 0.0f);
  return levels;
}

// [SECTION] dynamics

// A gentle bus compressor: it hears the mix without its lowest octaves (so
// the bass does not pump the rest), and slowly takes a little off the
// loudest moments.
void compress(StereoBuffer& mix) {
  constexpr double kThreshold = -17.0, kRatio = 1.4, kKnee = 8.0;  // dB of the normalised mix
  constexpr double kDetector = 0.010, kAttack = 0.025, kRelease = 0.25;
  // The gain is computed every few samples and glides between.
  constexpr size_t kStep = 16;
  auto coefficient = [](double seconds, size_t samples) {
    return std::exp(-double(samples) / (seconds * kSampleRate));
  };
  const double detector = coefficient(kDetector, 1);
  const double attack = coefficient(kAttack, kStep), release = coefficient(kRelease, kStep);
  dsp::Svf sidechain;
  sidechain.set(120.0, 0.0, kSampleRate);
  double power = 0, reduction = 0, gain = 1;
  for (size_t start = 0; start < mix.frames(); start += kStep) {
    size_t end = std::min(mix.frames(), start + kStep);
    for (size_t i = start; i < end; ++i) {
      double heard = sidechain.process(0.5 * (mix.left[i] + mix.right[i])).high;
      power = detector * power + (1 - detector) * heard * heard * 2.0;
    }
    double over = 10.0 * std::log10(std::max(power, 1e-20)) - kThreshold;
    double wanted = over <= -kKnee / 2  ? 0.0
                    : over >= kKnee / 2 ? over * (1 - 1 / kRatio)
                                        : (1 - 1 / kRatio) * (over + kKnee / 2) * (over + kKnee / 2) / (2 * kKnee);
    double toward = wanted > reduction ? attack : release;
    reduction = toward * reduction + (1 - toward) * wanted;
    double next_gain = linear_of(-reduction);
    for (size_t i = start; i < end; ++i) {
      double g = gain + (next_gain - gain) * double(i - start + 1) / double(end - start);
      mix.left[i] = static_cast<float>(mix.left[i] * g);
      mix.right[i] = static_cast<float>(mix.right[i] * g);
    }
    gain = next_gain;
  }
}

// A soft clipper for the sharpest peaks: above the knee the samples bend
// towards the ceiling and never reach it. It has no release, so unlike the
// limiter it takes nothing from the moments around a peak.
constexpr double kClipKnee = 3.0;  // dB under the ceiling

void clip_peaks(StereoBuffer& mix, double knee, double ceiling) {
  const double room = ceiling - knee;
  auto bend = [&](float sample) {
    double magnitude = std::abs(sample);
    if (magnitude <= knee) return sample;
    double bent = knee + room * dsp::soft_clip((magnitude - knee) / room);
    return static_cast<float>(std::copysign(bent, sample));
  };
  for (size_t i = 0; i < mix.frames(); ++i) {
    mix.left[i] = bend(mix.left[i]);
    mix.right[i] = bend(mix.right[i]);
  }
}

// The codec keeps nothing above about 16 kHz: taking it off (and the
// clipper's harmonics up there) keeps the decoded peaks near where the
// limiter put them. Butterworth, two poles.
void band_limit(StereoBuffer& mix) {
  dsp::Svf left, right;
  left.set(16000.0, 1.0 - std::numbers::sqrt2 / 2.0, kSampleRate);
  right.set(16000.0, 1.0 - std::numbers::sqrt2 / 2.0, kSampleRate);
  for (size_t i = 0; i < mix.frames(); ++i) {
    mix.left[i] = static_cast<float>(left.process(mix.left[i]).low);
    mix.right[i] = static_cast<float>(right.process(mix.right[i]).low);
  }
}

// Look-ahead limiter: the gain falls before a peak arrives (a sliding
// minimum over the look-ahead, then a moving average as long), and comes
// back slowly, so peaks are caught without clicks. `levels` are the peaks
// heard at each sample.
void limit(StereoBuffer& mix, std::vector<float> levels, double ceiling, double lookahead_seconds,
           double release_seconds) {
  const size_t lookahead = static_cast<size_t>(lookahead_seconds * kSampleRate);
  const double recovery = 1.0 - std::exp(-1.0 / (release_seconds * kSampleRate));
  size_t n = mix.frames();
  std::vector<float>& wanted = levels;
  for (float& w : wanted) w = static_cast<float>(w > ceiling ? ceiling / w : 1.0);
  std::vector<float> ahead(n);
  std::deque<size_t> queue;
  for (size_t j = n; j-- > 0;) {
    while (!queue.empty() && wanted[queue.back()] >= wanted[j]) queue.pop_back();
    queue.push_back(j);
    while (queue.front() >= j + lookahead) queue.pop_front();
    ahead[j] = wanted[queue.front()];
  }
  double gain = 1.0, window_sum = static_cast<double>(lookahead);
  std::vector<double> history(lookahead, 1.0);
  for (size_t i = 0; i < n; ++i) {
    gain = std::min<double>(ahead[i], gain + (1.0 - gain) * recovery);
    window_sum += gain - history[i % lookahead];
    history[i % lookahead] = gain;
    double smooth = std::min(window_sum / lookahead, static_cast<double>(wanted[i]));
    mix.left[i] = static_cast<float>(mix.left[i] * smooth);
    mix.right[i] = static_cast<float>(mix.right[i] * smooth);
  }
}

std::vector<float> sample_peak_levels(const StereoBuffer& audio) {
  std::vector<float> levels(audio.frames());
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = std::max(std::abs(audio.left[i]), std::abs(audio.right[i]));
  return levels;
}

}  // namespace

double integrated_loudness(const StereoBuffer& audio) {
  std::vector<double> blocks = block_powers(audio);
  auto gated_mean = [&](double gate) {
    double sum = 0;
    size_t count = 0;
    for (double p : blocks) {
      if (loudness_of_power(p) > gate) {
        sum += p;
        ++count;
      }
    }
    return count > 0 ? sum / double(count) : 0.0;
  };
  double absolute = gated_mean(-70.0);
  if (absolute <= 0) return -70.0;
  double relative = gated_mean(loudness_of_power(absolute) - 10.0);
  return loudness_of_power(relative);
}

double true_peak(const StereoBuffer& audio) {
  double sample_peak = 0;
  for (size_t i = 0; i < audio.frames(); ++i) {
    sample_peak = std::max({sample_peak, double(std::abs(audio.left[i])), double(std::abs(audio.right[i]))});
  }
  std::vector<float> levels = true_peak_levels(audio, sample_peak);
  return decibels_of(levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end()));
}

void scale(StereoBuffer& audio, double gain) {
  for (size_t i = 0; i < audio.frames(); ++i) {
    audio.left[i] = static_cast<float>(audio.left[i] * gain);
    audio.right[i] = static_cast<float>(audio.right[i] * gain);
  }
}

void master_song(StereoBuffer& mix) {
  double loudness = integrated_loudness(mix);
  if (loudness <= -70.0) return;
  // The compressor's threshold is set for a mix at -20 LUFS.
  scale(mix, linear_of(-20.0 - loudness));
  compress(mix);
  StereoBuffer compressed = mix;
  const double ceiling = linear_of(kLimiterCeiling);
  // Limiting takes some of each added decibel away: step by the slope seen
  // between the passes so far.
  double gain = kSongLoudness - integrated_loudness(compressed), slope = 1.0;
  double last_gain = 0, last_reached = 0;
  for (int pass = 0; pass < 4; ++pass) {
    mix = compressed;
    scale(mix, linear_of(gain));
    clip_peaks(mix, ceiling * linear_of(-kClipKnee), ceiling);
    band_limit(mix);
    limit(mix, true_peak_levels(mix, ceiling), ceiling, 0.004, 0.1);
    double reached = integrated_loudness(mix);
    if (std::abs(reached - kSongLoudness) < 0.1) break;
    if (pass > 0 && std::abs(gain - last_gain) > 1e-3) {
      slope = std::clamp((reached - last_reached) / (gain - last_gain), 0.2, 1.0);
    }
    last_gain = gain;
    last_reached = reached;
    gain += (kSongLoudness - reached) / slope;
  }
}

bool pull_down_overshoots(StereoBuffer& mix, const StereoBuffer& decoded) {
  std::vector<float> heard = true_peak_levels(decoded, linear_of(kSongTruePeak - 0.1));
  if (heard.size() != mix.frames()) return false;
  if (*std::max_element(heard.begin(), heard.end()) < linear_of(kSongTruePeak - 0.1)) return false;
  // Where the decoded audio rose above the ceiling, the mix comes down by as
  // much, and a little more: the codec's noise is not quite the same twice.
  limit(mix, std::move(heard), linear_of(kSongTruePeak - 0.9), 0.004, 0.1);
  return true;
}

void master_sound(StereoBuffer& mix) {
  double level = rms(mix);
  if (level <= 0) return;
  StereoBuffer original = mix;
  double gain = kSoundRms / level;
  for (int pass = 0; pass < 3; ++pass) {
    mix = original;
    scale(mix, gain);
    limit(mix, sample_peak_levels(mix), kSoundCeiling, 0.0025, 0.08);
    double reached = rms(mix);
    if (reached <= 0 || std::abs(reached / kSoundRms - 1.0) < 0.02) break;
    gain *= kSoundRms / reached;
  }
}

}  // namespace lajur::music
