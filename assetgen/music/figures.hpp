// Figures of a rendered song and its chart, for judging them as a listener
// on a phone and a player would: loudness by EBU R 128 (ffmpeg's ebur128
// filter), the low end (sox), the lead against the mix in the choruses, and
// how the chart's notes sit on the music and spread over it. The tools are
// the test set-up's, not the build's: the game never needs them.
#pragma once

#include <string>
#include <vector>

#include "assetgen/music/onsets.hpp"
#include "assetgen/music/score.hpp"
#include "assetgen/music/synth.hpp"

namespace lajur::music {

struct MixFigures {
  double integrated = 0;     // LUFS
  double range = 0;          // LU, the loudness range
  double true_peak = 0;      // dBTP
  double low_share = 0;      // share of the energy under 80 Hz
  double highpass_loss = 0;  // LU lost through a 300 Hz high-pass, as on a phone's speaker
  double chorus_lift = 0;    // LU of the choruses over the verses
  double melody_to_mix = 0;  // LU of the lead alone against the mix, in the chorus where it is lowest
};

struct ChartFigures {
  double on_onset = 0;            // share of notes within a frame of an onset heard in the music
  double strong_unmatched = 0;    // share of the strong onsets heard with no note within 50 ms
  double lead_unmatched = 0;      // the same, of the strong onsets of the lead heard alone
  double same_gap = 0;            // share of the gaps between rows that the most common one takes
  int longest_run = 0;            // most rows in a row one gap apart (within a frame): one rhythm unbroken
  double density_variation = 0;   // coefficient of variation of the notes in 10 s windows
  double chorus_density = 0;      // notes per second in the choruses over those in the verses
  double chord_share = 0;         // share of the rows of notes that are chords
  double long_share = 0;          // share of the notes that are long notes
  double perfect_over_third = 0;  // a perfect play's score over the third star
};

// `music` is the mastered OGG file the game plays.
MixFigures measure_mix(const Song& song, const std::string& music);
ChartFigures measure_chart(const Song& song, const std::string& music, const std::string& chart, double third_star);

// Each part alone against the whole mix (before mastering), in LU, over the
// spans of each section kind asked for: how a mix is balanced.
struct PartBalance {
  std::string part;
  std::vector<double> by_kind;  // one per kind, in the order asked
  double peak_to_loudness = 0;  // dB of its true peak over its loudness, in the whole song
};
std::vector<PartBalance> part_balance(const Song& song, const std::vector<std::string>& kinds);

// A chart file as the game reads it: the times of its notes (tap and long)
// and what they are.
struct ChartNotes {
  struct Row {
    double seconds = 0;
    int notes = 0;
  };
  std::vector<Row> rows;  // notes at one position, in time order
  int hits = 0, long_notes = 0, trails = 0;
};
ChartNotes read_chart_notes(const std::string& chart_file);
// The chart figures from a chart and the onsets heard in its music and in
// its lead alone.
ChartFigures chart_figures(const Song& song, const ChartNotes& chart, const std::vector<Onset>& onsets,
                           const std::vector<Onset>& lead_onsets, double third_star);

// A section kind's spans of the form, in seconds: "chorus", "verse".
struct Span {
  double start = 0, end = 0;
};
std::vector<Span> spans_of(const Song& song, const std::string& kind);

// The measuring tools, for checking them on signals of known figures.
struct Loudness {
  double integrated = -70, range = 0, true_peak = -200;  // LUFS, LU, dBTP
};
// One ebur128 meter per chain of ffmpeg filters ("" for the file as it is).
std::vector<Loudness> ebur128(const std::string& file, const std::vector<std::string>& chains);
double low_energy_share(const std::string& file);  // under 80 Hz
// The filter chain that keeps only the audio within the spans, as one stretch.
std::string span_filter(const std::vector<Span>& spans);
// 32-bit float stereo WAV at the synthesiser's rate.
void write_wav(const std::string& path, const StereoBuffer& audio);

}  // namespace lajur::music
