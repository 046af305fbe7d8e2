// The music as the player hears it, measured in the desktop game itself
// (`lajur` on SDL's offscreen video and dummy audio, Mesa's llvmpipe, the bot
// playing): whole songs, each picture against the music heard after its
// buffer swap (--sync-stats), with and without late drawing (--slow-draw 20:
// every fourth picture 20 ms late), and the process's peak memory; a song of
// our own in six stems too (the stems in the data folder's music/), and the
// first song again with a player's audio and display offsets. Prints
// the medians over the runs and the targets beside them.
// Usage: sync_bench [--runs N] [--song MUSIC]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#if LAJUR_HAVE_SDL_SOUND
#include "core/catalogue.hpp"
#include "platform/desktop/sound/decoder.hpp"
#include "tests/test_support.hpp"
#endif

#if LAJUR_HAVE_SDL_SOUND && defined(LAJUR_TEST_STEMS_DIR)

namespace lajur {
namespace {

namespace fs = std::filesystem;

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kMedianTargetMs = 4;
constexpr double kMemoryTargetMb = 110;
constexpr int kIntroFrames = 320;  // the rig leaves the frets in room frame 320
// A player's calibration, as a desktop with a slow sound card and a slow screen might give.
constexpr std::pair<int, int> kOffsets = {40, 25};

struct Figures {
  double on_largest = 0, on_median = 0, on_p99 = 0, drift = 0;
  double held_largest = 0, held_past = 0;
  int on_time = 0, held = 0;
  double stalled = 0, stalled_largest = 0;
  double peak_mb = 0;
  bool ok = false;
};

// Reads the --sync-stats lines.
void read_report(const std::string& out, Figures* f) {
  for (size_t at = 0; (at = out.find('\n', at)) != std::string::npos; ++at) {
    const char* line = out.c_str() + at + 1;
    double held_ms = 0;
    if (std::sscanf(line, "  on time: %d, gap largest %lf ms, median %lf ms, 99th percentile %lf ms; drift %lf",
                    &f->on_time, &f->on_largest, &f->on_median, &f->on_p99, &f->drift) == 5)
      f->ok = true;
    std::sscanf(line, "  held back %lf ms: %d, gap largest %lf ms, median %*f ms, 99th percentile %*f ms; at most %lf",
                &held_ms, &f->held, &f->held_largest, &f->held_past);
    int stalled = 0;
    if (std::sscanf(line, "  late by a stall: %d, gap largest %lf", &stalled, &f->stalled_largest) == 2)
      f->stalled = stalled;
  }
}

// One whole song in the desktop game; its report and its peak memory.
// `offsets`: the player's audio and display offsets, in milliseconds.
Figures play(const std::string& room, long frames, int slow_ms, const std::string& data_dir,
             const std::pair<int, int>& offsets = {0, 0}) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDERR_FILENO);
    dup2(open("/dev/null", 0), STDOUT_FILENO);
    close(out[0]);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string f = std::to_string(frames), s = std::to_string(slow_ms);
    const std::string audio = std::to_string(offsets.first), display = std::to_string(offsets.second);
    execl(LAJUR_BINARY, LAJUR_BINARY, "--data-dir", data_dir.c_str(), "--room", room.c_str(), "--autoplay", "--frames",
          f.c_str(), "--slow-draw", s.c_str(), "--sync-stats", "--audio-offset", audio.c_str(), "--display-offset",
          display.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Figures f;
  read_report(text, &f);
  f.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
  if (!f.ok) std::fprintf(stderr, "sync_bench: no sync report from %s:\n%s\n", room.c_str(), text.c_str());
  return f;
}

long frames_for(const std::string& music_file) {
  std::string error;
  const auto decoder = desktop::open_decoder(music_file, &error);
  if (!decoder || decoder->length() <= 0) return -1;
  // The intro, the whole music, and a second for the end marker.
  return kIntroFrames + static_cast<long>(60.0 * static_cast<double>(decoder->length()) / decoder->rate()) + 60;
}

double median(std::vector<Figures>& runs, double Figures::*field) {
  std::vector<double> v;
  for (const Figures& f : runs) v.push_back(f.*field);
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void print(const char* what, std::vector<Figures>& runs, bool held) {
  std::printf("%s (median of %zu runs):\n", what, runs.size());
  std::printf(
      "  on time: gap largest %.2f ms, median %.2f ms, 99th percentile %.2f ms, drift %+.3f ms a minute "
      "(target: largest under %.1f, median under %.0f)\n",
      median(runs, &Figures::on_largest), median(runs, &Figures::on_median), median(runs, &Figures::on_p99),
      median(runs, &Figures::drift), kFrameMs, kMedianTargetMs);
  if (held)
    std::printf("  held back 20 ms: gap largest %.2f ms, at most %+.2f ms behind their lateness (target: not behind)\n",
                median(runs, &Figures::held_largest), median(runs, &Figures::held_past));
  std::printf("  stalled by the machine: %.0f pictures, gap largest %.2f ms; all runs:",
              median(runs, &Figures::stalled), median(runs, &Figures::stalled_largest));
  for (const Figures& f : runs) std::printf(" [%.1f/%.1f/%.1f ms]", f.on_largest, f.on_median, f.on_p99);
  std::printf("\n  peak memory: %.1f MB (target: under %.0f)\n", median(runs, &Figures::peak_mb), kMemoryTargetMb);
}

int run(int argc, char** argv) {
  int runs = 3;
  std::string music = "garuda_pancasila";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--song") == 0) music = argv[i + 1];
  }
  const int slot = core::slot_of_music(music);
  const std::string stems_dir = LAJUR_TEST_STEMS_DIR;
  const std::string stems_music = fs::path(stems_dir).filename().string();
  const int stems_slot = core::slot_of_music(stems_music);
  if (slot < 0 || stems_slot < 0) {
    std::fprintf(stderr, "sync_bench: no song plays the music %s\n", slot < 0 ? music.c_str() : stems_music.c_str());
    return 2;
  }
  const long frames = frames_for(std::string(LAJUR_ASSET_DIR) + "/music/" + music + ".ogg");
  const long stem_frames = frames_for(stems_dir + "/drums.ogg");
  if (frames < 0 || stem_frames < 0) {
    std::fprintf(stderr, "sync_bench: the songs' music is not built\n");
    return 2;
  }
  std::vector<Figures> plain, slow, stems, offset;
  for (int r = 0; r < runs; ++r) {
    test::TempDir one, late, six, calibrated;
    plain.push_back(play(std::string(core::slot(slot).song_room), frames, 0, one.str()));
    offset.push_back(play(std::string(core::slot(slot).song_room), frames, 0, calibrated.str(), kOffsets));
    slow.push_back(play(std::string(core::slot(slot).song_room), frames, 20, late.str()));
    fs::create_directories(six.path() / "music");
    fs::copy(stems_dir, six.path() / "music" / stems_music);
    stems.push_back(play(std::string(core::slot(stems_slot).song_room), stem_frames, 0, six.str()));
  }
  std::printf(
      "sync_bench: whole songs in the desktop game, offscreen video and dummy audio on llvmpipe, the bot "
      "playing; each picture after its swap against the music heard then (one frame is %.2f ms)\n",
      kFrameMs);
  print((music + ", one stem").c_str(), plain, false);
  print((music + ", one stem, every fourth picture 20 ms late").c_str(), slow, true);
  print((stems_music + ", six stems streamed together").c_str(), stems, false);
  print((music + ", one stem, offsets " + std::to_string(kOffsets.first) + " ms audio and " +
         std::to_string(kOffsets.second) + " ms display (the rig where it belongs for them)")
            .c_str(),
        offset, false);
  return 0;
}

}  // namespace
}  // namespace lajur

int main(int argc, char** argv) { return lajur::run(argc, argv); }

#else
int main() {
  std::puts("sync_bench: this build has no desktop sound or no test stems");
  return 0;
}
#endif
