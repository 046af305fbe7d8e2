// notes.mid: a Standard MIDI File of type 0 or 1. The guitar part is the
// track named "PART GUITAR", or in the oldest songs the first track with
// notes; each difficulty is five note numbers, green to orange, and a
// note's length is its sustain. The tempo map comes from every track.
#pragma once

#include <string_view>

#include "library/chart_notes.hpp"
#include "platform/ini/parsed.hpp"

namespace lajur::library {

Parsed<SongChart> read_midi(std::string_view bytes);

}  // namespace lajur::library
