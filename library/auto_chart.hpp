// A song charted by the game from its sound, handed on as the chart readers
// hand on a song's chart, so that the one conversion places it under the
// rules of play: the analysis's Mudah, Sedang and Sulit become the easy,
// medium and hard difficulties, and there is no Ahli.
#pragma once

#include "library/analysis/charting.hpp"
#include "library/chart_notes.hpp"

namespace lajur::library {

SongChart song_chart_of(const analysis::AutoChart& chart);

}  // namespace lajur::library
