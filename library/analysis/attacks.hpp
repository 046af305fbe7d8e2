// When an attack is heard. The spectral flux of the long analysis window
// peaks before the attack, the sharper the attack the sooner (tens of ms for
// a click, about ten for a strummed guitar), so the song's own lag is
// measured at its strongest likely notes with a short window and every
// slot moves by it.
#pragma once

#include <vector>

#include "library/analysis/signal.hpp"
#include "library/analysis/slots.hpp"

namespace lajur::analysis {

// Seconds from the slots to the attacks heard there (the median over the
// strongest slots likely to be notes); a typical lag when too few are found.
double attack_lag(const MonoSignal& signal, const std::vector<Slot>& slots);

}  // namespace lajur::analysis
