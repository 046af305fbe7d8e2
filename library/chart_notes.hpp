// What the chart readers give: each difficulty's notes in seconds from the
// start of the music, before any of Lajur's rules are applied.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace lajur::library {

enum Difficulty : int { kEasy, kMedium, kHard, kExpert, kDifficultyCount };

struct DifficultyNames {
  std::string_view shown;          // in the song list
  std::string_view chart_section;  // in notes.chart
  int midi_first_note;             // green; orange is four above
};

inline constexpr std::array<DifficultyNames, kDifficultyCount> kDifficulties = {{
    {"Mudah", "EasySingle", 60},
    {"Sedang", "MediumSingle", 72},
    {"Sulit", "HardSingle", 84},
    {"Ahli", "ExpertSingle", 96},
}};

// Frets 0 to 4 are green to orange. The rest are the .chart file's own
// numbers for what is not a note of ours: 5 and 6 modifiers, 7 the open note.
inline constexpr int kFretCount = 5;
inline constexpr int kForcedModifier = 5, kTapModifier = 6, kOpenNote = 7;

struct SourceNote {
  double seconds = 0;
  double sustain = 0;  // seconds the note is held
  int fret = 0;
};

// Bounds that keep any file, however made, from taking the time or memory
// of more than a song: a few times the densest real chart.
inline constexpr size_t kMaxNotesPerDifficulty = 100000;
inline constexpr size_t kMaxTempoChanges = 100000;
inline constexpr size_t kMaxChartBytes = 32u << 20;
// Longer than any song; it bounds the frames, trails and objects a chart makes.
inline constexpr double kLongestSongSeconds = 30 * 60;

struct SongChart {
  std::array<std::vector<SourceNote>, kDifficultyCount> notes;  // in order of time
  double last_seconds = 0;                                      // the end of the last note or event read
};

// False when a note starts past the longest song; sustains end there at the latest.
bool keep_within_a_song(SongChart* chart);

}  // namespace lajur::library
