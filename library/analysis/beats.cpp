#include "library/analysis/beats.hpp"

#include <algorithm>
#include <cmath>

#include "library/analysis/curves.hpp"

namespace lajur::analysis {
namespace {

constexpr double kSlowestBpm = 70, kFastestBpm = 210;
// Tempi near this are the likelier reading of an ambiguous pulse.
constexpr double kPreferredBpm = 130, kPreferenceOctaves = 0.8;
constexpr double kLagStep = 0.25;  // frames
// How strongly the tracker holds to the beat period.
constexpr double kTightness = 100;
// Grid steps longer than this are split into eighths of a beat when the
// eighths carry onsets of their own.
constexpr double kLongestQuarterTatum = 0.115;
constexpr double kEighthsPresentRatio = 0.9;
constexpr int kFitBeats = 8;  // beats either side of a local fit
constexpr double kFitInlier = 0.02;

double interpolated(const std::vector<double>& values, double at) {
  size_t i = static_cast<size_t>(at);
  if (i + 1 >= values.size()) return values.empty() ? 0.0 : values.back();
  double f = at - double(i);
  return values[i] * (1 - f) + values[i + 1] * f;
}

// Tatum numbers of the beats: a beat gap of k grid steps adds k.
std::vector<long long> tatum_numbers(const std::vector<double>& beats, double tatum) {
  std::vector<long long> numbers(beats.size(), 0);
  for (size_t i = 1; i < beats.size(); ++i)
    numbers[i] = numbers[i - 1] + std::max(1LL, std::llround((beats[i] - beats[i - 1]) / tatum));
  return numbers;
}

struct Line {
  double at = 0, slope = 0;  // time at the beat itself, seconds per tatum
};

// A straight line through the beats near `centre`, refitted twice without the
// beats that lie off it (a missed or doubled beat must not bend the grid).
Line local_fit(const std::vector<double>& beats, const std::vector<long long>& numbers, size_t centre, double tatum) {
  size_t lo = centre >= kFitBeats ? centre - kFitBeats : 0;
  size_t hi = std::min(beats.size(), centre + kFitBeats + 1);
  std::vector<double> weight(hi - lo, 1.0);
  Line line{beats[centre], tatum};
  for (int pass = 0; pass < 3; ++pass) {
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = lo; i < hi; ++i) {
      double w = weight[i - lo], x = double(numbers[i] - numbers[centre]), y = beats[i];
      sw += w, sx += w * x, sy += w * y, sxx += w * x * x, sxy += w * x * y;
    }
    double det = sw * sxx - sx * sx;
    if (det <= 1e-12) break;
    line.slope = (sw * sxy - sx * sy) / det;
    line.at = (sy - line.slope * sx) / sw;
    for (size_t i = lo; i < hi; ++i) {
      double residual = beats[i] - (line.at + line.slope * double(numbers[i] - numbers[centre]));
      weight[i - lo] = (std::abs(residual) < kFitInlier ? 1.0 : 0.0) + 1e-3;
    }
  }
  return line;
}

std::vector<double> grid_through(const std::vector<double>& beats, double tatum) {
  std::vector<double> grid;
  if (beats.empty()) return grid;
  std::vector<long long> numbers = tatum_numbers(beats, tatum);
  std::vector<Line> lines(beats.size());
  for (size_t i = 0; i < beats.size(); ++i) lines[i] = local_fit(beats, numbers, i, tatum);
  for (size_t i = 0; i < beats.size(); ++i) {
    bool last = i + 1 == beats.size();
    long long steps = last ? 4 : numbers[i + 1] - numbers[i];
    for (long long k = 0; k < steps; ++k) {
      // The first half of a gap follows this beat's line, the second the next one's.
      if (last || 2 * k < steps) {
        grid.push_back(lines[i].at + lines[i].slope * double(k));
      } else {
        grid.push_back(lines[i + 1].at + lines[i + 1].slope * double(k - steps));
      }
    }
  }
  return grid;
}

// Whether the eighth-beat grid's odd points carry onsets like its even ones.
bool eighths_present(const SpectralCurves& curves, const std::vector<double>& beats, double beat_seconds) {
  std::vector<double> grid = grid_through(beats, beat_seconds / 8);
  std::vector<double> odd, even;
  for (size_t i = 0; i < grid.size(); ++i) {
    long long frame = std::llround(curves.frame_at(grid[i]));
    (i % 2 ? odd : even).push_back(peak_near(curves.flux, frame, 2));
  }
  double e = median_of(even);
  return e > 0 && median_of(odd) / e > kEighthsPresentRatio;
}

}  // namespace

double estimate_beat_period(const std::vector<float>& onset, double frame_rate) {
  size_t n = onset.size();
  std::vector<float> average = moving_average(onset, static_cast<size_t>(frame_rate));
  std::vector<float> rises(n);
  for (size_t i = 0; i < n; ++i) rises[i] = std::max(0.0f, onset[i] - average[i]);
  size_t longest = static_cast<size_t>(std::ceil(2 * frame_rate * 60 / kSlowestBpm)) + 2;
  if (n <= longest) return 0.0;
  std::vector<double> ac(longest + 1, 0.0);
  for (size_t lag = 0; lag <= longest; ++lag) {
    double sum = 0;
    for (size_t i = 0; i + lag < n; ++i) sum += double(rises[i]) * rises[i + lag];
    ac[lag] = sum;
  }
  if (ac[0] <= 0) return 0.0;
  for (double& v : ac) v /= ac[0];
  double best = -1e300, best_lag = 0;
  for (double lag = frame_rate * 60 / kFastestBpm; lag < frame_rate * 60 / kSlowestBpm; lag += kLagStep) {
    // A beat's period echoes at its double and at its half and quarter.
    double score = interpolated(ac, lag) + 0.5 * interpolated(ac, 2 * lag) + 0.5 * interpolated(ac, lag / 2) +
                   0.25 * interpolated(ac, lag / 4);
    double bpm = 60 * frame_rate / lag;
    double octaves = std::log2(bpm / kPreferredBpm) / kPreferenceOctaves;
    score *= std::exp(-0.5 * octaves * octaves);
    if (score > best) best = score, best_lag = lag;
  }
  return best_lag / frame_rate;
}

BeatTracker::BeatTracker(const std::vector<float>& onset, double frame_rate, double beat_seconds) {
  double period = beat_seconds * frame_rate;
  double spread = deviation_of(onset);
  onset_.resize(onset.size());
  for (size_t i = 0; i < onset.size(); ++i) onset_[i] = spread > 0 ? static_cast<float>(onset[i] / spread) : 0.0f;
  score_ = onset_;
  back_.assign(onset.size(), -1);
  shortest_ = std::max<size_t>(1, static_cast<size_t>(std::lround(period / 2)));
  longest_ = std::max(shortest_, static_cast<size_t>(std::lround(2 * period)));
  for (size_t gap = shortest_; gap <= longest_; ++gap) {
    double stretch = std::log(double(gap) / period);
    penalty_.push_back(static_cast<float>(-kTightness * stretch * stretch));
  }
  next_ = std::min(longest_, score_.size());
}

bool BeatTracker::step(size_t frames) {
  size_t end = std::min(score_.size(), next_ + frames);
  for (; next_ < end; ++next_) {
    float best = -1e30f;
    long long from = -1;
    for (size_t gap = shortest_; gap <= longest_; ++gap) {
      float value = score_[next_ - gap] + penalty_[gap - shortest_];
      if (value > best) best = value, from = static_cast<long long>(next_ - gap);
    }
    score_[next_] = onset_[next_] + best;
    back_[next_] = from;
  }
  return next_ < score_.size();
}

std::vector<size_t> BeatTracker::beat_frames() const {
  std::vector<size_t> beats;
  size_t n = score_.size();
  if (n == 0) return beats;
  size_t from = n > longest_ ? n - longest_ : 0;
  size_t last = from;
  for (size_t i = from; i < n; ++i)
    if (score_[i] > score_[last]) last = i;
  for (long long at = static_cast<long long>(last); at >= 0; at = back_[at]) beats.push_back(static_cast<size_t>(at));
  std::reverse(beats.begin(), beats.end());
  return beats;
}

BeatGrid grid_from_beats(const SpectralCurves& curves, const std::vector<size_t>& beat_frames, double beat_seconds) {
  BeatGrid grid;
  grid.beat_seconds = beat_seconds;
  for (size_t frame : beat_frames) grid.beats.push_back(curves.time_of(double(frame)));
  if (grid.beats.size() < 2) return grid;
  double tatum = beat_seconds / 4;
  if (tatum > kLongestQuarterTatum && eighths_present(curves, grid.beats, beat_seconds)) tatum = beat_seconds / 8;
  grid.tatum_seconds = tatum;
  grid.tatums = grid_through(grid.beats, tatum);
  return grid;
}

}  // namespace lajur::analysis
