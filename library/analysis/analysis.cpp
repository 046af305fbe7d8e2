/*
 * Runs the analysis as a chain of stage objects, each built from what the earlier ones left.
 * step() spends its budget on the current stage, and when that reports no more work, start()
 * collects its result, frees it and builds the next. Progress adds up estimated stage weights, so
 * it guides a display and never steers the work.
 */
#include "library/analysis/analysis.hpp"

#include <algorithm>

namespace lajur::analysis {
namespace {

// Rough sizes of the later stages per second of music, to weigh the
// progress before they know their own: grid points, likely notes, and the
// share of those whose attacks are measured.
constexpr double kSlotsPerSecond = 8, kNotesPerSecond = 4, kMeasuredPerSecond = 1.2;
constexpr double kTempoUnitsPerSecond = 50;

}  // namespace

SongAnalysis::SongAnalysis(MonoSignal signal) : signal_(std::move(signal)) {
  even_out_level(signal_);
  // Kept apart because the samples are dropped before the charts are written.
  seconds_ = signal_.seconds();
  spectrum_ = std::make_unique<SpectralPass>(signal_);
  double frames = double(spectrum_->total_frames());
  // Estimated work in Stage order, since progress() indexes it by stage.
  weight_ = {frames,
             kTempoUnitsPerSecond * seconds_,
             0.01 * frames,
             0.35 * kSlotsPerSecond * seconds_,
             15 * kMeasuredPerSecond * seconds_,
             5 * kNotesPerSecond * seconds_};
  double total = 0;
  for (double w : weight_) total += w;
  for (double& w : weight_) w = total > 0 ? w / total : 0.0;
}

SongAnalysis::~SongAnalysis() = default;

// Does at least one item, so the budget may end below zero: with 10 left and items costing 4, two
// run and leave 2, then one more leaves -2.
template <class Job>
bool SongAnalysis::advance(Job& job, double& budget) {
  // The floor keeps the division finite when a job reports no cost, as the tempo search does for
  // an empty curve.
  double cost = std::max(1e-6, job.item_cost());
  size_t items = static_cast<size_t>(std::max(1.0, budget / cost));
  budget -= double(items) * cost;
  return job.step(items);
}

void SongAnalysis::start(Stage next) {
  stage_ = next;
  switch (next) {
    case kTempo: tempo_ = std::make_unique<TempoSearch>(curves_.flux, curves_.frame_rate); break;
    case kBeats:
      periods_ = tempo_->periods();
      tracker_ = std::make_unique<BeatTracker>(curves_.flux, periods_);
      break;
    case kSlots:
      // With no tracker, because no beat period was found, the grid stays empty.
      if (tracker_) grid_ = grid_from_beats(curves_, tracker_->beat_frames(), periods_);
      tracker_.reset();
      tempo_.reset();
      describer_ = std::make_unique<SlotDescription>(curves_, grid_);
      break;
    case kLag:
      slots_ = describer_->take();
      describer_.reset();
      lagger_ = std::make_unique<AttackLag>(signal_, slots_);
      break;
    case kCharts:
      attack_lag_ = lagger_->lag();
      lagger_.reset();
      // Slots and grid move together to stay aligned; slot.frame keeps its value because it still
      // indexes the unshifted curves.
      for (Slot& slot : slots_) slot.time += attack_lag_;
      grid_.shift(attack_lag_);
      // The lag stage read these by reference, so they go only after it is freed; assigning a new
      // vector also releases the capacity.
      signal_.samples = std::vector<float>();
      // The writer keeps references to the curves and grid and pointers into slots_, so none may
      // be replaced until it is done.
      writer_ = std::make_unique<ChartWriter>(curves_, grid_, slots_);
      break;
    case kDone:
      chart_ = writer_->take();
      writer_.reset();
      break;
    case kSpectrum: break;
  }
}

bool SongAnalysis::step(size_t work) {
  double budget = double(work);
  while (budget > 0 && stage_ != kDone) {
    switch (stage_) {
      case kSpectrum: {
        size_t frames = static_cast<size_t>(std::max(1.0, budget));
        budget -= double(frames);
        if (!spectrum_->step(frames)) {
          curves_ = spectrum_->take();
          spectrum_.reset();
          start(kTempo);
        }
        break;
      }
      case kTempo:
        // Skipping the beats makes progress jump by that stage's weight.
        if (!advance(*tempo_, budget)) start(tempo_->beat_seconds() > 0 ? kBeats : kSlots);
        break;
      case kBeats:
        if (!advance(*tracker_, budget)) start(kSlots);
        break;
      case kSlots:
        if (!advance(*describer_, budget)) start(kLag);
        break;
      case kLag:
        if (!advance(*lagger_, budget)) start(kCharts);
        break;
      case kCharts:
        if (!advance(*writer_, budget)) start(kDone);
        break;
      case kDone: break;
    }
  }
  return stage_ != kDone;
}

double SongAnalysis::stage_fraction() const {
  auto part = [](size_t done, size_t total) { return total > 0 ? double(done) / double(total) : 0.0; };
  switch (stage_) {
    case kSpectrum: return part(spectrum_->done_frames(), spectrum_->total_frames());
    case kTempo: return part(tempo_->done_items(), tempo_->total_items());
    case kBeats: return part(tracker_->done_items(), tracker_->total_items());
    case kSlots: return part(describer_->done_items(), describer_->total_items());
    case kLag: return part(lagger_->done_items(), lagger_->total_items());
    case kCharts: return part(writer_->done_items(), writer_->total_items());
    case kDone: break;
  }
  return 1.0;
}

double SongAnalysis::progress() const {
  // weight_ has no entry for kDone, so this must return before the lookup below.
  if (stage_ == kDone) return 1.0;
  double done = 0;
  for (int s = 0; s < stage_; ++s) done += weight_[s];
  return std::clamp(done + weight_[stage_] * stage_fraction(), 0.0, 1.0);
}

}  // namespace lajur::analysis
