// What a song's score offers its chart: every onset a note may sit on (the
// lead's notes, the strokes of the chartable drums, the bass's notes and the
// struck chords' onsets), where it is played
// (swing and humanising included), how long the lead holds it, how hard the
// band strikes there, and the section it falls in.
#pragma once

#include <string_view>
#include <vector>

#include "assetgen/music/score.hpp"

namespace lajur::music {

enum class EventSource { kLead, kDrums, kBass, kChords };

struct ChartEvent {
  EventSource source = EventSource::kDrums;
  double beat = 0;            // in the score
  double time = 0;            // seconds, as played
  double held = 0;            // seconds the lead holds it; 0 for the others
  bool low = false;           // a low drum
  bool phrase_start = false;  // the lead's first note after a rest
  int strength = 0;           // metric weight: bar start 4 .. off the eighths 0
  double accent = 0;          // how hard the band strikes here; 1 is a usual beat
  int contour_lane = 2;       // the lane the melody's height suggests
  int section = -1;           // index into the song's sections
};

// Sorted by time; a lead note and a drum stroke at one time are two events.
std::vector<ChartEvent> chart_events(const Song& song);

// How a kind of section shapes its part of the chart: its share of the
// densest section's notes per second, and the share of its rows that are
// chords. Known by the start of the section's name ("chorus2" is a chorus).
struct SectionShape {
  std::string_view kind;
  double density;
  double chords;
};
const SectionShape& shape_of(std::string_view section_name);

}  // namespace lajur::music
