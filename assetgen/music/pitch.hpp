// Pitch and duration words of the score format: note names ("C#5"), chord
// symbols ("Am7", no octave) and durations ("q", "e.", "h+e"). Each parser
// returns nothing on bad text so that the caller can name file and line.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace lajur::music {

// MIDI note number: C4 = 60, A4 = 69.
std::optional<int> parse_note_name(std::string_view text);

// Semitone offsets from the root, root first; the root is a pitch class 0..11.
struct ChordSymbol {
  int root = 0;
  std::vector<int> intervals;
};
std::optional<ChordSymbol> parse_chord_symbol(std::string_view text);

// Length in beats (a quarter note is one beat): w h q e s t, a dot adds half,
// '+' ties several together.
std::optional<double> parse_duration(std::string_view text);

double midi_to_hz(double midi);

}  // namespace lajur::music
