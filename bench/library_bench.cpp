// The song library's folder scan over 1,000 songs: copies of Debian's eight
// fretsonfire songs in a temporary folder (each copy's chart made its own by
// an extra MIDI track naming it, its audio linked, not copied), scanned with
// no index (every folder read), then again with the index it wrote (every
// folder taken from it). Prints the median of a few runs and their ratio.
// Usage: library_bench [songs]   (1000 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/scan.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const fs::path kDebianSongs = "/usr/share/games/fretsonfire/data/songs";
constexpr int kRuns = 5;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string be(std::uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The same MIDI file with one more track, named after the copy: a chart of its own.
std::string distinct_midi(const std::string& midi, int copy) {
  const std::string name = "copy " + std::to_string(copy);
  const std::string body =
      std::string("\x00\xFF\x03", 3) + static_cast<char>(name.size()) + name + std::string("\x00\xFF\x2F\x00", 4);
  std::string out = midi;
  const int tracks = static_cast<unsigned char>(out[10]) << 8 | static_cast<unsigned char>(out[11]);
  out.replace(10, 2, be(static_cast<std::uint32_t>(tracks + 1), 2));
  return out + "MTrk" + be(static_cast<std::uint32_t>(body.size()), 4) + body;
}

std::vector<fs::path> debian_songs() {
  std::vector<fs::path> found;
  for (const auto& pack : fs::directory_iterator(kDebianSongs))
    if (pack.is_directory())
      for (const auto& song : fs::directory_iterator(pack))
        if (fs::exists(song.path() / "notes.mid")) found.push_back(song.path());
  std::sort(found.begin(), found.end());
  return found;
}

void make_library(const fs::path& root, int count) {
  const std::vector<fs::path> sources = debian_songs();
  for (int i = 0; i < count; ++i) {
    const fs::path& from = sources[static_cast<size_t>(i) % sources.size()];
    const fs::path to =
        root / ("pack" + std::to_string(i / 100)) / (from.filename().string() + " " + std::to_string(i));
    fs::create_directories(to);
    std::ofstream(to / "notes.mid", std::ios::binary) << distinct_midi(read_bytes(from / "notes.mid"), i);
    fs::copy_file(from / "song.ini", to / "song.ini");
    for (const auto& f : fs::directory_iterator(from))
      if (f.path().extension() == ".ogg") fs::create_symlink(f.path(), to / f.path().filename());
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int run(int count) {
  if (!fs::exists(kDebianSongs)) {
    std::fprintf(stderr, "library_bench: %s is missing (scripts/install-deps --test)\n", kDebianSongs.c_str());
    return 1;
  }
  test::TempDir dir;
  make_library(dir.path() / "songs", count);
  const library::ScanOptions options{.roots = {dir.path() / "songs"}, .audio_check = {}};
  std::vector<double> cold, cached;
  library::ScanResult last;
  for (int r = 0; r < kRuns; ++r) {
    ini::DiskFileStore store(dir.path() / ("data" + std::to_string(r)));
    auto t = Clock::now();
    last = library::scan_with_index(options, store);
    cold.push_back(std::chrono::duration<double>(Clock::now() - t).count());
    t = Clock::now();
    const library::ScanResult again = library::scan_with_index(options, store);
    cached.push_back(std::chrono::duration<double>(Clock::now() - t).count());
    if (again.folders_read != 0)
      std::fprintf(stderr, "library_bench: the cached scan read %d folders\n", again.folders_read);
  }
  const double c = median(cold), k = median(cached);
  std::printf("library scan of %d songs (%zu readable, %zu unreadable, %d duplicates), median of %d runs:\n", count,
              last.songs.size(), last.unreadable.size(), last.duplicates, kRuns);
  std::printf("  cold (every folder read, index written)  %8.1f ms  %6.1f us/song\n", c * 1e3, c * 1e6 / count);
  std::printf("  cached (every folder from the index)     %8.1f ms  %6.1f us/song\n", k * 1e3, k * 1e6 / count);
  std::printf("  cold / cached                            %8.1fx\n", c / k);
  return 0;
}

}  // namespace
}  // namespace lajur

int main(int argc, char** argv) { return lajur::run(argc > 1 ? std::atoi(argv[1]) : 1000); }
