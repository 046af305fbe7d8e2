// Every level of an auto-chart through the path any song's chart takes: the
// library's conversion under the rules of play, then a real song room with
// the bot playing. The game's own charts must lose nothing to the rules.
#pragma once

#include <gtest/gtest.h>

#include "library/analysis/charting.hpp"
#include "library/auto_chart.hpp"
#include "library/convert.hpp"
#include "tests/library_play.hpp"

namespace lajur::test {

inline void expect_every_level_played_perfectly(const analysis::AutoChart& chart) {
  library::SongChart song = library::song_chart_of(chart);
  constexpr library::Difficulty kDifficultyOf[] = {library::kEasy, library::kMedium, library::kHard};
  for (int level = 0; level < analysis::kLevelCount; ++level) {
    SCOPED_TRACE(analysis::kLevelNames[level]);
    const library::ConvertedChart c = library::convert(song.notes[kDifficultyOf[level]], {});
    EXPECT_EQ(c.read, static_cast<int>(chart.levels[level].size()));
    EXPECT_EQ(c.left_out_total(), 0);
    EXPECT_EQ(c.notes, c.read);
    expect_perfect_play(chart_text(c.objects), c.notes);
  }
}

}  // namespace lajur::test
