/*
 * Measures a finished song and its chart. Loudness and RMS come from ffmpeg and sox, run as child
 * processes whose printed text is parsed; the balance of the parts comes from mixing the song
 * again with some parts silent. measure_mix works on the music file, while measure_chart reads the
 * chart back into rows of notes and hands them, with the onsets detected in the music and in the
 * lead alone, to chart_figures. Both take the song's sections as spans in seconds from spans_of. A
 * tool that fails or prints no result leads to a runtime_error.
 */
#include "assetgen/music/figures.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "assetgen/music/master.hpp"
#include "assetgen/music/onsets.hpp"
#include "assetgen/music/synth.hpp"
#include "assetgen/music/vorbis_io.hpp"
#include "platform/ini/ini.hpp"
#include "play/chart_placement.hpp"
#include "play/lanes.hpp"
#include "play/scoring.hpp"

namespace lajur::music {
namespace {

// [SECTION] tools of the test set-up

// Runs a program without a shell and returns what it printed on both streams.
std::string run_program(const std::vector<std::string>& args) {
  // Both output streams go into one pipe, so callers find a result on either. The call blocks
  // until the program ends; a non-zero exit or an end by signal throws.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("cannot open a pipe for " + args[0]);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot start " + args[0]);
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when the program cannot be started. _exit leaves the buffers and exit handlers
    // copied from the parent alone, and 127 makes the parent's check throw.
    _exit(127);
  }
  // The parent must drop its own write end, or read() would never report the end of the output.
  close(pipe_ends[1]);
  std::string output;
  char buffer[4096];
  // Reading comes before waitpid: a child that fills the pipe would wait for a reader while the
  // parent waited for the child.
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string tail = output.substr(output.size() > 600 ? output.size() - 600 : 0);
    throw std::runtime_error(args[0] + " failed (is it installed? scripts/install-deps):\n" + tail);
  }
  return output;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

// One pass of ffmpeg over `file`: each chain of filters (empty: the file as
// it is) ends in its own ebur128 meter, whose summary gives the figures.
std::vector<Loudness> ebur128(const std::string& file, const std::vector<std::string>& chains) {
  // The chains "" and "highpass=f=300" give
  // [0:a]asplit=2[s0][s1];[s0]ebur128=peak=true,anullsink;[s1]highpass=f=300,ebur128=peak=true,anullsink.
  std::string graph = "[0:a]asplit=" + std::to_string(chains.size());
  for (size_t i = 0; i < chains.size(); ++i) graph += "[s" + std::to_string(i) + "]";
  for (size_t i = 0; i < chains.size(); ++i) {
    graph +=
        ";[s" + std::to_string(i) + "]" + (chains[i].empty() ? "" : chains[i] + ",") + "ebur128=peak=true,anullsink";
  }
  std::string output = run_program(
      {"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", file, "-filter_complex", graph, "-f", "null", "-"});
  // Meters are numbered in the order of the graph; a meter may print an
  // empty summary while the graph is set up, and its real one last.
  std::map<int, Loudness> by_meter;
  std::istringstream lines(output);
  std::string line;
  int meter = -1;
  while (std::getline(lines, line)) {
    size_t at = line.find("[Parsed_ebur128_");
    if (at != std::string::npos && line.find("Summary:") != std::string::npos) {
      // The 16 skips the tag up to the meter's number. The numbers may have gaps; only their order
      // matters, since the map hands the results back in the order of the chains.
      meter = std::stoi(line.substr(at + 16));
      by_meter[meter] = Loudness{};
      continue;
    }
    if (meter < 0) continue;
    std::istringstream words(line);
    std::string key;
    double value = 0;
    // Keeps lines that open with one word and a number; "LRA low: -20.0 LUFS" drops out, as its
    // second word is no number.
    if (!(words >> key >> value)) continue;
    if (key == "I:") by_meter[meter].integrated = value;
    if (key == "LRA:") by_meter[meter].range = value;
    if (key == "Peak:") by_meter[meter].true_peak = value;
  }
  // Callers index the result by chain, so a missing meter must not pass.
  if (by_meter.size() != chains.size()) throw std::runtime_error("ffmpeg gave no loudness summary for " + file);
  std::vector<Loudness> found;
  for (const auto& [index, loudness] : by_meter) found.push_back(loudness);
  return found;
}

namespace {

std::string trim_to(const Span& span) {
  return "atrim=start=" + number(span.start) + ":end=" + number(span.end) + ",asetpts=N/SR/TB";
}

// stat prints on the error stream, which run_program also captures. "remix -" first folds the
// channels into one, and 18 is the length of the label before the number.
double sox_rms(const std::string& file, const std::vector<std::string>& effects) {
  std::vector<std::string> args = {"sox", file, "-n", "remix", "-"};
  args.insert(args.end(), effects.begin(), effects.end());
  args.push_back("stat");
  std::string output = run_program(args);
  size_t at = output.find("RMS     amplitude:");
  if (at == std::string::npos) throw std::runtime_error("sox gave no RMS for " + file);
  return std::stod(output.substr(at + 18));
}

// [SECTION] rendered parts

class TemporaryFolder {
 public:
  // The process id keeps programs running side by side apart. The files go with the object, so
  // they must be measured while it is in scope.
  explicit TemporaryFolder(const std::string& tag)
      : path_(std::filesystem::temp_directory_path() / ("lajur_figures_" + std::to_string(getpid()) + "_" + tag)) {
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

void write_wav(const std::string& path, const StereoBuffer& audio) {
  std::ofstream out(path, std::ios::binary);
  auto word = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  // A frame is two 4-byte floats, so 1000 frames give 8000 data bytes and 8036 in the RIFF field.
  // The size fields have 32 bits, so the audio must stay below 4 GiB.
  uint32_t data_bytes = static_cast<uint32_t>(audio.frames() * 8);
  out.write("RIFF", 4);
  word(36 + data_bytes, 4);
  out.write("WAVEfmt ", 8);
  word(16, 4);
  word(3, 2);  // IEEE float
  word(2, 2);
  word(kSampleRate, 4);
  word(kSampleRate * 8, 4);
  word(8, 2);
  word(32, 2);
  out.write("data", 4);
  word(data_bytes, 4);
  for (size_t i = 0; i < audio.frames(); ++i) {
    out.write(reinterpret_cast<const char*>(&audio.left[i]), 4);
    out.write(reinterpret_cast<const char*>(&audio.right[i]), 4);
  }
  // Stream errors stick, so this one check also covers a file that could not be opened.
  if (!out) throw std::runtime_error(path + ": cannot write");
}

namespace {

// The lead alone against the whole mix, both before mastering: the master
// stage treats the mix as one, so their difference is what the ear gets.
double lowest_melody_to_mix(const Song& song, const std::vector<Span>& choruses) {
  // Returns the smallest difference over the choruses, lead minus mix: -20 LUFS alone against -14
  // for the whole gives -6. A song without choruses gives 0.
  if (choruses.empty()) return 0;
  TemporaryFolder folder(std::filesystem::path(song.file).stem().string());
  std::string mix = folder.file("mix.wav"), lead = folder.file("lead.wav");
  write_wav(mix, mix_song(song));
  write_wav(lead, mix_song(song, {Role::kLead}));
  std::vector<std::string> chains;
  for (const Span& span : choruses) chains.push_back(trim_to(span));
  std::vector<Loudness> whole = ebur128(mix, chains), alone = ebur128(lead, chains);
  double lowest = 100;
  for (size_t i = 0; i < chains.size(); ++i) lowest = std::min(lowest, alone[i].integrated - whole[i].integrated);
  return lowest;
}

std::vector<float> mono_of(const StereoBuffer& audio) {
  std::vector<float> mono(audio.frames());
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (audio.left[i] + audio.right[i]);
  return mono;
}

// [SECTION] chart figures

// Onsets that stand out this far from the moment around them: accents.
constexpr double kStrongProminence = 3.0;

double seconds_of_x(double x) { return (x - play::kFretX) / play::kUnitsPerSecond; }

// The list must be ascending. The first value not below t - tolerance decides: if it lies past t +
// tolerance, so do all after it.
bool near_any(double t, const std::vector<double>& sorted, double tolerance) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), t - tolerance);
  return it != sorted.end() && *it <= t + tolerance;
}

// Standard deviation over mean: 10 and 30 have mean 20 and deviation 10, which gives 0.5.
double coefficient_of_variation(const std::vector<double>& values) {
  if (values.empty()) return 0;
  double mean = std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
  double spread = 0;
  for (double v : values) spread += (v - mean) * (v - mean);
  return mean > 0 ? std::sqrt(spread / double(values.size())) / mean : 0;
}

// Notes counted in whole 10 s windows from the first note on.
double density_variation(const ChartNotes& chart) {
  constexpr double kWindow = 10.0;
  if (chart.rows.empty()) return 0;
  double first = chart.rows.front().seconds, last = chart.rows.back().seconds;
  // The unfinished window at the end is dropped: rows from 2 s to 35 s make three windows, and
  // notes from 32 s on are not counted. A chart shorter than 10 s has no window and gives 0.
  std::vector<double> counts(static_cast<size_t>(std::floor((last - first) / kWindow)), 0.0);
  for (const auto& row : chart.rows) {
    size_t window = static_cast<size_t>((row.seconds - first) / kWindow);
    if (window < counts.size()) counts[window] += row.notes;
  }
  return coefficient_of_variation(counts);
}

// Notes and seconds are summed over all spans before dividing, so a long section weighs more than
// a short one. Spans are half open: a note on the border of two adjoining ones counts once.
double notes_per_second(const ChartNotes& chart, const std::vector<Span>& spans) {
  double notes = 0, seconds = 0;
  for (const Span& span : spans) {
    seconds += span.end - span.start;
    for (const auto& row : chart.rows) {
      if (row.seconds >= span.start && row.seconds < span.end) notes += row.notes;
    }
  }
  return seconds > 0 ? notes / seconds : 0;
}

// Unbroken run: 70 a note and segment, each milestone the rows land on once.
double perfect_score_of(const ChartNotes& chart) {
  double score = play::kNoteScore * (chart.hits + chart.trails);
  int combo = 0, paid = 0;
  for (const auto& row : chart.rows) {
    combo += row.notes;
    if (paid < play::kMilestoneCount && combo == play::milestone_combo(paid + 1)) {
      // Milestones are numbered from 1, so the raised count names the one just matched.
      score += play::milestone_bonus(++paid);
    }
  }
  return score;
}

}  // namespace

// Spans 10 to 20 and 30 to 40 give between(t,10.000,20.000)+between(t,30.000,40.000), non-zero
// inside either. The quotes keep the commas from being read as filter separators, and asetpts
// closes the gaps between the kept stretches. Needs at least one span, or the expression is empty.
std::string span_filter(const std::vector<Span>& spans) {
  std::string expression;
  for (const Span& span : spans) {
    expression +=
        (expression.empty() ? "" : "+") + std::string("between(t,") + number(span.start) + "," + number(span.end) + ")";
  }
  return "aselect='" + expression + "',asetpts=N/SR/TB";
}

// sox's sinc needs a narrow transition band this low, or it cuts at 40 Hz.
double low_energy_share(const std::string& file) {
  double whole = sox_rms(file, {}), low = sox_rms(file, {"sinc", "-t", "20", "-80"});
  // Energy goes with the square of the amplitude: an RMS of 0.1 below 80 Hz out of 0.2 in all is a
  // share of 0.25. Silence gives 0.
  return whole > 0 ? (low * low) / (whole * whole) : 0;
}

std::vector<Span> spans_of(const Song& song, const std::string& kind) {
  std::vector<Span> spans;
  for (const SectionSpan& section : song.sections) {
    // Matches at the start of the name only: "chorus" takes "chorus2" but not "prechorus".
    if (section.name.rfind(kind, 0) != 0) continue;
    spans.push_back({song.seconds_at(section.beat), song.seconds_at(section.beat + section.length_beats)});
  }
  return spans;
}

namespace {

// Joins the spans end to end. Their limits are held to the audio's length, so a span running past
// the end comes out short or empty.
StereoBuffer within(const StereoBuffer& audio, const std::vector<Span>& spans) {
  StereoBuffer part;
  for (const Span& span : spans) {
    size_t from = std::min(audio.frames(), static_cast<size_t>(span.start * kSampleRate));
    size_t to = std::min(audio.frames(), static_cast<size_t>(span.end * kSampleRate));
    part.left.insert(part.left.end(), audio.left.begin() + from, audio.left.begin() + to);
    part.right.insert(part.right.end(), audio.right.begin() + from, audio.right.begin() + to);
  }
  return part;
}

}  // namespace

// Mixes the song once whole and once for each part alone. A part's row holds its loudness relative
// to the whole mix in the same sections; the last row is the mix itself, in absolute values.
std::vector<PartBalance> part_balance(const Song& song, const std::vector<std::string>& kinds) {
  std::vector<std::vector<Span>> spans;
  for (const std::string& kind : kinds) spans.push_back(spans_of(song, kind));
  StereoBuffer whole = mix_song(song);
  std::vector<double> whole_by_kind;
  for (const auto& s : spans) whole_by_kind.push_back(integrated_loudness(within(whole, s)));
  std::vector<PartBalance> balance;
  for (size_t p = 0; p < song.parts.size(); ++p) {
    Song alone = song;
    for (size_t q = 0; q < alone.parts.size(); ++q) {
      if (q != p) alone.parts[q].notes.clear();
    }
    StereoBuffer audio = mix_song(alone);
    PartBalance row{song.parts[p].instrument.name, {}, true_peak(audio) - integrated_loudness(audio)};
    for (size_t k = 0; k < spans.size(); ++k) {
      row.by_kind.push_back(integrated_loudness(within(audio, spans[k])) - whole_by_kind[k]);
    }
    balance.push_back(row);
  }
  PartBalance mix{"(mix, LUFS)", whole_by_kind, true_peak(whole) - integrated_loudness(whole)};
  balance.push_back(mix);
  return balance;
}

ChartNotes read_chart_notes(const std::string& chart_file) {
  std::ifstream in(chart_file, std::ios::binary);
  if (!in) throw std::runtime_error(chart_file + ": cannot open the chart");
  std::ostringstream text;
  text << in.rdbuf();
  ini::Document doc = ini::Document::parse(text.str());
  // Notes at exactly the same X form one row, a chord, and the map yields the rows in order of X,
  // which the figures rely on as order of time.
  std::map<double, int> notes_at;
  ChartNotes chart;
  // Instances are numbered from 0: the first missing number ends the reading, while one lacking a
  // name or X is passed over.
  for (int n = 0;; ++n) {
    std::string section = "instance_" + std::to_string(n);
    if (!doc.has_section(section)) break;
    const std::string* name_text = doc.get(section, "name");
    const std::string* x_text = doc.get(section, "X");
    if (!name_text || !x_text) continue;
    const std::string& name = *name_text;
    double x = std::stod(*x_text);
    // A long note counts in long_notes and in hits; a trail adds no row, and a name that belongs
    // to no lane is ignored.
    for (const play::LaneNames& lane : play::kLanes) {
      if (name == lane.trail) ++chart.trails;
      if (name == lane.long_note) ++chart.long_notes;
      if (name == lane.tap_note || name == lane.long_note) {
        ++chart.hits;
        ++notes_at[x];
      }
    }
  }
  for (const auto& [x, count] : notes_at) chart.rows.push_back({seconds_of_x(x), count});
  return chart;
}

MixFigures measure_mix(const Song& song, const std::string& music) {
  std::vector<Span> choruses = spans_of(song, "chorus"), verses = spans_of(song, "verse");
  // The order here fixes the indices used below: 0 the file as it is, 1 high-passed, 2 choruses, 3
  // verses. The last two are added together or not at all, so one size test covers both.
  std::vector<std::string> chains = {"", "highpass=f=300"};
  if (!choruses.empty() && !verses.empty()) {
    chains.push_back(span_filter(choruses));
    chains.push_back(span_filter(verses));
  }
  std::vector<Loudness> loudness = ebur128(music, chains);
  MixFigures figures;
  figures.integrated = loudness[0].integrated;
  figures.range = loudness[0].range;
  figures.true_peak = loudness[0].true_peak;
  figures.highpass_loss = loudness[0].integrated - loudness[1].integrated;
  if (chains.size() > 2) figures.chorus_lift = loudness[2].integrated - loudness[3].integrated;
  figures.low_share = low_energy_share(music);
  figures.melody_to_mix = lowest_melody_to_mix(song, choruses);
  return figures;
}

namespace {

// Strong onsets within the chart's stretch with no note near. In a
// near-silence the faintest stir stands out of the moment around it: an
// onset also needs a flux of a fair share of the song's usual one.
double strong_unmatched(const std::vector<Onset>& onsets, const std::vector<double>& note_times) {
  if (onsets.empty()) return 0;
  std::vector<double> fluxes;
  for (const Onset& onset : onsets) fluxes.push_back(onset.flux);
  std::nth_element(fluxes.begin(), fluxes.begin() + static_cast<long>(fluxes.size() / 2), fluxes.end());
  // The usual flux is the middle one: if that is 8, onsets with a flux below 2 are left out.
  double floor = 0.25 * fluxes[fluxes.size() / 2];
  std::vector<double> strong;
  for (const Onset& onset : onsets) {
    // Reads the first and last note time, so note_times must be ascending and not empty.
    bool within_chart = onset.time >= note_times.front() - 0.05 && onset.time <= note_times.back() + 0.05;
    if (onset.prominence >= kStrongProminence && onset.flux >= floor && within_chart) strong.push_back(onset.time);
  }
  size_t unmatched =
      std::count_if(strong.begin(), strong.end(), [&](double t) { return !near_any(t, note_times, 0.05); });
  return strong.empty() ? 0 : double(unmatched) / double(strong.size());
}

// Gaps are counted in frames, the chart's own grid.
double same_gap_share(const ChartNotes& chart) {
  // Gives the share of the commonest gap: 15, 15, 30 and 15 frames give 3 of 4, or 0.75. Fewer
  // than two rows have no gap and give 0.
  std::map<long, int> gaps;
  for (size_t i = 1; i < chart.rows.size(); ++i) {
    ++gaps[std::lround((chart.rows[i].seconds - chart.rows[i - 1].seconds) * play::kFramesPerSecond)];
  }
  int most = 0;
  for (const auto& [gap, count] : gaps) most = std::max(most, count);
  return chart.rows.size() > 1 ? double(most) / double(chart.rows.size() - 1) : 0;
}

// A run goes on while each gap stays within a frame of its first one, as a
// humanised or rounded rhythm does.
int longest_run(const ChartNotes& chart) {
  // Counts rows, not gaps: gaps of 15, 16, 14 and 30 frames give a run of 4 rows, and the 30 opens
  // a new run of 2. Measuring against the first gap, not the previous one, stops a slowly drifting
  // rhythm from passing as one run.
  int best = chart.rows.empty() ? 0 : 1, run = 1;
  long first_gap = 0;
  for (size_t i = 1; i < chart.rows.size(); ++i) {
    long gap = std::lround((chart.rows[i].seconds - chart.rows[i - 1].seconds) * play::kFramesPerSecond);
    if (run > 1 && std::abs(gap - first_gap) <= 1) {
      ++run;
    } else {
      run = 2;
      first_gap = gap;
    }
    best = std::max(best, run);
  }
  return best;
}

}  // namespace

ChartFigures chart_figures(const Song& song, const ChartNotes& chart, const std::vector<Onset>& onsets,
                           const std::vector<Onset>& lead_onsets, double third_star) {
  std::vector<double> onset_times, note_times;
  for (const Onset& onset : onsets) onset_times.push_back(onset.time);
  for (const auto& row : chart.rows) note_times.push_back(row.seconds);
  ChartFigures figures;
  // A chart without notes keeps the default figures and must stop here, before strong_unmatched()
  // reads the first note time.
  if (note_times.empty()) return figures;
  figures.on_onset = matched_fraction(note_times, onset_times, 1.0 / play::kFramesPerSecond);
  figures.strong_unmatched = strong_unmatched(onsets, note_times);
  figures.lead_unmatched = strong_unmatched(lead_onsets, note_times);
  figures.same_gap = same_gap_share(chart);
  figures.longest_run = longest_run(chart);
  figures.density_variation = density_variation(chart);
  double in_verses = notes_per_second(chart, spans_of(song, "verse"));
  // Stays 0 when the song has no verses or they hold no notes, as there is nothing to compare
  // with.
  figures.chorus_density = in_verses > 0 ? notes_per_second(chart, spans_of(song, "chorus")) / in_verses : 0;
  size_t chords = std::count_if(chart.rows.begin(), chart.rows.end(), [](const auto& row) { return row.notes > 1; });
  figures.chord_share = double(chords) / double(chart.rows.size());
  figures.long_share = chart.hits > 0 ? double(chart.long_notes) / chart.hits : 0;
  figures.perfect_over_third = third_star > 0 ? perfect_score_of(chart) / third_star : 0;
  return figures;
}

ChartFigures measure_chart(const Song& song, const std::string& music, const std::string& chart_file,
                           double third_star) {
  // The lead's onsets come from a fresh mix of the score with that role alone. Each detection gets
  // the rate of its own audio: the decoded file's, or kSampleRate for the mix.
  DecodedAudio decoded = read_ogg(music);
  std::vector<float> lead = mono_of(mix_song(song, {Role::kLead}));
  return chart_figures(song, read_chart_notes(chart_file),
                       detect_onsets_with_strength(mono_of(decoded.audio), decoded.sample_rate),
                       detect_onsets_with_strength(lead, kSampleRate), third_star);
}

}  // namespace lajur::music
