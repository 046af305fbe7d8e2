/*
 * Gathers the moments of a song that a chart could use into one list sorted by time. chart_events
 * runs a collector for each source, then gives each event its accent from the strikes measured
 * over all parts, and sorts last. Moments are matched by their place in the score, not by the time
 * played, so notes that stray a little from each other still meet. Events are merged within a
 * source but not across sources.
 */
#include "assetgen/music/chart_events.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace lajur::music {
namespace {

// Choruses carry the most notes and chords; bridges, breaks and intros rest.
constexpr SectionShape kShapes[] = {
    {"chorus", 1.0, 0.14}, {"solo", 0.85, 0.10},     {"pre", 0.65, 0.06},
    {"verse", 0.45, 0.04}, {"interlude", 0.4, 0.04}, {"bridge", 0.35, 0.03},
    {"outro", 0.35, 0.03}, {"intro", 0.25, 0.0},     {"break", 0.25, 0.0},
};
constexpr SectionShape kOtherSection{"", 0.6, 0.03};

// Positions are compared on a grid finer than any the scores use.
long beat_key(double beat) { return std::lround(beat * 96.0); }

// Grids are tried from the strongest down. With 4 beats to a bar, beat 8 gives 4, beat 6 gives 3,
// beat 5 gives 2, beat 4.5 gives 1 and beat 4.25 gives 0; a bar with an odd count has no half-bar
// step.
int metric_strength(double beat, int beats_per_bar) {
  double in_bar = std::fmod(beat, beats_per_bar);
  auto on = [&](double grid) { return std::abs(in_bar / grid - std::round(in_bar / grid)) < 1e-6; };
  if (on(beats_per_bar)) return 4;
  if (beats_per_bar % 2 == 0 && on(beats_per_bar / 2.0)) return 3;
  if (on(1.0)) return 2;
  if (on(0.5)) return 1;
  return 0;
}

// How much a note adds to the strike of its moment.
double strike_of(const Part& part, const Note& note) {
  // A drum note's pitch is the index into these tables, so it must stay within 0..8 for the kit
  // and 0..4 for the kendang.
  static constexpr double kKit[] = {1.0, 1.0, 0.1, 0.3, 0.6, 0.6, 0.7, 1.5, 0.2};  // by DrumPiece
  static constexpr double kKendangStrokes[] = {0.9, 0.8, 0.5, 0.3, 0.9};           // by KendangPiece
  switch (part.instrument.type) {
    case InstrumentType::kDrums: return kKit[note.pitch] * note.velocity;
    case InstrumentType::kKendang: return kKendangStrokes[note.pitch] * note.velocity;
    default: break;
  }
  switch (part.instrument.role) {
    case Role::kBass: return 0.4 * note.velocity;
    case Role::kLead: return 0.6 * note.velocity;
    case Role::kChords: return 0.5 * note.velocity;
    default: return 0.2 * note.velocity;
  }
}

// The strike of every moment, each part counted once a moment (a chord's
// notes strike together), scaled so that the middle moment is 1.
std::map<long, double> strikes(const Song& song) {
  std::map<long, double> by_moment;
  for (const Part& part : song.parts) {
    std::map<long, double> loudest;
    for (const Note& note : part.notes) {
      double& s = loudest[beat_key(note.beat)];
      // Drum strokes at one moment add up, while another part gives only its hardest note: bass
      // notes of velocity 0.5 and 1 strike 0.4, not 0.6.
      s = part.instrument.role == Role::kDrums ? s + strike_of(part, note) : std::max(s, strike_of(part, note));
    }
    for (const auto& [key, s] : loudest) by_moment[key] += s;
  }
  std::vector<double> values;
  for (const auto& [key, s] : by_moment) values.push_back(s);
  if (values.empty()) return by_moment;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  // For an even count this is the upper middle, the third smallest of four; the floor keeps the
  // division below defined when it is zero.
  double middle = std::max(values[values.size() / 2], 1e-6);
  for (auto& [key, s] : by_moment) s /= middle;
  return by_moment;
}

// Spans are half open with a little slack for rounding, so a beat on a border belongs to the later
// section. A beat inside no span gets the last section; -1 means the song has no sections.
int section_of(const Song& song, double beat) {
  for (size_t i = 0; i < song.sections.size(); ++i) {
    const SectionSpan& s = song.sections[i];
    if (beat >= s.beat - 1e-9 && beat < s.beat + s.length_beats - 1e-9) return static_cast<int>(i);
  }
  return song.sections.empty() ? -1 : static_cast<int>(song.sections.size()) - 1;
}

// Charts the first lead part alone, so the song must have one. Its notes must be in beat order,
// since each is compared only with the one kept before it.
void add_lead_events(const Song& song, std::vector<ChartEvent>& events) {
  const Part* lead = song.parts_of(Role::kLead).front();
  std::vector<const Note*> notes;
  for (const Note& note : lead->notes) {
    // A lead chord is charted by its top note.
    if (!notes.empty() && std::abs(notes.back()->beat - note.beat) < 1e-9) {
      if (note.pitch > notes.back()->pitch) notes.back() = &note;
      continue;
    }
    notes.push_back(&note);
  }
  // Lanes follow the melody within a few seconds around each note.
  for (size_t i = 0; i < notes.size(); ++i) {
    double t = song.seconds_of(*notes[i]);
    int lo = notes[i]->pitch, hi = notes[i]->pitch;
    for (const Note* other : notes) {
      if (std::abs(song.seconds_of(*other) - t) <= 4.0) {
        lo = std::min(lo, other->pitch);
        hi = std::max(hi, other->pitch);
      }
    }
    ChartEvent e;
    e.source = EventSource::kLead;
    e.beat = notes[i]->beat;
    e.time = t;
    e.held = song.held_seconds(*notes[i]);
    // A rest is a silence of more than a quarter beat: after a note ending at beat 5, one at 5.5
    // starts a phrase and one at 5.25 does not.
    e.phrase_start = i == 0 || notes[i - 1]->beat + notes[i - 1]->length < notes[i]->beat - 0.25;
    e.strength = metric_strength(notes[i]->beat, song.beats_per_bar);
    // The window includes the note itself, so the lane stays within 0..4: between 60 and 72, pitch
    // 69 gives 3. A flat window takes the middle lane, which also avoids dividing by zero.
    e.contour_lane = hi > lo ? static_cast<int>(std::lround(4.0 * (notes[i]->pitch - lo) / (hi - lo))) : 2;
    e.section = section_of(song, notes[i]->beat);
    events.push_back(e);
  }
}

void add_drum_events(const Song& song, std::vector<ChartEvent>& events) {
  struct Stroke {
    ChartEvent event;
    bool fresh = true;
  };
  std::map<long, Stroke> by_moment;
  for (const Part* part : song.parts_of(Role::kDrums)) {
    for (const Note& note : part->notes) {
      if (!is_chartable_drum(part->instrument.type, note.pitch)) continue;
      Stroke& s = by_moment[beat_key(note.beat)];
      bool low = is_low_drum(part->instrument.type, note.pitch);
      // A moment stays low only while each chartable stroke met there is low, whichever drum part
      // it comes from. This reads fresh, so it must come before the flag is cleared.
      s.event.low = s.fresh ? low : (s.event.low && low);
      if (s.fresh) {
        s.event.beat = note.beat;
        s.event.time = song.seconds_of(note);
      }
      s.fresh = false;
      s.event.strength = metric_strength(note.beat, song.beats_per_bar);
      s.event.section = section_of(song, note.beat);
    }
  }
  for (auto& [key, s] : by_moment) events.push_back(s.event);
}

// Each onset of the bass, or of the loudest struck chord part (the one the
// band's rhythm is heard in: pads swell in, and a quieter part's strokes
// are lost in the mix), once however many of its notes sound.
void add_part_events(const Song& song, Role role, EventSource source, std::vector<ChartEvent>& events) {
  const Part* loudest = nullptr;
  for (const Part* part : song.parts_of(role)) {
    if (part->instrument.type == InstrumentType::kPad) continue;
    if (!loudest || part->instrument.volume > loudest->instrument.volume) loudest = part;
  }
  if (!loudest) return;
  std::map<long, ChartEvent> by_moment;
  for (const Part* part : {loudest}) {
    for (const Note& note : part->notes) {
      auto [it, fresh] = by_moment.try_emplace(beat_key(note.beat));
      if (!fresh) continue;
      ChartEvent& e = it->second;
      e.source = source;
      e.beat = note.beat;
      e.time = song.seconds_of(note);
      e.low = source == EventSource::kBass;
      e.strength = metric_strength(note.beat, song.beats_per_bar);
      e.section = section_of(song, note.beat);
    }
  }
  for (auto& [key, e] : by_moment) events.push_back(e);
}

}  // namespace

std::vector<ChartEvent> chart_events(const Song& song) {
  std::vector<ChartEvent> events;
  add_lead_events(song, events);
  add_drum_events(song, events);
  add_part_events(song, Role::kBass, EventSource::kBass, events);
  add_part_events(song, Role::kChords, EventSource::kChords, events);
  std::map<long, double> strike = strikes(song);
  // Each event comes from a note that strikes() counted under the same key, so the lookup finds an
  // entry instead of adding a zero.
  for (ChartEvent& e : events) e.accent = strike[beat_key(e.beat)];
  // Events at equal times keep the order they were added in: lead, drums, bass, chords.
  std::stable_sort(events.begin(), events.end(),
                   [](const ChartEvent& a, const ChartEvent& b) { return a.time < b.time; });
  return events;
}

// Only the start of the name is compared, so "prechorus" takes the shape of "pre", not of
// "chorus".
const SectionShape& shape_of(std::string_view section_name) {
  for (const SectionShape& shape : kShapes) {
    if (section_name.substr(0, shape.kind.size()) == shape.kind) return shape;
  }
  return kOtherSection;
}

}  // namespace lajur::music
