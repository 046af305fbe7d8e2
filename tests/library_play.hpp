// Plays a converted chart through the real game until the library's own song
// slot exists: the chart goes into a fresh data folder as the player's own
// chart of the first song, whose room then runs headless with the bot on.
#pragma once

#include <string>
#include <vector>

#include "platform/ini/placed.hpp"

namespace lajur::test {

// Converted objects as the chart file the chart loader reads.
std::string chart_text(const std::vector<PlacedInstance>& objects);

struct PlayOutcome {
  bool finished = false;  // the result room came
  double score = 0;
  int hits = 0, misses = 0;
};

PlayOutcome play_chart_file(const std::string& text);

// Plays it and expects what a perfect player gets: every one of its `notes`
// hit, no miss, and the perfect score the scoring rules give the chart file.
void expect_perfect_play(const std::string& text, int notes);

}  // namespace lajur::test
