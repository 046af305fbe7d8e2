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
// The tempo is followed in windows this long, this far apart, within this
// factor of the song's (an octave away is another reading, not a change).
constexpr double kLocalWindowSeconds = 8, kLocalHopSeconds = 2;
constexpr double kLocalRange = 1.35, kLocalOctaves = 0.25;
// How strongly the tracker holds to the beat period.
constexpr double kTightness = 100;
// Grid steps longer than this are split into eighths of a beat when the
// eighths carry onsets of their own.
constexpr double kLongestQuarterTatum = 0.115;
constexpr double kEighthsPresentRatio = 0.9;
constexpr int kFitBeats = 8;  // beats either side of a local fit
constexpr double kFitInlier = 0.02;
// A one-sided fit wins only when it is this much closer than the centred one.
constexpr double kOneSidedGain = 0.6;

double interpolated(const std::vector<double>& values, double at) {
  size_t i = static_cast<size_t>(at);
  if (i + 1 >= values.size()) return values.empty() ? 0.0 : values.back();
  double f = at - double(i);
  return values[i] * (1 - f) + values[i + 1] * f;
}

// Tatum numbers of the beats: a gap of k local grid steps adds k.
std::vector<long long> tatum_numbers(const std::vector<double>& beats, const std::vector<double>& tatums) {
  std::vector<long long> numbers(beats.size(), 0);
  for (size_t i = 1; i < beats.size(); ++i) {
    double tatum = (tatums[i - 1] + tatums[i]) / 2;
    numbers[i] = numbers[i - 1] + std::max(1LL, std::llround((beats[i] - beats[i - 1]) / tatum));
  }
  return numbers;
}

struct Line {
  double at = 0, slope = 0;  // time at the beat itself, seconds per tatum
  double error = 1e9;        // RMS distance of the beats it kept
};

// A straight line through beats lo .. hi - 1, refitted twice without the
// beats that lie off it (a missed or doubled beat must not bend the grid).
Line fit_over(const std::vector<double>& beats, const std::vector<long long>& numbers, size_t centre, size_t lo,
              size_t hi, double tatum) {
  std::vector<double> weight(hi - lo, 1.0);
  Line line{beats[centre], tatum, 1e9};
  if (hi - lo < 3) return line;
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
    double squares = 0, kept = 0;
    for (size_t i = lo; i < hi; ++i) {
      double residual = beats[i] - (line.at + line.slope * double(numbers[i] - numbers[centre]));
      bool inlier = std::abs(residual) < kFitInlier;
      weight[i - lo] = (inlier ? 1.0 : 0.0) + 1e-3;
      if (inlier) squares += residual * residual, kept += 1;
    }
    // Beats the line leaves out count as far off.
    line.error = std::sqrt((squares + (double(hi - lo) - kept) * kFitInlier * kFitInlier) / double(hi - lo));
  }
  return line;
}

// The line through the beats around `centre`, or through those on one side
// when that fits clearly better: at a change of tempo only one side is right.
Line local_fit(const std::vector<double>& beats, const std::vector<long long>& numbers, size_t centre, double tatum) {
  size_t lo = centre >= kFitBeats ? centre - kFitBeats : 0;
  size_t hi = std::min(beats.size(), centre + kFitBeats + 1);
  Line best = fit_over(beats, numbers, centre, lo, hi, tatum);
  for (Line side :
       {fit_over(beats, numbers, centre, lo, centre + 1, tatum), fit_over(beats, numbers, centre, centre, hi, tatum)}) {
    if (side.error < kOneSidedGain * best.error) best = side;
  }
  return best;
}

// Grid points through the beats, continued at the edge beats' steps back to
// `start` and on to `end`.
std::vector<double> grid_through(const std::vector<double>& beats, const std::vector<double>& tatums, double start,
                                 double end) {
  std::vector<double> grid;
  if (beats.empty()) return grid;
  std::vector<long long> numbers = tatum_numbers(beats, tatums);
  std::vector<Line> lines(beats.size());
  for (size_t i = 0; i < beats.size(); ++i) lines[i] = local_fit(beats, numbers, i, tatums[i]);
  const Line& first = lines.front();
  if (first.slope > 0) {
    long long before = static_cast<long long>(std::floor((first.at - start) / first.slope));
    for (long long k = before; k > 0; --k) grid.push_back(first.at - first.slope * double(k));
  }
  for (size_t i = 0; i + 1 < beats.size(); ++i) {
    long long steps = numbers[i + 1] - numbers[i];
    for (long long k = 0; k < steps; ++k) {
      // The first half of a gap follows this beat's line, the second the next one's.
      if (2 * k < steps) {
        grid.push_back(lines[i].at + lines[i].slope * double(k));
      } else {
        grid.push_back(lines[i + 1].at + lines[i + 1].slope * double(k - steps));
      }
    }
  }
  const Line& last = lines.back();
  for (double t = last.at; t <= end && last.slope > 0; t += last.slope) grid.push_back(t);
  return grid;
}

// Whether the eighth-beat grid's odd points carry onsets nearly as strong as its even ones.
bool eighths_present(const SpectralCurves& curves, const std::vector<double>& beats, std::vector<double> tatums) {
  for (double& t : tatums) t /= 2;
  std::vector<double> grid = grid_through(beats, tatums, beats.front(), beats.back());
  double odd = 0, even = 0;
  for (size_t i = 0; i < grid.size(); ++i) {
    long long frame = std::llround(curves.frame_at(grid[i]));
    (i % 2 ? odd : even) += peak_near(curves.flux, frame, 2);
  }
  return even > 0 && odd / even > kEighthsPresentRatio;
}

}  // namespace

namespace {

// The onset curve above its mean over the last second: what repeats in time.
std::vector<float> rises_of(const std::vector<float>& onset, double frame_rate) {
  std::vector<float> average = moving_average(onset, static_cast<size_t>(frame_rate));
  std::vector<float> rises(onset.size());
  for (size_t i = 0; i < onset.size(); ++i) rises[i] = std::max(0.0f, onset[i] - average[i]);
  return rises;
}

// Autocorrelation of x[from, to) for lags 0 .. longest, over its value at 0.
std::vector<double> autocorrelation(const std::vector<float>& x, size_t from, size_t to, size_t longest) {
  std::vector<double> ac(longest + 1, 0.0);
  for (size_t lag = 0; lag <= longest; ++lag) {
    double sum = 0;
    for (size_t i = from; i + lag < to; ++i) sum += double(x[i]) * x[i + lag];
    ac[lag] = sum;
  }
  if (ac[0] > 0)
    for (double& v : ac) v /= ac[0];
  return ac;
}

// The lag (frames) in [shortest, longest) whose period, with its double, half
// and quarter, repeats best, weighed towards `preferred` by a log-normal
// preference `octaves` wide.
double best_lag(const std::vector<double>& ac, double shortest, double longest, double preferred, double octaves) {
  double best = -1e300, best_lag = 0;
  for (double lag = shortest; lag < longest; lag += kLagStep) {
    double score = interpolated(ac, lag) + 0.5 * interpolated(ac, 2 * lag) + 0.5 * interpolated(ac, lag / 2) +
                   0.25 * interpolated(ac, lag / 4);
    double distance = std::log2(preferred / lag) / octaves;
    score *= std::exp(-0.5 * distance * distance);
    if (score > best) best = score, best_lag = lag;
  }
  return best_lag;
}

}  // namespace

TempoSearch::TempoSearch(const std::vector<float>& onset, double frame_rate)
    : frame_rate_(frame_rate), rises_(rises_of(onset, frame_rate)) {
  size_t n = rises_.size();
  longest_lag_ = static_cast<size_t>(std::ceil(2 * frame_rate * 60 / kSlowestBpm)) + 2;
  if (n <= longest_lag_) longest_lag_ = 0;
  ac_.assign(longest_lag_ + 1, 0.0);
  window_ = static_cast<size_t>(kLocalWindowSeconds * frame_rate);
  hop_ = std::max<size_t>(1, static_cast<size_t>(kLocalHopSeconds * frame_rate));
  windows_ = n >= window_ ? (n - window_) / hop_ + 1 : 0;
}

size_t TempoSearch::total_items() const { return longest_lag_ == 0 ? 0 : longest_lag_ + 1 + windows_; }

double TempoSearch::item_cost() const {
  // One unit is about a spectral frame's work, some 20 000 multiplications.
  constexpr double kProductsPerUnit = 20000;
  if (done_ <= longest_lag_) return double(rises_.size()) / kProductsPerUnit;
  return double(window_) * double(local_longest_ + 1) / kProductsPerUnit;
}

bool TempoSearch::step(size_t items) {
  size_t total = total_items();
  for (size_t end = std::min(total, done_ + items); done_ < end; ++done_) {
    if (done_ <= longest_lag_) {
      double sum = 0;
      for (size_t i = 0; i + done_ < rises_.size(); ++i) sum += double(rises_[i]) * rises_[i + done_];
      ac_[done_] = sum;
      if (done_ == longest_lag_) choose_period();
    } else if (beat_seconds_ > 0) {
      size_t from = (done_ - longest_lag_ - 1) * hop_;
      std::vector<double> ac = autocorrelation(rises_, from, from + window_, local_longest_);
      double period = beat_seconds_ * frame_rate_;
      centres_.push_back(double(from) + double(window_) / 2);
      found_.push_back(ac[0] > 0 ? best_lag(ac, period / kLocalRange, period * kLocalRange, period, kLocalOctaves)
                                 : period);
    }
  }
  return done_ < total;
}

void TempoSearch::choose_period() {
  if (ac_[0] <= 0) return;
  for (double& v : ac_) v /= ac_[0];
  double lag = best_lag(ac_, frame_rate_ * 60 / kFastestBpm, frame_rate_ * 60 / kSlowestBpm,
                        frame_rate_ * 60 / kPreferredBpm, kPreferenceOctaves);
  beat_seconds_ = lag / frame_rate_;
  local_longest_ = static_cast<size_t>(std::ceil(2 * lag * kLocalRange)) + 2;
}

std::vector<float> TempoSearch::periods() const {
  size_t n = rises_.size();
  double period = beat_seconds_ * frame_rate_;
  std::vector<float> periods(n, static_cast<float>(period));
  if (found_.empty()) return periods;
  // A median of three windows, so one odd window does not bend the beats.
  std::vector<double> smooth(found_.size());
  for (size_t i = 0; i < found_.size(); ++i) {
    std::vector<double> near(found_.begin() + static_cast<long long>(i > 0 ? i - 1 : 0),
                             found_.begin() + static_cast<long long>(std::min(found_.size(), i + 2)));
    smooth[i] = median_of(near);
  }
  for (size_t f = 0; f < n; ++f) {
    auto it = std::lower_bound(centres_.begin(), centres_.end(), double(f));
    size_t j = static_cast<size_t>(it - centres_.begin());
    if (j == 0) {
      periods[f] = static_cast<float>(smooth.front());
    } else if (j == centres_.size()) {
      periods[f] = static_cast<float>(smooth.back());
    } else {
      double t = (double(f) - centres_[j - 1]) / (centres_[j] - centres_[j - 1]);
      periods[f] = static_cast<float>(smooth[j - 1] + (smooth[j] - smooth[j - 1]) * t);
    }
  }
  return periods;
}

BeatTracker::BeatTracker(const std::vector<float>& onset, const std::vector<float>& periods) : periods_(periods) {
  double spread = deviation_of(onset);
  onset_.resize(onset.size());
  for (size_t i = 0; i < onset.size(); ++i) onset_[i] = spread > 0 ? static_cast<float>(onset[i] / spread) : 0.0f;
  score_ = onset_;
  back_.assign(onset.size(), -1);
  float longest = periods.empty() ? 1.0f : *std::max_element(periods.begin(), periods.end());
  next_ = std::min(static_cast<size_t>(std::lround(2 * longest)), score_.size());
}

// Penalties for every gap allowed under a period, kept per quarter frame of period.
const BeatTracker::Steps& BeatTracker::steps_for(float period) {
  int key = static_cast<int>(std::lround(period / kLagStep));
  auto it = steps_.find(key);
  if (it != steps_.end()) return it->second;
  double p = key * kLagStep;
  Steps steps;
  steps.shortest = std::max<size_t>(1, static_cast<size_t>(std::lround(p / 2)));
  size_t longest = std::max(steps.shortest, static_cast<size_t>(std::lround(2 * p)));
  for (size_t gap = steps.shortest; gap <= longest; ++gap) {
    double stretch = std::log(double(gap) / p);
    steps.penalty.push_back(static_cast<float>(-kTightness * stretch * stretch));
  }
  return steps_.emplace(key, std::move(steps)).first->second;
}

bool BeatTracker::step(size_t frames) {
  size_t end = std::min(score_.size(), next_ + frames);
  for (; next_ < end; ++next_) {
    const Steps& steps = steps_for(periods_[next_]);
    float best = -1e30f;
    long long from = -1;
    for (size_t k = 0; k < steps.penalty.size() && steps.shortest + k <= next_; ++k) {
      size_t gap = steps.shortest + k;
      float value = score_[next_ - gap] + steps.penalty[k];
      if (value > best) best = value, from = static_cast<long long>(next_ - gap);
    }
    if (from >= 0) {
      score_[next_] = onset_[next_] + best;
      back_[next_] = from;
    }
  }
  return next_ < score_.size();
}

std::vector<size_t> BeatTracker::beat_frames() const {
  std::vector<size_t> beats;
  size_t n = score_.size();
  if (n == 0) return beats;
  size_t reach = static_cast<size_t>(std::lround(2 * periods_.back()));
  size_t from = n > reach ? n - reach : 0;
  size_t last = from;
  for (size_t i = from; i < n; ++i)
    if (score_[i] > score_[last]) last = i;
  for (long long at = static_cast<long long>(last); at >= 0; at = back_[at]) beats.push_back(static_cast<size_t>(at));
  std::reverse(beats.begin(), beats.end());
  return beats;
}

BeatGrid grid_from_beats(const SpectralCurves& curves, const std::vector<size_t>& beat_frames,
                         const std::vector<float>& periods) {
  BeatGrid grid;
  std::vector<double> local;  // beat seconds at each beat
  for (size_t frame : beat_frames) {
    grid.beats.push_back(curves.time_of(double(frame)));
    local.push_back(periods[frame] / curves.frame_rate);
  }
  if (grid.beats.size() < 2) return grid;
  std::vector<double> sorted = local;
  grid.beat_seconds = median_of(sorted);
  std::vector<double> tatums = local;
  for (double& t : tatums) t /= 4;
  if (grid.beat_seconds / 4 > kLongestQuarterTatum && eighths_present(curves, grid.beats, tatums))
    for (double& t : tatums) t /= 2;
  grid.tatum_seconds = grid.beat_seconds * tatums.front() / local.front();
  grid.tatums = grid_through(grid.beats, tatums, 0.0, curves.time_of(double(curves.frames())));
  return grid;
}

void BeatGrid::shift(double seconds) {
  for (double& t : beats) t += seconds;
  for (double& t : tatums) t += seconds;
}

}  // namespace lajur::analysis
