// One difficulty of a song's chart, placed under Lajur's rules: every note a
// tap note where the built-in charts put what is heard at that time, a long
// sustain a long note with its trail, chords kept. What the rules make
// impossible is merged or dropped, and counted by reason; nothing else is
// left out.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/chart_notes.hpp"
#include "platform/ini/placed.hpp"
#include "play/constants.hpp"

namespace lajur::library {

// [SECTION] The rules of a playable lane, from the play constants.

// After a tap-note hit the fret flashes for kFlashFrames and only then takes a
// fresh press; and the next note of the lane must not yet overlap the fret
// when the first is hit, or the held fret could take either.
inline constexpr int kLaneGapFrames = std::max(play::kFlashFrames, play::kEarlyFrames + 1);
// A trail ends that long before the next note of its lane, so that the player
// lets go and presses again as after a flash.
inline constexpr int kAfterTrailFrames = kLaneGapFrames;
// The lane keys are read from the rig's first running frame (frame 1); the
// bot sees a fret run only from then, so the first note it can take on time
// lies at frame 2. Earlier notes pass under standing frets.
inline constexpr int kFirstNoteFrame = 2;

// [SECTION] Our own choices.

// A sustain shorter than this reads as a plain note: its trail would be a
// handful of segments the player hardly notices.
inline constexpr double kLongNoteSeconds = 0.35;
inline constexpr int kMinTrailSegments = 3;
// The end marker follows the last note by half a second, as in the built-in
// charts, unless the music ends sooner; never so close that the last
// milestone (paid the frame after its hit) is lost to the room change.
inline constexpr double kEndMarkerLeadSeconds = 0.5;
inline constexpr int kMinEndMarkerLeadFrames = 8;

enum class LeftOut : int {
  kOpenNote,     // an open note: no fret of ours
  kModifier,     // a forcing or tap modifier, not a note
  kUnknownFret,  // a fret number the format does not name
  kBeforeStart,  // before the frets can take a note on time
  kMerged,       // a second note of one lane in one frame
  kFretBusy,     // sooner than the fret can flash, return to idle and be pressed again
  kCount
};
inline constexpr int kLeftOutCount = static_cast<int>(LeftOut::kCount);
// What the song's details show for each reason.
inline constexpr std::array<std::string_view, kLeftOutCount> kLeftOutText = {
    "not terbuka", "penanda gaya petik", "fret tak dikenal", "sebelum fret berjalan", "digabung", "terlalu rapat",
};

struct ConvertOptions {
  double delay_seconds = 0;                 // song.ini's delay
  std::optional<double> music_end_seconds;  // when known
};

struct ConvertedChart {
  std::vector<PlacedInstance> objects;  // in order of x, the end marker last
  int read = 0;                         // notes the reader found
  int notes = 0;                        // tap and long notes placed
  int long_notes = 0, trails = 0;
  int shortened_trails = 0;  // sustains cut to leave time for the next note of their lane
  std::array<int, kLeftOutCount> left_out{};
  double perfect_score = 0;  // by the rules: hits at one x are taken in one frame
  double end_x = 0;          // the end marker's x

  int left_out_total() const;
};

ConvertedChart convert(const std::vector<SourceNote>& notes, const ConvertOptions& options);
// The same counts, score and end, without the objects: for the scan.
ConvertedChart convert_counts(const std::vector<SourceNote>& notes, const ConvertOptions& options);

// The perfect score of hits taken frame by frame (`hits_per_frame` in order)
// and trail segments: each milestone is paid when the combo stands exactly
// on its count at the end of a frame, with the ones before it paid.
double perfect_score(const std::vector<int>& hits_per_frame, int trails);

}  // namespace lajur::library
