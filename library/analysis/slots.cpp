#include "library/analysis/slots.hpp"

#include <algorithm>
#include <cmath>

#include "library/analysis/curves.hpp"
#include "library/analysis/note_model.hpp"

namespace lajur::analysis {
namespace {

constexpr float kFloor = 1e-3f;  // keeps logs of silence finite
constexpr int kPeakRadius = 3;   // frames either side of a grid point
constexpr double kContextSeconds = 4.0;
// Bar positions are compared over cycles of this many grid points, within
// this many points either side.
constexpr size_t kMeterCycle = 8;
constexpr size_t kMeterReach = 64;
// The harmony is compared over this many grid steps before and after.
constexpr double kChangeSteps = 2.0;
constexpr double kSilentSpread = 1e-6;
// Where the onset curve stays under half its surroundings' mean there
// is no attack to chart, whatever else the model makes of the place.
constexpr float kNoAttack = -0.7f;

float log_ratio(double a, double b) { return static_cast<float>(std::log((a + kFloor) / (b + kFloor))); }

// The mean strength of each point's bar position nearby, over the strongest
// position's mean in the same neighbourhood.
std::vector<double> meter_strength(const std::vector<float>& peaks) {
  size_t n = peaks.size();
  // prefix[j + cycle] sums the peaks at j and every cycle-th point before it.
  std::vector<double> prefix(n + kMeterCycle, 0.0);
  for (size_t i = 0; i < n; ++i) prefix[i + kMeterCycle] = prefix[i] + peaks[i];
  std::vector<double> usual(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    size_t phase = i % kMeterCycle;
    size_t lo = i >= kMeterReach ? i - kMeterReach : 0, hi = std::min(n - 1, i + kMeterReach);
    size_t first = lo + (phase + kMeterCycle - lo % kMeterCycle) % kMeterCycle;
    size_t last = hi - (hi % kMeterCycle + kMeterCycle - phase) % kMeterCycle;
    size_t count = (last - first) / kMeterCycle + 1;
    usual[i] = (prefix[last + kMeterCycle] - prefix[first]) / double(count);
  }
  std::vector<double> relative(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    auto lo = usual.begin() + static_cast<long long>(i >= kMeterCycle ? i - kMeterCycle : 0);
    auto hi = usual.begin() + static_cast<long long>(std::min(n, i + kMeterCycle));
    double strongest = *std::max_element(lo, hi);
    relative[i] = strongest > 0 ? usual[i] / strongest : 0.0;
  }
  return relative;
}

// One minus the correlation of the mean semitone spectra of two frame ranges.
double harmonic_change(const SpectralCurves& curves, long long frame, long long reach) {
  long long n = static_cast<long long>(curves.frames());
  auto mean_over = [&](long long from, long long to, std::array<double, kSemitoneBands>& out) {
    out.fill(0.0);
    from = std::clamp(from, 0LL, n - 1), to = std::clamp(to, 0LL, n - 1);
    long long count = 0;
    for (long long f = from; f <= to; ++f, ++count) {
      const float* bands = curves.semitone_frame(static_cast<size_t>(f));
      for (int b = 0; b < kSemitoneBands; ++b) out[b] += bands[b];
    }
    double mean = 0;
    for (double& v : out) v /= double(std::max(1LL, count)), mean += v;
    mean /= kSemitoneBands;
    for (double& v : out) v -= mean;
  };
  std::array<double, kSemitoneBands> before, after;
  mean_over(frame - reach, frame - 2, before);
  mean_over(frame + 1, frame + reach - 1, after);
  double dot = 0, nb = 0, na = 0;
  for (int b = 0; b < kSemitoneBands; ++b)
    dot += before[b] * after[b], nb += before[b] * before[b], na += after[b] * after[b];
  // Sound out of silence is all new; silence after sound is no new harmony.
  if (na < kSilentSpread) return 0.0;
  if (nb < kSilentSpread) return 1.0;
  return 1.0 - dot / std::sqrt(nb * na);
}

}  // namespace

double note_chance(const std::array<float, kSlotFeatureCount>& features) { return note_chance(features, kNoteModel); }

double note_chance(const std::array<float, kSlotFeatureCount>& features, const NoteModel& model) {
  double z = model.bias;
  for (int k = 0; k < kSlotFeatureCount; ++k) {
    const FeatureWeight& w = model.features[k];
    z += w.weight * (features[k] - w.mean) / w.spread;
  }
  return 1.0 / (1.0 + std::exp(-z));
}

SlotDescription::SlotDescription(const SpectralCurves& curves, const BeatGrid& grid) : curves_(curves), grid_(grid) {
  long long frames = static_cast<long long>(curves.frames());
  if (frames < 2 * kPeakRadius + 2) return;
  size_t context = static_cast<size_t>(kContextSeconds * curves.frame_rate);
  flux_context_ = moving_average(curves.flux, context);
  high_context_ = moving_average(curves.high_flux, context);
  mid_context_ = moving_average(curves.mid_flux, context);
  mid_song_ = mean_of(curves.mid_flux);
  reach_ = std::max(2LL, std::llround(kChangeSteps * grid.tatum_seconds * curves.frame_rate));
  total_ = grid.tatums.size();
}

bool SlotDescription::step(size_t items) {
  long long frames = static_cast<long long>(curves_.frames());
  for (size_t end = std::min(total_, slots_.size() + items); slots_.size() < end;) {
    Slot slot;
    slot.time = grid_.tatums[slots_.size()];
    slot.frame = std::clamp(std::llround(curves_.frame_at(slot.time)), 3LL, frames - 4);
    slot.strength = peak_near(curves_.flux, slot.frame, kPeakRadius);
    size_t f = static_cast<size_t>(slot.frame);
    slot.features[kAttack] = log_ratio(slot.strength, flux_context_[f]);
    slot.features[kHighAttack] = log_ratio(peak_near(curves_.high_flux, slot.frame, kPeakRadius), high_context_[f]);
    slot.features[kMidLevel] = log_ratio(mid_context_[f], mid_song_);
    slot.features[kChange] = static_cast<float>(std::log(harmonic_change(curves_, slot.frame, reach_) + kFloor));
    slots_.push_back(slot);
  }
  if (slots_.size() < total_) return true;
  if (!finished_) finish();
  return false;
}

// What compares a slot with its neighbours, once every slot is known.
void SlotDescription::finish() {
  finished_ = true;
  std::vector<float> peaks;
  for (const Slot& s : slots_) peaks.push_back(s.strength);
  std::vector<double> meter = meter_strength(peaks);
  for (size_t i = 0; i < slots_.size(); ++i) {
    float left = i > 0 ? peaks[i - 1] : 0.0f, right = i + 1 < peaks.size() ? peaks[i + 1] : 0.0f;
    slots_[i].features[kMeter] = static_cast<float>(std::log(meter[i] + kFloor));
    slots_[i].features[kStandOut] = log_ratio(peaks[i], std::max(left, right));
    slots_[i].chance = slots_[i].features[kAttack] < kNoAttack ? 0.0 : note_chance(slots_[i].features);
  }
}

}  // namespace lajur::analysis
