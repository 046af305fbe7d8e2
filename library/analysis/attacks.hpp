// When an attack is heard. The spectral flux of the long analysis window
// peaks before the attack, the sharper the attack the sooner (tens of ms for
// a click, about ten for a strummed guitar), so the song's own lag is
// measured at its strongest likely notes with a short window and every
// slot moves by it.
#pragma once

#include <utility>
#include <vector>

#include "library/analysis/fft.hpp"
#include "library/analysis/signal.hpp"
#include "library/analysis/slots.hpp"

namespace lajur::analysis {

// Seconds from the slots to the attacks heard there: the median over the
// strongest slots likely to be notes, one slot a slice; a typical lag when
// too few are found.
class AttackLag {
 public:
  AttackLag(const MonoSignal& signal, const std::vector<Slot>& slots);
  bool step(size_t items);  // false once every chosen slot is measured
  size_t total_items() const { return times_.size(); }
  size_t done_items() const { return done_; }
  double item_cost() const;
  double lag() const;  // once done

 private:
  const MonoSignal& signal_;
  RealFft fft_;
  long long hop_ = 1;
  std::vector<std::pair<float, double>> times_;  // strength and time of the slots measured
  std::vector<float> window_, frame_, magnitude_, previous_;
  std::vector<double> lags_;
  size_t done_ = 0;
};

}  // namespace lajur::analysis
