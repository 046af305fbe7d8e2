// A song folder on any bytes, as the scan reads one: the first byte says how
// long its song.ini is, the rest is its chart (a .chart when the first byte
// is even, a MIDI file when odd). The folder is read into an entry, each
// difficulty converted, and the entry written to the index and read back;
// the bytes are read as an index file too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/convert.hpp"
#include "library/index_file.hpp"
#include "library/song_folder.hpp"
#include "platform/ini/ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace lajur;
  using namespace lajur::library;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)read_index(bytes);
  if (size == 0) return 0;
  const size_t ini_length = std::min<size_t>(data[0], size - 1);
  const std::string ini = bytes.substr(1, ini_length), chart = bytes.substr(1 + ini_length);
  const std::string chart_name = data[0] % 2 == 0 ? "notes.chart" : "notes.mid";
  FolderFiles folder;
  folder.folder = "fuzz";
  // Stems are found by name alone here: the song's is there, empty.
  folder.files = {{"song.ini", ini.size(), 1}, {chart_name, chart.size(), 2}, {"song.ogg", 0, 3}};
  folder.read = [&](const std::string& name, size_t limit) -> Parsed<std::string> {
    const std::string& text = name == "song.ini" ? ini : chart;
    if (name == "song.ogg") return std::string();
    if (name != "song.ini" && name != chart_name) return Failure{name + " tidak ada"};
    if (text.size() > limit) return Failure{name + " terlalu besar"};
    return text;
  };
  const SongEntry entry = read_song(folder);
  if (!entry.readable() && entry.reason.empty()) std::abort();
  if (entry.readable()) {
    for (int d = 0; d < kDifficultyCount; ++d) {
      if (!entry.difficulties[d].present()) continue;
      const Parsed<ConvertedChart> converted = converted_chart(folder, entry, static_cast<Difficulty>(d));
      if (converted && converted->notes != entry.difficulties[d].notes) std::abort();
    }
  }
  // An entry the index cannot hold (a line break in a text) is left out of it and read anew each time.
  const SongInfo& i = entry.info;
  bool storable = true;
  for (const std::string* text : {&entry.folder, &entry.fingerprint, &entry.reason, &entry.chart_file,
                                  &entry.chart_hash, &i.name, &i.artist, &i.album, &i.genre, &i.year, &i.charter})
    storable = storable && ini::Document::storable_value(*text);
  const auto index = read_index(index_text({entry}));
  if (!index || index->size() != (storable ? 1u : 0u)) std::abort();
  if (storable) {
    const SongEntry& back = index->begin()->second;
    if (back.info.name != i.name || back.reason != entry.reason || back.problem != entry.problem ||
        back.difficulties[kExpert].notes != entry.difficulties[kExpert].notes)
      std::abort();
  }
  return 0;
}
