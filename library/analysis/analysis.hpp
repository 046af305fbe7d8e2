// Charts a song from its sound: the one entry point of the analysis. It runs
// in slices so that a caller can spread it over frames (or run it in a web
// Worker) and show how far it got; the result does not depend on how the
// work was sliced. Deterministic: the same samples give the same charts.
//
//   analysis::SongAnalysis job(downmix.take());
//   while (job.step(2000)) show(job.progress());
//   const analysis::AutoChart& charts = job.result();
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "library/analysis/attacks.hpp"
#include "library/analysis/beats.hpp"
#include "library/analysis/charting.hpp"
#include "library/analysis/signal.hpp"
#include "library/analysis/slots.hpp"
#include "library/analysis/spectrum.hpp"

namespace lajur::analysis {

class SongAnalysis {
 public:
  explicit SongAnalysis(MonoSignal signal);
  ~SongAnalysis();
  SongAnalysis(const SongAnalysis&) = delete;
  SongAnalysis& operator=(const SongAnalysis&) = delete;

  // Does about `work` units (one unit is about one spectral frame's work,
  // some microseconds); false once the charts are written.
  bool step(size_t work);
  void run() {
    while (step(1u << 20)) {
    }
  }
  bool done() const { return stage_ == kDone; }
  // From 0 to 1, growing with the work done.
  double progress() const;

  const AutoChart& result() const { return chart_; }
  // What the stages found, for benchmarks and tests.
  const SpectralCurves& curves() const { return curves_; }
  const BeatGrid& grid() const { return grid_; }
  const std::vector<Slot>& slots() const { return slots_; }
  double seconds() const { return seconds_; }
  double attack_lag() const { return attack_lag_; }

 private:
  enum Stage : int { kSpectrum, kTempo, kBeats, kSlots, kLag, kCharts, kDone };
  template <class Job>
  bool advance(Job& job, double& budget);
  void start(Stage next);
  double stage_fraction() const;

  MonoSignal signal_;
  double seconds_ = 0;
  Stage stage_ = kSpectrum;
  std::array<double, kDone> weight_{};  // each stage's share of the whole
  std::unique_ptr<SpectralPass> spectrum_;
  SpectralCurves curves_;
  std::unique_ptr<TempoSearch> tempo_;
  std::vector<float> periods_;
  std::unique_ptr<BeatTracker> tracker_;
  BeatGrid grid_;
  std::unique_ptr<SlotDescription> describer_;
  std::vector<Slot> slots_;
  std::unique_ptr<AttackLag> lagger_;
  double attack_lag_ = 0;
  std::unique_ptr<ChartWriter> writer_;
  AutoChart chart_;
};

}  // namespace lajur::analysis
