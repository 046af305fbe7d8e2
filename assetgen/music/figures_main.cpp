// lajur_song_figures: how the nine songs sound and chart, one row a song.
//   lajur_song_figures [--from SOURCE_DIR BUILT_DIR] [MUSIC_NAME...]
//   lajur_song_figures --parts MUSIC_NAME   each part against the mix, by section
// --from measures another tree's songs: its assets/ and the assets/ its build
// made (to set an earlier version beside this one).
// Needs ffmpeg and sox (scripts/install-deps installs them with the test tools).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "assetgen/music/figures.hpp"
#include "core/catalogue.hpp"

namespace {

using namespace lajur;
using namespace lajur::music;

// One song's line of the table. A non-empty error means that measuring stopped part-way: the
// figures may then be default values or only half filled, so print shows the message in their
// place.
struct Row {
  std::string name;
  MixFigures mix;
  ChartFigures chart;
  std::string error;
};

// The two roots that the score, music and chart paths are built from. The defaults are set when
// the program is compiled, and --from replaces both together.
struct Folders {
  std::string sources = LAJUR_MUSIC_SOURCE_DIR;
  std::string built = LAJUR_MUSIC_ASSET_DIR;
};

// Exceptions are turned into a row here because this runs on worker threads: one that left a
// thread's function would end the whole program, and the other songs' figures with it.
Row measure(const core::SongSlot& slot, const Folders& folders) {
  Row row{std::string(slot.music), {}, {}, {}};
  try {
    Song song = load_score(folders.sources + "/songs/" + row.name + ".score");
    std::string music = folders.built + "/music/" + row.name + ".ogg";
    std::string chart = folders.built + "/charts/" + std::string(slot.chart_file);
    row.mix = measure_mix(song, music);
    // Index 2 is the third star, as the thresholds count from zero.
    row.chart = measure_chart(song, music, chart, slot.star_thresholds[2]);
  } catch (const std::exception& error) {
    row.error = error.what();
  }
  return row;
}

void print(const std::vector<Row>& rows) {
  // Widths here must match those of the row format below. A share printed as %4.0f%% takes five
  // columns, four for the number and one for the sign, hence %5s above it.
  std::printf("%-20s %6s %5s %5s %5s %5s %6s %6s | %5s %6s %5s %5s %5s %5s %5s %5s %4s %5s\n", "song", "LUFS", "LRA",
              "dBTP", "<80Hz", "HP300", "ch-vs", "mel-ch", "onset", "strong", "lead", "cv10", "ch/vs", "chord", "long",
              "gap", "run", "p/3*");
  for (const Row& r : rows) {
    if (!r.error.empty()) {
      std::printf("%-20s %s\n", r.name.c_str(), r.error.c_str());
      continue;
    }
    const MixFigures& m = r.mix;
    const ChartFigures& c = r.chart;
    std::printf(
        "%-20s %6.1f %5.1f %5.1f %4.0f%% %5.1f %6.1f %6.1f | %4.0f%% %5.0f%% %4.0f%% %5.2f %5.2f %4.0f%% %4.0f%% "
        "%4.0f%% "
        "%4d %5.2f\n",
        r.name.c_str(), m.integrated, m.range, m.true_peak, 100 * m.low_share, m.highpass_loss, m.chorus_lift,
        m.melody_to_mix, 100 * c.on_onset, 100 * c.strong_unmatched, 100 * c.lead_unmatched, c.density_variation,
        c.chorus_density, 100 * c.chord_share, 100 * c.long_share, 100 * c.same_gap, c.longest_run,
        c.perfect_over_third);
  }
  std::printf(
      "\nLUFS, LRA, dBTP: integrated loudness, loudness range, true peak (EBU R 128). <80Hz: share of the energy\n"
      "under 80 Hz. HP300: loudness lost through a 300 Hz high-pass. ch-vs: choruses over verses (LU). mel-ch:\n"
      "the lead alone against the mix in its quietest chorus (LU). onset: notes within a frame of an onset heard.\n"
      "strong: strong onsets heard with no note within 50 ms; lead: the same for the lead heard alone. cv10:\n"
      "coefficient of variation of the notes in 10 s windows. ch/vs: note density of the choruses over the verses'.\n"
      "chord, long: shares of chord rows and of long notes. gap: share of the most common gap between rows.\n"
      "run: most rows in a row one gap apart (within a frame). p/3*: a perfect play's score over the third star.\n");
}

}  // namespace

int print_parts(const std::string& name) {
  Song song = load_score(std::string(LAJUR_MUSIC_SOURCE_DIR) + "/songs/" + name + ".score");
  const std::vector<std::string> kinds = {"intro", "verse", "pre", "chorus", "bridge", "solo", "break", "interlude"};
  std::vector<std::string> present;
  for (const std::string& kind : kinds) {
    // Kinds that the song does not use get no column. The same list is then passed to
    // part_balance, whose values come back in that order and so fall under their headings.
    if (!spans_of(song, kind).empty()) present.push_back(kind);
  }
  std::printf("%-14s", "part (LU)");
  for (const std::string& kind : present) std::printf(" %9s", kind.c_str());
  std::printf(" %9s\n", "PLR");
  for (const PartBalance& row : part_balance(song, present)) {
    std::printf("%-14s", row.part.c_str());
    for (double v : row.by_kind) std::printf(" %9.1f", v);
    std::printf(" %9.1f\n", row.peak_to_loudness);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--parts") {
    try {
      return print_parts(argv[2]);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
  }
  Folders folders;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    // The option needs two values after it. With fewer, the word itself is taken as a song name
    // and ends in the usage message below.
    if (std::string(argv[i]) == "--from" && i + 2 < argc) {
      folders = Folders{argv[i + 1], argv[i + 2]};
      i += 2;
    } else {
      names.push_back(argv[i]);
    }
  }
  std::vector<const core::SongSlot*> slots;
  for (const core::SongSlot& slot : core::slots()) {
    bool wanted = names.empty() || std::find(names.begin(), names.end(), slot.music) != names.end();
    if (slot.playable() && wanted) slots.push_back(&slot);
  }
  // More names than matching slots means that a name is unknown, not playable or given twice:
  // three names that find two songs stop here, before any slow measuring starts.
  if (slots.empty() || names.size() > slots.size()) {
    std::fprintf(stderr,
                 "usage: lajur_song_figures [--from SOURCE_DIR BUILT_DIR] [MUSIC_NAME...] (names as the song catalogue "
                 "gives them)\n");
    return 2;
  }
  // Sized before the threads start, so each worker fills its own elements without a lock and
  // nothing moves in memory meanwhile.
  std::vector<Row> rows(slots.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  // Half the hardware threads, from one to four: 12 give 4, and the 0 that stands for an unknown
  // count gives 1.
  size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  for (size_t w = 0; w < std::min(threads, slots.size()); ++w) {
    workers.emplace_back([&] {
      // The atomic increment hands each index to one worker only. A worker that finishes early
      // takes the next song, so long songs do not hold up the rest.
      for (size_t i; (i = next++) < slots.size();) rows[i] = measure(*slots[i], folders);
    });
  }
  // The rows may be read only after all workers have joined.
  for (std::thread& worker : workers) worker.join();
  print(rows);
  // A failed song still leaves the full table printed, but the exit code becomes 1. Wrong
  // arguments give 2.
  bool failed = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return !r.error.empty(); });
  return failed ? 1 : 0;
}
