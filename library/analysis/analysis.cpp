#include "library/analysis/analysis.hpp"

#include <algorithm>

#include "library/analysis/attacks.hpp"

namespace lajur::analysis {
namespace {

// Relative costs, in spectral frames, measured on a desktop build: the
// tempo search and the chart writing each take about as long as this many
// frames per second of music, and a beat-tracking frame a fraction of one.
constexpr double kTempoUnitsPerSecond = 40;
constexpr double kChartUnitsPerSecond = 20;
constexpr double kBeatFrameUnits = 0.05;

}  // namespace

SongAnalysis::SongAnalysis(MonoSignal signal) : signal_(std::move(signal)) {
  even_out_level(signal_);
  seconds_ = signal_.seconds();
  spectrum_ = std::make_unique<SpectralPass>(signal_);
}

SongAnalysis::~SongAnalysis() = default;

bool SongAnalysis::step(size_t work) {
  double budget = double(work);
  while (budget > 0 && stage_ != Stage::kDone) {
    switch (stage_) {
      case Stage::kSpectrum: {
        size_t frames = static_cast<size_t>(std::max(1.0, budget));
        budget -= double(frames);
        if (!spectrum_->step(frames)) {
          curves_ = spectrum_->take();
          spectrum_.reset();
          stage_ = Stage::kTempo;
        }
        break;
      }
      case Stage::kTempo:
        beat_seconds_ = estimate_beat_period(curves_.flux, curves_.frame_rate);
        budget -= kTempoUnitsPerSecond * seconds_;
        if (beat_seconds_ > 0) {
          periods_ = local_beat_periods(curves_.flux, curves_.frame_rate, beat_seconds_);
          tracker_ = std::make_unique<BeatTracker>(curves_.flux, periods_);
          stage_ = Stage::kBeats;
        } else {
          stage_ = Stage::kCharts;
        }
        break;
      case Stage::kBeats: {
        size_t frames = static_cast<size_t>(std::max(1.0, budget / kBeatFrameUnits));
        budget -= double(frames) * kBeatFrameUnits;
        if (!tracker_->step(frames)) {
          grid_ = grid_from_beats(curves_, tracker_->beat_frames(), periods_);
          tracker_.reset();
          stage_ = Stage::kCharts;
        }
        break;
      }
      case Stage::kCharts:
        slots_ = describe_slots(curves_, grid_);
        attack_lag_ = analysis::attack_lag(signal_, slots_);
        for (Slot& slot : slots_) slot.time += attack_lag_;
        grid_.shift(attack_lag_);
        chart_ = write_charts(curves_, grid_, slots_);
        budget -= kChartUnitsPerSecond * seconds_;
        signal_.samples = std::vector<float>();
        stage_ = Stage::kDone;
        break;
      case Stage::kDone: break;
    }
  }
  return stage_ != Stage::kDone;
}

double SongAnalysis::done_units() const {
  switch (stage_) {
    case Stage::kSpectrum: return double(spectrum_->done_frames());
    case Stage::kTempo: return double(curves_.frames());
    case Stage::kBeats:
      return double(curves_.frames()) + kTempoUnitsPerSecond * seconds_ +
             kBeatFrameUnits * double(tracker_->done_frames());
    case Stage::kCharts:
    case Stage::kDone: break;
  }
  return 0;
}

double SongAnalysis::progress() const {
  if (stage_ == Stage::kDone) return 1.0;
  double frames = stage_ == Stage::kSpectrum ? double(spectrum_->total_frames()) : double(curves_.frames());
  double total = frames * (1 + kBeatFrameUnits) + (kTempoUnitsPerSecond + kChartUnitsPerSecond) * seconds_;
  double done = stage_ == Stage::kCharts ? total - kChartUnitsPerSecond * seconds_ : done_units();
  return total > 0 ? std::clamp(done / total, 0.0, 1.0) : 0.0;
}

}  // namespace lajur::analysis
