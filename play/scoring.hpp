// Scoring: what a hit is worth and the combo milestones that pay bonuses.
// The hit rules, the milestone controller and the chart generator all read
// these numbers here.
#pragma once

namespace lajur::play {

// A tap note, a long note and every trail segment are worth the same.
inline constexpr double kNoteScore = 70;

// Milestone k (1 to 13) is reached at a combo of 20 k and pays 1000 k.
inline constexpr int kMilestoneCount = 13;
inline constexpr int kMilestoneStep = 20;
inline constexpr double kMilestoneBonusStep = 1000;

constexpr int milestone_combo(int k) { return kMilestoneStep * k; }
constexpr double milestone_bonus(int k) { return kMilestoneBonusStep * k; }

// The score of a play that takes every note and segment in one unbroken
// combo, so that every milestone its hits reach pays once.
constexpr double perfect_score(int hits, int trails) {
  double bonus = 0;
  for (int k = 1; k <= kMilestoneCount && milestone_combo(k) <= hits; ++k) bonus += milestone_bonus(k);
  return kNoteScore * (hits + trails) + bonus;
}

}  // namespace lajur::play
