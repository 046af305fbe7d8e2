/*
 * Supplies tests with real songs to measure charting against: it finds song folders, mixes their
 * stems to one mono signal, reads the expert notes from their MIDI file and counts how many found
 * times match expected ones. The usual path takes a folder from find_real_songs to mix_stems and
 * expert_notes. The times compared by agreement must be in ascending order, which distinct_times
 * provides.
 */
#include "tests/autochart_songs.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "library/analysis/ogg_decode.hpp"
#include "library/midi.hpp"
#include "library/song_folder.hpp"

namespace lajur::test {

namespace fs = std::filesystem;

std::vector<RealSong> find_real_songs(const std::string& root) {
  std::vector<RealSong> songs;
  std::error_code ec;
  // A missing root gives an empty list, not an error.
  if (!fs::is_directory(root, ec)) return songs;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    // The root's own entries have depth 0, so a song is found up to three folders down and nothing
    // below that is searched.
    if (it.depth() > 1) it.disable_recursion_pending();
    if (it->is_directory(ec) && fs::exists(it->path() / "notes.mid", ec))
      songs.push_back({it->path().filename().string(), it->path().string()});
  }
  // Directory order is unspecified; sorting by name steadies it.
  std::sort(songs.begin(), songs.end(), [](const RealSong& a, const RealSong& b) { return a.name < b.name; });
  return songs;
}

analysis::MonoSignal mix_stems(const std::string& dir, std::string* error) {
  analysis::Downmix mix;
  int stems = 0;
  for (std::string_view stem : library::kStemNames) {
    fs::path path = fs::path(dir) / (std::string(stem) + ".ogg");
    std::error_code ec;
    if (!fs::exists(path, ec)) continue;
    if (analysis::add_ogg_stem(path.string(), mix, error)) ++stems;
  }
  if (stems == 0) {
    // A decoder's own message is kept, being more exact than this one.
    if (error && error->empty()) *error = dir + ": no stem decodes";
    return {};
  }
  return mix.take();
}

std::vector<ExpertNote> expert_notes(const RealSong& song, std::string* error) {
  std::vector<ExpertNote> notes;
  std::string path = song.dir + "/notes.mid";
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Parsed<library::SongChart> chart = library::read_midi(bytes);
  if (!chart) {
    if (error) *error = path + ": " + chart.error();
    return notes;
  }
  for (const library::SourceNote& n : chart->notes[library::kExpert]) notes.push_back({n.seconds, n.fret, n.sustain});
  // Notes of a chord share a time and come in no set order.
  std::sort(notes.begin(), notes.end(), [](const ExpertNote& a, const ExpertNote& b) { return a.time < b.time; });
  return notes;
}

std::vector<double> distinct_times(const std::vector<double>& times) {
  std::vector<double> out = times;
  std::sort(out.begin(), out.end());
  // Times under a microsecond apart count as one, so a chord counts once.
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
      // Later expected times lie further off still, so this one can be dropped: with tolerance
      // 0.05, 1.04 against 2.5 matches nothing.
      ++i;
    } else {
      ++j;
    }
  }
  return a;
}

}  // namespace lajur::test
