// The instruments of the synthesiser: one function renders one note of an
// instrument type into a mono buffer. Parts, panning and the room live in
// synth.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assetgen/music/score.hpp"

namespace lajur::music {

inline constexpr int kSampleRate = 48000;

struct NoteRequest {
  int pitch = 60;           // MIDI number, or the drum piece
  double velocity = 0.8;    // 0..1
  double held_seconds = 0;  // how long the note is held before its release
  uint64_t seed = 1;        // for the noise of this note
};

// Adds the note into out[0 .. capacity), starting at out[0]; returns how
// many samples the note lasts, its release included.
size_t add_note(const Instrument& instrument, const NoteRequest& note, float* out, size_t capacity);

}  // namespace lajur::music
