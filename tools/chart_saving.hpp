// Saving what was laid: the laid-notes list becomes a chart file (a
// placed-object file, numbered in order of X and closed by the end marker)
// in the data folder's charts/ under the recorded song's chart-file name,
// where the song room finds it next time. The overlay says for a few seconds
// where it went.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/kind.hpp"
#include "platform/ini/placed.hpp"
#include "tools/laid_notes.hpp"

namespace lajur {
class World;
}

namespace lajur::tools {

// How long the overlay tells where the chart went.
inline constexpr int kNoticeFrames = 180;
// The end marker stands this far past the last note, so that its flash and
// sparks still show before the result room comes (one second of track).
inline constexpr double kEndMarkerAfterLastNote = 120;

// Where a note laid at `laid_x` goes in the saved chart (see the .cpp for the timing).
double saved_x(double laid_x);
// The chart entries of a laid-notes list: tap notes in order of X (lanes in
// order at one X), a note laid twice at one place once, notes behind the
// frets' start left out, and the end marker last. Empty when nothing is left.
std::vector<PlacedInstance> chart_entries(const std::vector<LaidNote>& notes);

void register_chart_saving(Registry& r);
// Writes the recording room's laid notes as the recorded song's chart and
// shows where they went; returns the file name written, empty when nothing was.
std::string save_laid_chart(World& w);

}  // namespace lajur::tools
