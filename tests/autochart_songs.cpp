#include "tests/autochart_songs.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "library/analysis/ogg_decode.hpp"

namespace lajur::test {

namespace fs = std::filesystem;

std::vector<RealSong> find_real_songs(const std::string& root) {
  std::vector<RealSong> songs;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return songs;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    if (it.depth() > 1) it.disable_recursion_pending();
    if (it->is_directory(ec) && fs::exists(it->path() / "notes.mid", ec))
      songs.push_back({it->path().filename().string(), it->path().string()});
  }
  std::sort(songs.begin(), songs.end(), [](const RealSong& a, const RealSong& b) { return a.name < b.name; });
  return songs;
}

analysis::MonoSignal mix_stems(const std::string& dir, std::string* error) {
  analysis::Downmix mix;
  int stems = 0;
  for (const char* stem : kStemNames) {
    fs::path path = fs::path(dir) / (std::string(stem) + ".ogg");
    std::error_code ec;
    if (!fs::exists(path, ec)) continue;
    if (analysis::add_ogg_stem(path.string(), mix, error)) ++stems;
  }
  if (stems == 0) {
    if (error && error->empty()) *error = dir + ": no stem decodes";
    return {};
  }
  return mix.take();
}

// Until the game reads notes.mid itself, Debian's python3-mido reads it:
// note-ons and offs of the expert notes with their times in seconds.
std::vector<ExpertNote> expert_notes(const RealSong& song, std::string* error) {
  static const char* kScript =
      "import mido,sys\n"
      "t=0.0;on={}\n"
      "for m in mido.MidiFile(sys.argv[1]):\n"
      "  t+=m.time\n"
      "  if m.type not in('note_on','note_off') or not 96<=m.note<=100: continue\n"
      "  if m.type=='note_on' and m.velocity>0: on[m.note]=t\n"
      "  elif m.note in on: s=on.pop(m.note); print('%.6f %d %.6f'%(s,m.note-96,t-s))\n";
  std::string command = "/usr/bin/python3 -c \"$LAJUR_MIDO_SCRIPT\" '" + song.dir + "/notes.mid'";
  setenv("LAJUR_MIDO_SCRIPT", kScript, 1);
  std::vector<ExpertNote> notes;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (error) *error = "cannot run python3";
    return notes;
  }
  ExpertNote n;
  while (std::fscanf(pipe, "%lf %d %lf", &n.time, &n.lane, &n.sustain) == 3) notes.push_back(n);
  int status = pclose(pipe);
  if (status != 0 && error) *error = song.dir + "/notes.mid: python3-mido could not read it";
  std::sort(notes.begin(), notes.end(), [](const ExpertNote& a, const ExpertNote& b) { return a.time < b.time; });
  return notes;
}

std::vector<double> distinct_times(const std::vector<double>& times) {
  std::vector<double> out = times;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(), [](double a, double b) { return std::abs(a - b) < 1e-6; }), out.end());
  return out;
}

Agreement agreement(const std::vector<double>& found, const std::vector<double>& expected, double tolerance) {
  Agreement a{found.size(), expected.size(), 0};
  // On a line the earliest compatible pairs form a largest matching.
  size_t i = 0, j = 0;
  while (i < found.size() && j < expected.size()) {
    double d = found[i] - expected[j];
    if (std::abs(d) <= tolerance) {
      ++a.matched, ++i, ++j;
    } else if (d < 0) {
      ++i;
    } else {
      ++j;
    }
  }
  return a;
}

}  // namespace lajur::test
