// The score format of our songs and sound effects, and the arranged song it
// describes. A score is line-based text:
//
//   # a comment (a word starting with #)
//   tempo 112                     beats (quarter notes) per minute
//   key A minor                   a label, kept for the catalogue's checks
//   meter 4                       beats per bar (default 4)
//   tail 2.5                      seconds of ring-out after the last bar
//   swing 0.56 sixteenths         the first of each pair of eighths (or
//                                 sixteenths) takes this share of the pair
//   chart gentle                  a chart for a first song: no chords, fewer notes
//   instrument NAME TYPE [vol= pan= rev= drive= role= attack= decay= sustain= release= cutoff= sweep=
//                         humanise=MS]  humanise: onsets off the grid by up to MS ms
//   pattern NAME INSTRUMENT [grid=16]
//     kick: x... x... | X = accent, o = ghost, . = rest   (drum kits)
//     A4:q C5:e D5 r:e Am:w C4,E4,G4:h                      (pitched parts)
//   end
//   section NAME [level=-3]       level: dB on every note of the section
//     INSTRUMENT: PATTERN PATTERN*2 PATTERN^-5 rest*4
//   end
//   form intro verse*2 chorus
//
// A pitched token without a duration keeps the previous one. Errors throw
// ScoreError whose message starts with "file:line: ".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lajur::music {

enum class InstrumentType {
  kDrums,
  kKendang,
  kBass,
  kPad,
  kKeys,
  kPower,
  kSquare,
  kSaw,
  kPluck,
  kSuling,
  kBell,
  kNoise
};
enum class Role { kDrums, kBass, kChords, kLead, kEffect };

// Drum pieces of the two kits; a drum note's pitch is its piece.
enum DrumPiece : int { kKick, kSnare, kHat, kOpenHat, kTom, kHighTom, kClap, kCrash, kRide };
enum KendangPiece : int { kDung, kTak, kTung, kKet, kDut };

struct Instrument {
  std::string name;
  InstrumentType type = InstrumentType::kSquare;
  Role role = Role::kLead;
  double volume = 0.8;
  double pan = 0.0;      // -1 left .. 1 right
  double reverb = 0.15;  // send to the shared room
  double drive = 0.0;    // 0 clean; larger saturates the whole part
  // Negative means "the instrument's own default".
  double attack = -1, decay = -1, sustain = -1, release = -1, cutoff = -1;
  double sweep = 0;     // semitones the noise band moves over a note
  double humanise = 0;  // ms an onset may stray from the grid, as a player's would
  int line = 0;
};

struct Note {
  double beat = 0;    // onset, beats from the start
  double length = 0;  // beats
  int pitch = 0;      // MIDI number, or the drum piece
  double velocity = 0.8;
  double nudge = 0;  // seconds the player is early (-) or late (+), from humanise
};

struct Part {
  Instrument instrument;
  std::vector<Note> notes;  // sorted by onset
};

// One section of the form where it is played.
struct SectionSpan {
  std::string name;
  double beat = 0;  // start
  double length_beats = 0;
};

struct Song {
  std::string file;
  std::string title;
  double tempo = 0;
  std::string key;
  int beats_per_bar = 4;
  double length_beats = 0;
  double tail_seconds = 2.0;
  double swing = 0.5;       // share of a pair that its first step takes; 0.5 is straight
  double swing_step = 0.5;  // beats: eighths, or 0.25 for sixteenths
  bool gentle_chart = false;
  std::vector<Part> parts;
  std::vector<SectionSpan> sections;  // the form, in order

  // Where a beat of the score is played, swing included: the music and the
  // chart both place their notes by these.
  double seconds_at(double beat) const { return swung(beat) * 60.0 / tempo; }
  double seconds_of(const Note& note) const { return seconds_at(note.beat) + note.nudge; }
  double held_seconds(const Note& note) const { return seconds_at(note.beat + note.length) - seconds_at(note.beat); }
  double duration_seconds() const { return seconds_at(length_beats) + tail_seconds; }
  // The parts of a role, in score order.
  std::vector<const Part*> parts_of(Role role) const;

 private:
  double swung(double beat) const;
};

class ScoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Song parse_score(std::string_view text, const std::string& file_name);
Song load_score(const std::string& path);

// Songs need every role, and one lead to chart; throws ScoreError otherwise.
void require_song_parts(const Song& song);

std::string_view role_name(Role role);
// Drum pieces that a chart may put a note on (kick, snare, toms, claps,
// kendang strokes), and whether a piece sits low in the kit.
bool is_chartable_drum(InstrumentType kit, int piece);
bool is_low_drum(InstrumentType kit, int piece);

}  // namespace lajur::music
