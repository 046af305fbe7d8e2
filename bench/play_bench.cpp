// Timed headless runs of the real game that print figures (no asserts):
//   rig:   the moving rig with a few awake notes near it, with 1,000 and with
//          200,000 more asleep beyond its reach, and with 200,000 asleep along
//          its whole path but far off the lanes in y (inside the activation
//          window's x range, outside its y range); median cost per frame,
//          ratios, and how many times faster than real time the frames run.
//   chart: a full three-minute chart as dense as a fresh press allows, with
//          no input (every note a miss), as it is and with 200,000 sleepers
//          beyond its end; and played by the bot, in a test room with the
//          notes placed directly, and in a real song room (room_garuda) that
//          reads the chart from a chart file through the chart loader.
// Usage: play_bench [rig|chart|all|bot|reading]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue.hpp"
#include "platform/ini/ini.hpp"
#include "platform/ini/placed.hpp"
#include "play/rig.hpp"
#include "tests/chart_maker.hpp"
#include "tests/play_fixture.hpp"

namespace lajur {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 10800;  // three minutes at 60 frames per second
constexpr double kRealSeconds = kFrames / 60.0;
bool bot_only = false;      // profiling: only the bot's runs of the chart
bool reading_only = false;  // only the chart file's reading

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The runner's own processor time: on a shared machine the wall clock also
// counts the time other processes held the core.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Run {
  double median_us, total_s, with_loading_s;
  double cpu_with_loading_s;  // processor time from the start of loading
};

// Runs `frames` frames of a prepared game, timing each.
Run time_frames(test::PlayFixture& p, int frames, Clock::time_point loading_started, double cpu_started) {
  std::vector<double> per_frame;
  per_frame.reserve(static_cast<size_t>(frames));
  const auto start = Clock::now();
  for (int f = 0; f < frames; ++f) {
    const auto t = Clock::now();
    p.step();
    per_frame.push_back(seconds_since(t) * 1e6);
  }
  const double total = seconds_since(start);
  std::nth_element(per_frame.begin(), per_frame.begin() + frames / 2, per_frame.end());
  return {per_frame[static_cast<size_t>(frames / 2)], total, seconds_since(loading_started),
          cpu_seconds() - cpu_started};
}

void add_far_sleepers(test::PlayFixture& p, int count, double from) {
  for (int i = 0; i < count; ++i) p.tap(i % play::kLaneCount, from + 2.0 * i);
}

void report(const char* what, const Run& r) {
  std::printf("  %-44s median %7.2f us/frame, %8.0fx real time (%6.0fx with loading, %6.0fx by processor time)\n", what,
              r.median_us, kRealSeconds / r.total_s, kRealSeconds / r.with_loading_s,
              kRealSeconds / r.cpu_with_loading_s);
}

// Sleepers spread over the rig's whole path, 5,000 units off the lanes:
// the window passes over them along x but never reaches them in y.
void add_sleepers_off_the_lanes(test::PlayFixture& p, int count) {
  World& w = p.world();
  const KindId note = w.kind_id(play::kLanes[play::kBlue].tap_note);
  const double path = kFrames * 2.0;
  for (int i = 0; i < count; ++i) w.create(note, 100 + path * i / count, play::kTrackCentreY + 5000 + i % 7);
}

Run rig_run(int beyond, int off_the_lanes) {
  const auto loading = Clock::now();
  const double cpu_loading = cpu_seconds();
  test::PlayFixture p;
  // A few notes every 200 units: always a handful awake near the rig.
  for (double x = 100; x < kFrames * 2.0; x += 200) p.long_note(play::kBlue, x, 3);
  add_far_sleepers(p, beyond, kFrames * 2.0 + 2000);
  add_sleepers_off_the_lanes(p, off_the_lanes);
  p.world().sleep_all(play::rig_kinds().chart);
  return time_frames(p, kFrames, loading, cpu_loading);
}

void bench_rig() {
  std::printf("rig: %d frames\n", kFrames);
  const Run few = rig_run(1000, 0), many = rig_run(200000, 0), beside = rig_run(1000, 200000);
  report("1,000 sleepers beyond reach", few);
  report("200,000 sleepers beyond reach", many);
  report("200,000 sleepers on the path, far off in y", beside);
  std::printf("  ratio of medians (200,000 beyond / 1,000): %.3f (target < 1.3)\n", many.median_us / few.median_us);
  std::printf("  ratio of medians (200,000 off the lanes / 1,000): %.3f (target < 1.3)\n",
              beside.median_us / few.median_us);
}

Run chart_run(const std::vector<test::ChartNote>& chart, int sleepers, bool bot, int* misses, double* score) {
  const auto loading = Clock::now();
  const double cpu_loading = cpu_seconds();
  test::PlayFixture p;
  p.game().set_autoplay(bot);
  for (const auto& n : chart) {
    if (n.is_long) p.long_note(n.lane, n.ahead, n.trail);
    else p.tap(n.lane, n.ahead);
  }
  add_far_sleepers(p, sleepers, kFrames * 2.0 + 2000);
  p.world().sleep_all(play::rig_kinds().chart);
  const Run r = time_frames(p, kFrames, loading, cpu_loading);
  *misses = static_cast<int>(p.g().tinggal);
  *score = p.score();
  return r;
}

// The chart as a chart file in a player's data folder, where the song room's
// loader looks first, with the end marker past its last note.
void write_chart_file(const std::string& path, const std::vector<test::ChartNote>& chart, double end_x) {
  std::ofstream out(path);
  int n = 0;
  auto put = [&](std::string_view kind, double x, double y) {
    out << "[instance_" << n++ << "]\nname=" << kind << "\nX=" << x << "\nY=" << y << "\n\n";
  };
  for (const auto& note : chart) {
    const auto& names = play::kLanes[static_cast<size_t>(note.lane)];
    const double x = play::kFretX + note.ahead, y = play::kLaneY[static_cast<size_t>(note.lane)];
    put(note.is_long ? names.long_note : names.tap_note, x, y);
    for (int s = 1; s <= note.trail; ++s) put(names.trail, x + s * play::kTrailSpacing, y);
  }
  put("obj_pindah_room", end_x, play::kTrackCentreY);
}

// The real song room with the chart read by the loader: the intro's frames
// and the chart's frames, timed while the room lasts.
Run song_room_run(const std::vector<test::ChartNote>& chart, int* misses, double* score, int* frames_run,
                  double* first_frame_share) {
  constexpr int kSlot = test::kGaruda;
  constexpr int kIntroFrames = 320;
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "charts");
  write_chart_file((dir.path() / "charts" / std::string(core::slot(kSlot).chart_file)).string(), chart,
                   play::kFretX + kFrames * 2.0 + 100);
  const auto loading = Clock::now();
  const double cpu_loading = cpu_seconds();
  app::HeadlessGame game(dir.str());
  game.set_autoplay(true);
  const std::string room(core::slot(kSlot).song_room);
  if (!game.start(room)) return {};
  std::vector<double> per_frame;
  const auto start = Clock::now();
  const int frames = kIntroFrames + kFrames;
  for (int f = 0; f < frames; ++f) {
    const auto t = Clock::now();
    game.step();
    per_frame.push_back(seconds_since(t) * 1e6);
    if (game.world().room().name != room) break;  // the end marker reached: the result room
  }
  const double total = seconds_since(start);
  *frames_run = static_cast<int>(per_frame.size());
  *first_frame_share = per_frame.empty() ? 0 : per_frame.front() / 1e6 / total;
  *misses = static_cast<int>(game.globals().tinggal);
  *score = game.globals().score[kSlot];
  std::nth_element(per_frame.begin(), per_frame.begin() + static_cast<std::ptrdiff_t>(per_frame.size() / 2),
                   per_frame.end());
  const double seconds = per_frame.size() / 60.0;
  return {per_frame[per_frame.size() / 2], total * kRealSeconds / seconds,
          seconds_since(loading) * kRealSeconds / seconds, (cpu_seconds() - cpu_loading) * kRealSeconds / seconds};
}

// Reading the chart file alone (parsing it and reading its placed objects), median of five.
void bench_chart_reading(const std::vector<test::ChartNote>& chart) {
  test::TempDir dir;
  const std::string path = (dir.path() / "chart.ini").string();
  write_chart_file(path, chart, play::kFretX + kFrames * 2.0 + 100);
  const std::string text = *ini::read_whole_file(path);
  std::vector<double> ms;
  size_t entries = 0;
  for (int i = 0; i < 5; ++i) {
    const auto t = Clock::now();
    entries = ini::read_placed(ini::Document::parse(text)).size();
    ms.push_back(seconds_since(t) * 1e3);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  reading the chart file (%zu entries, %zu kB): median %.2f ms\n", entries, text.size() / 1024, ms[2]);
}

void bench_chart() {
  // Every lane as dense as a fresh press allows, long notes with trails, over three minutes.
  test::ChartSpec spec;
  spec.notes = 1000000;
  spec.densest = true;
  spec.long_share = 0.2;
  spec.chord_share = 0;
  auto chart = test::make_chart(spec);
  chart.erase(std::remove_if(chart.begin(), chart.end(),
                             [](const test::ChartNote& n) {
                               return n.ahead + n.trail * play::kTrailSpacing > kFrames * 2.0 - 200;
                             }),
              chart.end());
  int trails = 0;
  for (const auto& n : chart) trails += n.trail;
  std::printf("chart: %zu notes, %d trail segments, %d frames\n", chart.size(), trails, kFrames);
  int misses = 0;
  double score = 0;
  int frames_run = 0;
  double first_frame_share = 0;
  if (reading_only) {
    bench_chart_reading(chart);
    return;
  }
  if (bot_only) {
    const Run bot = chart_run(chart, 0, true, &misses, &score);
    report("played by the bot", bot);
    const Run song = song_room_run(chart, &misses, &score, &frames_run, &first_frame_share);
    report("played by the bot in room_garuda, chart file", song);
    return;
  }
  const Run plain = chart_run(chart, 0, false, &misses, &score);
  report("no input", plain);
  std::printf("    misses %d, score %.0f\n", misses, score);
  const Run sleepy = chart_run(chart, 200000, false, &misses, &score);
  report("no input, 200,000 sleepers beyond the end", sleepy);
  std::printf("  ratio of medians: %.3f (target < 1.3)\n", sleepy.median_us / plain.median_us);
  const Run bot = chart_run(chart, 0, true, &misses, &score);
  report("played by the bot (test room)", bot);
  std::printf("    misses %d, score %.0f, perfect %.0f\n", misses, score, test::perfect_score(chart));
  const Run song = song_room_run(chart, &misses, &score, &frames_run, &first_frame_share);
  report("played by the bot in room_garuda, chart file", song);
  std::printf(
      "    %d frames (intro included) in the song room, misses %d, score %.0f; the first frame, which reads "
      "the chart, %.1f%% of the run\n",
      frames_run, misses, score, 100 * first_frame_share);
  bench_chart_reading(chart);
  std::printf(
      "  headline: the bot in a real song room, chart read by the loader: %.0fx real time by the wall clock, %.0fx "
      "by processor time (target >= 1000)\n",
      kRealSeconds / song.with_loading_s, kRealSeconds / song.cpu_with_loading_s);
}

}  // namespace
}  // namespace lajur

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "all";
  if (what == "bot") lajur::bot_only = true;
  if (what == "reading") lajur::reading_only = true;
  if (what == "rig" || what == "all") lajur::bench_rig();
  if (what == "chart" || what == "all" || what == "bot" || what == "reading") lajur::bench_chart();
  return 0;
}
