// Combo milestones: every 20 hits in a row up to 260 pay a bonus once per
// run, with a sound, a "COMBO" banner and a bonus popup for 50 frames.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::feedback {

inline constexpr int kMilestoneLife = 50;

void register_milestones(Registry& r);

}  // namespace lajur::feedback
