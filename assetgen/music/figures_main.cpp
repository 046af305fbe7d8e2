// lajur_song_figures: how the nine songs sound and chart, one row a song.
//   lajur_song_figures [MUSIC_NAME...]
//   lajur_song_figures --parts MUSIC_NAME   each part against the mix, by section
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

struct Row {
  std::string name;
  MixFigures mix;
  ChartFigures chart;
  std::string error;
};

Row measure(const core::SongSlot& slot) {
  Row row{std::string(slot.music), {}, {}, {}};
  try {
    Song song = load_score(std::string(LAJUR_MUSIC_SOURCE_DIR) + "/songs/" + row.name + ".score");
    std::string music = std::string(LAJUR_MUSIC_ASSET_DIR) + "/music/" + row.name + ".ogg";
    std::string chart = std::string(LAJUR_MUSIC_ASSET_DIR) + "/charts/" + std::string(slot.chart_file);
    row.mix = measure_mix(song, music);
    row.chart = measure_chart(song, music, chart, slot.star_thresholds[2]);
  } catch (const std::exception& error) {
    row.error = error.what();
  }
  return row;
}

void print(const std::vector<Row>& rows) {
  std::printf("%-20s %6s %5s %5s %5s %5s %6s %6s | %5s %6s %5s %5s %5s %5s %5s\n", "song", "LUFS", "LRA", "dBTP",
              "<80Hz", "HP300", "ch-vs", "mel-ch", "onset", "strong", "cv10", "ch/vs", "chord", "long", "p/3*");
  for (const Row& r : rows) {
    if (!r.error.empty()) {
      std::printf("%-20s %s\n", r.name.c_str(), r.error.c_str());
      continue;
    }
    const MixFigures& m = r.mix;
    const ChartFigures& c = r.chart;
    std::printf(
        "%-20s %6.1f %5.1f %5.1f %4.0f%% %5.1f %6.1f %6.1f | %4.0f%% %5.0f%% %5.2f %5.2f %4.0f%% %4.0f%% %5.2f\n",
        r.name.c_str(), m.integrated, m.range, m.true_peak, 100 * m.low_share, m.highpass_loss, m.chorus_lift,
        m.melody_to_mix, 100 * c.on_onset, 100 * c.strong_unmatched, c.density_variation, c.chorus_density,
        100 * c.chord_share, 100 * c.long_share, c.perfect_over_third);
  }
  std::printf(
      "\nLUFS, LRA, dBTP: integrated loudness, loudness range, true peak (EBU R 128). <80Hz: share of the energy\n"
      "under 80 Hz. HP300: loudness lost through a 300 Hz high-pass. ch-vs: choruses over verses (LU). mel-ch:\n"
      "the lead alone against the mix in its quietest chorus (LU). onset: notes within a frame of an onset heard.\n"
      "strong: strong onsets heard with no note within 50 ms. cv10: coefficient of variation of the notes in 10 s\n"
      "windows. ch/vs: note density of the choruses over the verses'. chord, long: shares of chord rows and of long\n"
      "notes. p/3*: a perfect play's score over the third star.\n");
}

}  // namespace

int print_parts(const std::string& name) {
  Song song = load_score(std::string(LAJUR_MUSIC_SOURCE_DIR) + "/songs/" + name + ".score");
  const std::vector<std::string> kinds = {"intro", "verse", "pre", "chorus", "bridge", "solo", "break", "interlude"};
  std::vector<std::string> present;
  for (const std::string& kind : kinds) {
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
  std::vector<const core::SongSlot*> slots;
  for (const core::SongSlot& slot : core::slots()) {
    bool wanted = argc == 1 || std::any_of(argv + 1, argv + argc, [&](const char* a) { return slot.music == a; });
    if (slot.playable() && wanted) slots.push_back(&slot);
  }
  if (slots.empty()) {
    std::fprintf(stderr, "usage: lajur_song_figures [MUSIC_NAME...] (names as the song catalogue gives them)\n");
    return 2;
  }
  std::vector<Row> rows(slots.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  for (size_t w = 0; w < std::min(threads, slots.size()); ++w) {
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < slots.size();) rows[i] = measure(*slots[i]);
    });
  }
  for (std::thread& worker : workers) worker.join();
  print(rows);
  bool failed = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return !r.error.empty(); });
  return failed ? 1 : 0;
}
