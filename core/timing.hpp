// Timing a player can trust: how early or late each hit of a play was, what
// the result room shows of it, and the player's calibrated offsets.
//
// Times are logic frames with their fractions (frame n is the moment the
// rig stands where frame n's motion left it); offsets are milliseconds,
// negative when the press came early.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace lajur::core {

inline constexpr double kMsPerFrame = 1000.0 / 60.0;

// The player's hardware, as the calibration screen measured it: taps land
// this much after the sound they answer (audio), pictures reach the eye
// this much after they are shown (display). 0 and 0 change nothing.
struct Calibration {
  double audio_ms = 0, display_ms = 0;
  bool operator==(const Calibration&) const = default;
};
// Offsets beyond these are no device's: the calibration and the file keep within them.
inline constexpr double kMostOffsetMs = 300;
double clamp_offset(double ms);

struct TimedHit {
  long frame = 0;  // the frame that took the note
  int lane = 0;
  double offset_ms = 0;  // from the note's centre reaching the fret's to the press
};

// One play's hits, as the rules saw them.
struct TimingRecord {
  std::array<double, 5> pressed_at{};  // per lane: when the press that holds its fret came
  std::vector<TimedHit> hits;          // every tap-note and long-note hit, in order
  int missed = 0, removed = 0;         // notes the miss line caught, notes a removal key took
  int passed_unhit = 0;                // at the song's end: notes the frets had passed that nothing took yet
  std::optional<double> applied_ms;    // the mean offset the result room added to the calibration
  void clear() { *this = TimingRecord{}; }
  std::vector<double> offsets_ms() const;
};

// A set of offsets with its outliers dropped: those further from the median
// than three times the spread about it (never closer than one frame).
struct SteadyOffsets {
  size_t kept = 0, dropped = 0;
  double mean_ms = 0, spread_ms = 0;  // of the kept ones; the spread is their standard deviation
};
SteadyOffsets steady_offsets(const std::vector<double>& offsets_ms);

// What the result room shows of a play.
struct TimingSummary {
  int hits = 0, notes_passed = 0;
  double accuracy = 0;                   // hits over the notes the frets passed; 0 when none
  int early = 0, on_time = 0, late = 0;  // on time: within one frame
  SteadyOffsets steady;                  // the mean and spread, outliers dropped
  // Hits by offset, one bin a frame wide centred on each whole frame from
  // -4 to +4 (the hit window); the end bins take everything beyond them.
  static constexpr int kHistogramBins = 9;
  std::array<int, kHistogramBins> histogram{};
};
TimingSummary summarise(const TimingRecord& record);
bool on_time(double offset_ms);

// Whether a play's offsets say the calibration is off, by how much: far from
// zero, with a small spread, over enough hits. 0 when they do not.
double offset_worth_applying(const TimingSummary& s);

}  // namespace lajur::core
