// The auto-chart's agreement with human charters and its speed (no asserts):
//   real songs: each test song's stems mixed and analysed alone; its Sulit
//     chart's note times against the expert chart's (distinct times, a chord
//     once), precision, recall and F1 within 50 ms and within one frame;
//     note counts; decoding and analysis time.
//   built-in songs: our nine songs' rendered music analysed; the Sulit
//     chart against the score's chartable note starts within one frame.
//   --fit: refits the note model (leave-one-song-out figures first) and
//     prints it in the form of library/analysis/note_model.hpp.
//   --dump CSV: every slot's features and label, for study.
// Usage: autochart_bench [real|builtin|all|--fit|--dump CSV] [--songs DIR] [--only NAME]
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/analysis/analysis.hpp"
#include "library/analysis/note_model.hpp"
#include "library/analysis/ogg_decode.hpp"
#include "tests/autochart_songs.hpp"
#if LAJUR_HAVE_MUSIC
#include "assetgen/music/chart.hpp"
#include "assetgen/music/score.hpp"
#endif

namespace lajur {
namespace {

namespace an = lajur::analysis;
using Clock = std::chrono::steady_clock;
// The two matching windows in seconds: a loose one of 50 ms, and one frame at 60 frames a second,
// about 16.7 ms.
constexpr double kLoose = 0.050;
constexpr double kFrame = 1.0 / 60.0;
// A grid point counts as charted when an expert note lies this close.
constexpr double kLabelTolerance = 0.035;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::vector<double> note_times(const std::vector<an::NoteEvent>& notes) {
  std::vector<double> t;
  for (const an::NoteEvent& n : notes) t.push_back(n.time);
  return test::distinct_times(t);
}

// The longest run of notes at one spacing (within 2 ms), in notes.
size_t longest_even_run(const std::vector<double>& times) {
  // The run counts equal gaps, so it spans one note more than its value. For 0, 0.5, 1.0, 1.5, 2.1
  // it reaches 3 at the fourth time, giving 4 notes, and the gap of 0.6 sets it back to 1.
  size_t best = times.empty() ? 0 : 1, run = 1;
  for (size_t i = 2; i < times.size(); ++i) {
    // Neighbouring gaps are compared, not each gap with the run's first, so a spacing that drifts
    // by less than 2 ms a step keeps the run going.
    bool even = std::abs((times[i] - times[i - 1]) - (times[i - 1] - times[i - 2])) < 0.002;
    run = even ? run + 1 : 1;
    best = std::max(best, run + 1);
  }
  return best;
}

// One real song with its expert chart and finished analysis. The expert list keeps the separate
// notes of a chord, while expert_times has a chord once; agreement is measured on the times, note
// totals on the list. The pointer lets a run move into a vector while its analysis stays where it
// is.
struct SongRun {
  std::string name;
  double seconds = 0, decode_s = 0, analysis_s = 0;
  std::vector<test::ExpertNote> expert;
  std::vector<double> expert_times;
  std::unique_ptr<an::SongAnalysis> analysis;
};

// Fills a run, or reports why not and returns false with the run partly filled, for the caller to
// drop. The expert chart is read first, so a song without one costs no decoding, and later code
// can divide by the number of expert notes.
bool load(const test::RealSong& song, SongRun& run) {
  std::string error;
  run.name = song.name;
  run.expert = test::expert_notes(song, &error);
  if (run.expert.empty()) {
    std::fprintf(stderr, "%s: %s\n", song.name.c_str(), error.empty() ? "no expert notes" : error.c_str());
    return false;
  }
  std::vector<double> t;
  for (const auto& n : run.expert) t.push_back(n.time);
  run.expert_times = test::distinct_times(t);
  auto start = Clock::now();
  an::MonoSignal signal = test::mix_stems(song.dir, &error);
  run.decode_s = seconds_since(start);
  if (signal.samples.empty()) {
    std::fprintf(stderr, "%s: %s\n", song.name.c_str(), error.c_str());
    return false;
  }
  // Read before the signal is moved into the analysis below.
  run.seconds = signal.seconds();
  // The clock restarts here, so building the analysis object counts as analysis time and decoding
  // does not.
  start = Clock::now();
  run.analysis = std::make_unique<an::SongAnalysis>(std::move(signal));
  run.analysis->run();
  run.analysis_s = seconds_since(start);
  return true;
}

// An empty filter keeps the songs found under root; otherwise the name must match exactly. Songs
// that fail to load are left out of the result.
std::vector<SongRun> load_all(const std::string& root, const std::string& only) {
  std::vector<SongRun> runs;
  for (const test::RealSong& song : test::find_real_songs(root)) {
    if (!only.empty() && song.name != only) continue;
    SongRun run;
    if (load(song, run)) runs.push_back(std::move(run));
  }
  if (runs.empty())
    std::fprintf(stderr, "no test songs under %s (install fretsonfire-songs-sectoid and -muldjord)\n", root.c_str());
  return runs;
}

void print_agreement(const char* label, const test::Agreement& a) {
  std::printf(" %s P %.3f R %.3f F %.3f", label, a.precision(), a.recall(), a.f1());
}

// The median of (ours - expert) over the pairs within `tolerance`, in ms.
double median_offset_ms(const std::vector<double>& found, const std::vector<double>& expected, double tolerance) {
  // Walks both lists once, so both must be in ascending order. A pair within the tolerance uses up
  // both times; otherwise the earlier one is passed over. With 50 ms, ours at 1.00 and 2.03
  // against 0.99, 1.50 and 2.00 gives offsets of 10 and 30 ms, and 1.50 stays unpaired.
  std::vector<double> offsets;
  size_t i = 0, j = 0;
  while (i < found.size() && j < expected.size()) {
    double d = found[i] - expected[j];
    if (std::abs(d) <= tolerance) {
      offsets.push_back(d * 1000), ++i, ++j;
    } else if (d < 0) {
      ++i;
    } else {
      ++j;
    }
  }
  // No pairs gives 0, which callers treat as no shift.
  if (offsets.empty()) return 0;
  // Only the middle element has to be in place, so a full sort is not needed. For an even count
  // this is the upper of the two middle values: 30 for 10 and 30.
  std::nth_element(offsets.begin(), offsets.begin() + static_cast<long long>(offsets.size() / 2), offsets.end());
  return offsets[offsets.size() / 2];
}

double share_held(const std::vector<an::NoteEvent>& notes) {
  size_t held = 0;
  for (const auto& n : notes) held += n.sustain > 0 ? 1 : 0;
  return notes.empty() ? 0.0 : double(held) / double(notes.size());
}

// How closely the notes per stretch of the song follow its loudness there:
// the correlation, over windows of some seconds, of the note count with the
// mean log level of the semitone spectrum.
double density_follows_loudness(const an::SpectralCurves& curves, const std::vector<double>& times) {
  constexpr double kWindowSeconds = 8;
  size_t per_window = static_cast<size_t>(kWindowSeconds * curves.frame_rate);
  std::vector<double> loud, notes;
  // A shorter stretch left at the end is dropped, since its note count could not be compared with
  // those of full windows.
  for (size_t from = 0; from + per_window <= curves.frames(); from += per_window) {
    double level = 0;
    for (size_t f = from; f < from + per_window; ++f) {
      double sum = 0;
      const float* bands = curves.semitone_frame(f);
      // The inverse of log1p, so that bands are summed on a linear scale before the log of their
      // total is taken. The small term added there keeps the log finite when the sum is zero.
      for (int b = 0; b < an::kSemitoneBands; ++b) sum += std::expm1(double(bands[b]));
      level += std::log(sum + 1e-9) / double(per_window);
    }
    double t0 = curves.time_of(double(from)), t1 = curves.time_of(double(from + per_window));
    // The same bound at both ends counts times from t0 up to but not including t1, so a note on a
    // border falls in one window and not in two. The times must be sorted.
    auto a = std::lower_bound(times.begin(), times.end(), t0), b = std::lower_bound(times.begin(), times.end(), t1);
    loud.push_back(level);
    notes.push_back(double(b - a));
  }
  size_t n = loud.size();
  // Two points correlate perfectly whenever both values differ, so fewer than three windows, 24 s
  // of music, say nothing.
  if (n < 3) return 0;
  double ml = 0, mn = 0;
  for (size_t i = 0; i < n; ++i) ml += loud[i] / double(n), mn += notes[i] / double(n);
  double sl = 0, sn = 0, c = 0;
  for (size_t i = 0; i < n; ++i)
    sl += (loud[i] - ml) * (loud[i] - ml), sn += (notes[i] - mn) * (notes[i] - mn),
        c += (loud[i] - ml) * (notes[i] - mn);
  // The correlation lies between -1 and 1. If the level or the note count is the same in every
  // window, it has no defined value and 0 is returned.
  return sl > 0 && sn > 0 ? c / std::sqrt(sl * sn) : 0;
}

std::vector<double> shifted(std::vector<double> times, double seconds) {
  for (double& t : times) t += seconds;
  return times;
}

// Prints two tables from analyses that are already done. The first compares the charts as they
// stand. The second takes each song's own median offset off first, so the difference between them
// shows how much disagreement is a constant lag and how much is the choice of notes.
void real_songs(const std::vector<SongRun>& runs) {
  std::printf("Real songs: Sulit against the expert chart (distinct note times: a chord counts once)\n");
  std::printf("%-22s %6s %11s %11s %5s |%-26s|%-26s| %6s %6s\n", "song", "sec", "expert", "sulit", "ratio",
              " within 50 ms", " within one frame", "dec s", "ana s");
  std::printf("%-22s %6s %11s %11s %5s |%-26s|%-26s|\n", "", "", "times notes", "times notes", "", "", "");
  test::Agreement loose_all, frame_all;
  double audio = 0, analysis = 0, decode = 0;
  size_t expert_notes = 0, sulit_notes = 0;
  for (const SongRun& run : runs) {
    const auto& sulit_level = run.analysis->result().levels[an::kSulit];
    std::vector<double> sulit = note_times(sulit_level);
    test::Agreement loose = test::agreement(sulit, run.expert_times, kLoose);
    test::Agreement frame = test::agreement(sulit, run.expert_times, kFrame);
    loose_all += loose, frame_all += frame;
    audio += run.seconds, analysis += run.analysis_s, decode += run.decode_s;
    expert_notes += run.expert.size(), sulit_notes += sulit_level.size();
    // The width and precision of 22 both pad and cut the name, so a long one does not push the
    // columns out of line.
    std::printf("%-22.22s %6.1f %5zu %5zu %5zu %5zu %5.2f |", run.name.c_str(), run.seconds, run.expert_times.size(),
                run.expert.size(), sulit.size(), sulit_level.size(),
                double(sulit.size()) / double(run.expert_times.size()));
    print_agreement("", loose);
    std::printf("|");
    print_agreement("", frame);
    std::printf("| %6.2f %6.3f\n", run.decode_s, run.analysis_s);
  }
  std::printf("%-22s %6.1f %5zu %5zu %5zu %5zu %5.2f |", "overall", audio, loose_all.expected, expert_notes,
              loose_all.found, sulit_notes, double(loose_all.found) / double(std::max<size_t>(1, loose_all.expected)));
  print_agreement("", loose_all);
  std::printf("|");
  print_agreement("", frame_all);
  std::printf(
      "|\nAnalysis: %.3f s for %.1f s of music, %.3f s per 4 minutes (decoding two stems: %.3f s per 4 minutes)\n",
      analysis, audio, analysis / audio * 240.0, decode / audio * 240.0);

  std::printf("\nWhere the rest goes: the chart's own offset from the heard attacks (median of ours - expert),\n");
  std::printf("F1 once that offset is taken off, holds, the longest run at one spacing, how the notes per 8 s\n");
  std::printf("follow the loudness (correlation), ours and the expert's, and the three levels' sizes\n");
  std::printf("%-22s %5s %6s %7s %7s %11s %9s %11s %15s\n", "song", "bpm", "offset", "F 50ms", "F frame", "held ours/x",
              "run ours/x", "loud ours/x", "Mudah/Sedang/Sulit");
  test::Agreement loose_fixed, frame_fixed;
  for (const SongRun& run : runs) {
    const an::AutoChart& chart = run.analysis->result();
    std::vector<double> sulit = note_times(chart.levels[an::kSulit]);
    // Measured from pairs within 50 ms, so the correction can't exceed that and can't hide a
    // larger misplacement.
    double offset = median_offset_ms(sulit, run.expert_times, kLoose);
    // From milliseconds to seconds with the sign turned: ours late by 12 ms gives a shift of
    // -0.012.
    std::vector<double> fixed = shifted(sulit, -offset / 1000);
    test::Agreement loose = test::agreement(fixed, run.expert_times, kLoose);
    test::Agreement frame = test::agreement(fixed, run.expert_times, kFrame);
    loose_fixed += loose, frame_fixed += frame;
    size_t expert_held = 0;
    // An expert note needs a sustain over 0.3 to count as held, whereas share_held counts ours
    // from anything above 0.
    for (const auto& n : run.expert) expert_held += n.sustain > 0.3 ? 1 : 0;
    const auto& l = chart.levels;
    const an::SpectralCurves& curves = run.analysis->curves();
    // Tempo is 60 over the beat length: 0.5 s a beat prints as 120.
    std::printf("%-22.22s %5.1f %6.1f %7.3f %7.3f %5.2f/%5.2f %4zu/%4zu %5.2f/%5.2f %5zu/%5zu/%5zu\n", run.name.c_str(),
                60.0 / chart.beat_seconds, offset, loose.f1(), frame.f1(), share_held(l[an::kSulit]),
                double(expert_held) / double(run.expert.size()), longest_even_run(sulit),
                longest_even_run(run.expert_times), density_follows_loudness(curves, sulit),
                density_follows_loudness(curves, run.expert_times), l[an::kMudah].size(), l[an::kSedang].size(),
                l[an::kSulit].size());
  }
  std::printf("%-22s %5s %6s %7.3f %7.3f\n", "overall", "", "", loose_fixed.f1(), frame_fixed.f1());
}

// [SECTION] Fitting the note model
struct Sample {
  std::array<double, an::kSlotFeatureCount> x;
  double y;
};

// Each slot's features, and whether the charter put a note on it: an expert
// note near it once the chart's own offset from the sound is taken off.
std::vector<Sample> samples_of(const SongRun& run) {
  // The result has one sample per slot in slot order; dump indexes both lists together and relies
  // on that.
  std::vector<Sample> out;
  double offset =
      median_offset_ms(note_times(run.analysis->result().levels[an::kSulit]), run.expert_times, kLoose) / 1000;
  for (const an::Slot& slot : run.analysis->slots()) {
    // The offset is ours minus expert, so taking it off puts the slot on the expert chart's clock.
    // With 0.010, a slot at 2.000 becomes 1.990 and an expert note from 1.955 to 2.025 marks it as
    // charted.
    double t = slot.time - offset;
    // Finds the first expert time not before the window; if that one lies past the window's end,
    // so do the later ones, and one comparison settles the label.
    auto it = std::lower_bound(run.expert_times.begin(), run.expert_times.end(), t - kLabelTolerance);
    bool charted = it != run.expert_times.end() && *it <= t + kLabelTolerance;
    Sample s{};
    for (int k = 0; k < an::kSlotFeatureCount; ++k) s.x[k] = slot.features[k];
    s.y = charted ? 1.0 : 0.0;
    out.push_back(s);
  }
  return out;
}

// Logistic regression by Newton's method on centred, scaled features.
an::NoteModel fit_model(const std::vector<Sample>& data) {
  constexpr int K = an::kSlotFeatureCount;
  // Starts as a copy of the current model, so whatever is not refitted below keeps its present
  // value.
  an::NoteModel model = an::kNoteModel;
  std::array<double, K> mean{}, spread{};
  for (const Sample& s : data)
    for (int k = 0; k < K; ++k) mean[k] += s.x[k] / double(data.size());
  for (const Sample& s : data)
    for (int k = 0; k < K; ++k) spread[k] += (s.x[k] - mean[k]) * (s.x[k] - mean[k]) / double(data.size());
  // A feature that is the same in every sample has no spread; the small term avoids dividing by
  // zero, and its scaled value comes out near 0.
  for (int k = 0; k < K; ++k) spread[k] = std::sqrt(spread[k]) + 1e-9;
  // The last weight, at index K, is the bias; its input is fixed at 1 below. All weights start at
  // 0, so the first pass gives every sample a chance of 0.5.
  std::array<double, K + 1> w{};
  // Pulls the weights towards 0. Without it they could grow without limit on data that the
  // features separate perfectly. It is set against sums over the samples, not means, so its pull
  // weakens as the data grow.
  constexpr double kRidge = 1.0;
  // A fixed number of Newton steps with no test for convergence. Each builds the gradient g and
  // the curvature h over the whole data, solves for the step and adds it to the weights.
  for (int iteration = 0; iteration < 30; ++iteration) {
    std::array<double, K + 1> g{};
    // One column wider than it is high: the extra column carries the gradient, so elimination
    // solves the system in place.
    std::array<std::array<double, K + 2>, K + 1> h{};
    for (const Sample& s : data) {
      std::array<double, K + 1> z{};
      for (int k = 0; k < K; ++k) z[k] = (s.x[k] - mean[k]) / spread[k];
      z[K] = 1;
      double dot = 0;
      for (int k = 0; k <= K; ++k) dot += w[k] * z[k];
      double p = 1 / (1 + std::exp(-dot));
      for (int a = 0; a <= K; ++a) {
        // The label minus the predicted chance pushes the weights: a charted slot given 0.3 adds
        // 0.7 times its inputs, an uncharted one given 0.3 takes away 0.3 times them.
        g[a] += (s.y - p) * z[a];
        for (int b = 0; b <= K; ++b) h[a][b] += p * (1 - p) * z[a] * z[b];
      }
    }
    // The loop stops short of K, so the bias is not held back and can follow the overall share of
    // charted slots.
    for (int a = 0; a < K; ++a) g[a] -= kRidge * w[a], h[a][a] += kRidge;
    for (int a = 0; a <= K; ++a) h[a][K + 1] = g[a];
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c <= K; ++c) {
      int pivot = c;
      for (int r = c + 1; r <= K; ++r)
        if (std::abs(h[r][c]) > std::abs(h[pivot][c])) pivot = r;
      std::swap(h[c], h[pivot]);
      // Clears the column above the pivot as well as below it, so no back substitution is needed:
      // each step is its row's last entry over the diagonal.
      for (int r = 0; r <= K; ++r) {
        if (r == c || h[c][c] == 0) continue;
        double f = h[r][c] / h[c][c];
        for (int k = c; k <= K + 1; ++k) h[r][k] -= f * h[c][k];
      }
    }
    for (int a = 0; a <= K; ++a) w[a] += h[a][K + 1] / h[a][a];
  }
  // The weights belong to centred, scaled features, so the mean and spread must go with them.
  // Names are taken by position, so the slot features must be in the same order as the model's
  // list.
  for (int k = 0; k < K; ++k) model.features[k] = {an::kNoteModel.features[k].name, mean[k], spread[k], w[k]};
  model.bias = w[K];
  return model;
}

void rescore(an::SongAnalysis& analysis, const an::NoteModel& model, std::vector<an::Slot>& slots) {
  // Works on a copy, leaving the analysis with its own chances. The held-out model therefore
  // changes nothing that later steps in fit read from it.
  slots = analysis.slots();
  for (an::Slot& s : slots) s.chance = an::note_chance(s.features, model);
}

// Every slot of every song with its features and label, for study elsewhere.
void dump(const std::vector<SongRun>& runs, const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return;
  // The column order here must match the rows below: five fixed columns, then the features in
  // model order.
  std::fprintf(out, "song,time,index,chance,label");
  for (const auto& w : an::kNoteModel.features) std::fprintf(out, ",%s", w.name);
  std::fprintf(out, "\n");
  for (const SongRun& run : runs) {
    std::vector<Sample> samples = samples_of(run);
    const auto& slots = run.analysis->slots();
    for (size_t i = 0; i < slots.size(); ++i) {
      std::fprintf(out, "%s,%.5f,%zu,%.4f,%.0f", run.name.c_str(), slots[i].time, i, slots[i].chance, samples[i].y);
      for (float f : slots[i].features) std::fprintf(out, ",%.5f", f);
      std::fprintf(out, "\n");
    }
  }
  std::fclose(out);
}

void fit(std::vector<SongRun>& runs) {
  std::vector<std::vector<Sample>> per_song;
  // Samples are made once per song and then reused for each held-out fit and the final one.
  for (const SongRun& run : runs) per_song.push_back(samples_of(run));
  std::printf("Leave one song out: the model fitted to the other songs, Sulit against the expert chart\n");
  test::Agreement loose_all, frame_all;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Trains on the songs other than i, so the figures for song i come from a model that has not
    // seen its labels.
    std::vector<Sample> others;
    for (size_t j = 0; j < runs.size(); ++j)
      if (j != i) others.insert(others.end(), per_song[j].begin(), per_song[j].end());
    an::NoteModel model = fit_model(others);
    std::vector<an::Slot> slots;
    rescore(*runs[i].analysis, model, slots);
    // Only the slot chances differ between models, so the curves and grid from the first analysis
    // are reused and just the chart writing is repeated.
    an::AutoChart chart = an::write_charts(runs[i].analysis->curves(), runs[i].analysis->grid(), slots);
    std::vector<double> sulit = note_times(chart.levels[an::kSulit]);
    test::Agreement loose = test::agreement(sulit, runs[i].expert_times, kLoose);
    test::Agreement frame = test::agreement(sulit, runs[i].expert_times, kFrame);
    loose_all += loose, frame_all += frame;
    std::printf("%-22.22s %6zu %6zu %5.2f", runs[i].name.c_str(), runs[i].expert_times.size(), sulit.size(),
                double(sulit.size()) / double(runs[i].expert_times.size()));
    print_agreement("50 ms", loose);
    print_agreement(" frame", frame);
    std::printf("\n");
  }
  std::printf("%-22s %6zu %6zu %5.2f", "overall", loose_all.expected, loose_all.found,
              double(loose_all.found) / double(loose_all.expected));
  print_agreement("50 ms", loose_all);
  print_agreement(" frame", frame_all);
  std::printf("\n\nFitted to every song:\n");
  // The printed model learns from the whole set, so no song is left to test it on; the figures
  // above are the estimate of how it does on new music.
  std::vector<Sample> all;
  for (const auto& s : per_song) all.insert(all.end(), s.begin(), s.end());
  an::NoteModel model = fit_model(all);
  // Printed as source text, with the weights rounded to four decimals. The braces must fit the
  // layout of NoteModel: the feature list first, then the bias.
  std::printf("inline constexpr NoteModel kNoteModel = {{{\n");
  for (const an::FeatureWeight& w : model.features)
    std::printf("    {\"%s\", %.4f, %.4f, %.4f},\n", w.name, w.mean, w.spread, w.weight);
  std::printf("}}, %.4f};\n", model.bias);
}

// [SECTION] Built-in songs
#if LAJUR_HAVE_MUSIC
void builtin_songs() {
  namespace fs = std::filesystem;
  std::printf("Built-in songs: Sulit against the score's chartable note starts, within one frame\n");
  std::printf("%-22s %6s %6s %6s | %-26s | %-26s\n", "song", "sec", "score", "sulit", " within one frame",
              " within 50 ms");
  test::Agreement frame_all, loose_all;
  std::vector<fs::path> scores;
  for (const auto& entry : fs::directory_iterator(fs::path(LAJUR_MUSIC_SOURCE_DIR) / "songs"))
    if (entry.path().extension() == ".score") scores.push_back(entry.path());
  // Directory iteration has no set order, so sorting keeps the table the same from run to run.
  std::sort(scores.begin(), scores.end());
  for (const fs::path& score : scores) {
    std::string name = score.stem().string();
    // Score and audio are paired by file name: songs/x.score goes with music/x.ogg.
    fs::path ogg = fs::path(LAJUR_MUSIC_ASSET_DIR) / "music" / (name + ".ogg");
    an::Downmix mix;
    std::string error;
    // A song whose audio can't be loaded is reported and skipped, so it is missing from the
    // overall row too.
    if (!an::add_ogg_stem(ogg.string(), mix, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      continue;
    }
    an::SongAnalysis analysis(mix.take());
    analysis.run();
    std::vector<double> expected = test::distinct_times(
        music::chartable_onsets(music::load_score(score.string()), music::Onsets::kLeadAndDrumMoments));
    std::vector<double> sulit = note_times(analysis.result().levels[an::kSulit]);
    test::Agreement frame = test::agreement(sulit, expected, kFrame);
    test::Agreement loose = test::agreement(sulit, expected, kLoose);
    frame_all += frame, loose_all += loose;
    std::printf("%-22.22s %6.1f %6zu %6zu |", name.c_str(), analysis.seconds(), expected.size(), sulit.size());
    print_agreement("", frame);
    std::printf(" |");
    print_agreement("", loose);
    // The offset is shown for information; the scores on this row are taken without removing it.
    std::printf(" | offset %5.1f ms\n", median_offset_ms(sulit, expected, kLoose));
  }
  std::printf("%-22s %6s %6zu %6zu |", "overall", "", frame_all.expected, frame_all.found);
  print_agreement("", frame_all);
  std::printf(" |");
  print_agreement("", loose_all);
  std::printf("\n");
}
#endif

}  // namespace
}  // namespace lajur

int main(int argc, char** argv) {
  std::string mode = "all", root = lajur::test::kInstalledSongs, only, dump_path;
  // When several modes are given, the last one wins. An option that needs a value but comes last
  // fails its check, falls through to the usage text and returns 2.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--songs" && i + 1 < argc) {
      root = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--dump" && i + 1 < argc) {
      mode = "--dump";
      dump_path = argv[++i];
    } else if (a == "--fit" || a == "real" || a == "builtin" || a == "all") {
      mode = a;
    } else {
      std::fprintf(stderr, "usage: autochart_bench [real|builtin|all|--fit|--dump CSV] [--songs DIR] [--only NAME]\n");
      return 2;
    }
  }
  // The dump and fit modes need the analysed real songs, and both return before the tables and the
  // built-in songs.
  if (mode != "builtin") {
    auto runs = lajur::load_all(root, only);
    if (mode == "--dump") {
      lajur::dump(runs, dump_path);
      return 0;
    }
    if (mode == "--fit") {
      lajur::fit(runs);
      return 0;
    }
    lajur::real_songs(runs);
  }
#if LAJUR_HAVE_MUSIC
  // Built without the music code, this step is left out, and the builtin mode then prints nothing.
  if (mode == "builtin" || mode == "all") lajur::builtin_songs();
#endif
  return 0;
}
