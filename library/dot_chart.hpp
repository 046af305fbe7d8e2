// notes.chart: the text chart format. [Song] gives Resolution (ticks per
// quarter note) and Offset (seconds from the start of the audio to tick 0),
// [SyncTrack] the tempo (B, thousandths of a beat per minute) and time
// signatures (TS, which do not change timing), and [EasySingle] to
// [ExpertSingle] the notes: "tick = N fret length".
#pragma once

#include <string_view>

#include "library/chart_notes.hpp"
#include "platform/ini/parsed.hpp"

namespace lajur::library {

Parsed<SongChart> read_dot_chart(std::string_view bytes);

}  // namespace lajur::library
