/*
 * Builds a SongEntry from a folder's file list and its read function, and later converts one
 * difficulty for play. read_song runs read_info, read_chart_of and read_audio in that order, each
 * filling the same entry, and stops at the first that records a problem. The chart step needs the
 * delay and length from song.ini, so the order matters. The entry keeps only counts per
 * difficulty; converted_chart reads the chart file again to get the objects.
 */
#include "library/song_folder.hpp"

#include <cstdio>

#include "library/dot_chart.hpp"
#include "library/midi.hpp"
#include "library/text.hpp"
#include "play/chart_placement.hpp"

namespace lajur::library {

namespace {

constexpr std::string_view kSongIni = "song.ini", kMidiChart = "notes.mid", kTextChart = "notes.chart";

// A file of the folder by its name in any case.
const FileInfo* find(const std::vector<FileInfo>& files, std::string_view name) {
  // `name` must be in lower case, as only the file's name is folded. The result points into
  // `files`; if two names differ only in case, the earlier one is taken.
  for (const FileInfo& f : files)
    if (lower(f.name) == name) return &f;
  return nullptr;
}

std::optional<StemFile> stem_of(const std::string& file) {
  const std::string name = lower(file);
  for (std::string_view ext : kAudioExtensions) {
    // The size test rejects a file named just ".ogg" and keeps the subtraction from wrapping
    // around. "Drums_1.OGG" passes and gives the base "drums_1", while the entry keeps the file's
    // own spelling.
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) continue;
    const std::string base = name.substr(0, name.size() - ext.size());
    for (std::string_view stem : kStemNames)
      if (base == stem) return StemFile{std::string(stem), file};
  }
  return std::nullopt;
}

std::vector<StemFile> stems_of(const std::vector<FileInfo>& files) {
  std::vector<StemFile> found;
  // Going by stem name on the outside gives kStemNames order whatever the order of the files.
  // Within a stem the file list decides: sorted by name, song.mp3 comes before song.ogg.
  for (std::string_view stem : kStemNames)
    for (const FileInfo& f : files)
      if (auto s = stem_of(f.name); s && s->stem == stem) {
        found.push_back(*s);
        break;  // one file per stem: the first extension found
      }
  return found;
}

// "/music/Band - Song/" gives "Band - Song". Trailing slashes go first, or the part after the last
// slash would be empty.
std::string last_part(const std::string& folder) {
  std::string_view f = folder;
  while (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.remove_suffix(1);
  const size_t slash = f.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? f : f.substr(slash + 1));
}

void fail(SongEntry* entry, Problem problem, std::string reason) {
  entry->problem = problem;
  entry->reason = std::move(reason);
}

// Shared by the scan and converted_chart, so the counts shown and the chart played come from the
// same settings. Without a song length, music_end_seconds keeps its default.
ConvertOptions options_of(const SongInfo& info) {
  ConvertOptions o;
  o.delay_seconds = info.delay_ms / 1000;
  if (info.song_length_ms) o.music_end_seconds = *info.song_length_ms / 1000;
  return o;
}

DifficultySummary summary_of(const ConvertedChart& c) {
  DifficultySummary s;
  s.read = c.read;
  s.notes = c.notes;
  s.long_notes = c.long_notes;
  s.trails = c.trails;
  s.left_out = c.left_out;
  s.perfect_score = c.perfect_score;
  return s;
}

Parsed<SongChart> read_chart(ChartFormat format, std::string_view bytes) {
  return format == ChartFormat::kMidi ? read_midi(bytes) : read_dot_chart(bytes);
}

void read_info(const FolderFiles& folder, SongEntry* entry) {
  // Set before anything can fail, so a song with no song.ini or a broken one still has a name to
  // be listed under.
  entry->info.name = last_part(folder.folder);
  const FileInfo* ini = find(folder.files, kSongIni);
  if (!ini) return;
  const Parsed<std::string> bytes = folder.read(ini->name, kMaxSongIniBytes);
  if (!bytes) return fail(entry, Problem::kBrokenSongIni, bytes.error());
  Parsed<SongInfo> info = read_song_ini(*bytes);
  if (!info) return fail(entry, Problem::kBrokenSongIni, info.error());
  entry->info = std::move(*info);
  // The assignment above replaced the fallback name too, so it is put back when song.ini gives
  // none.
  if (entry->info.name.empty()) entry->info.name = last_part(folder.folder);
}

void read_chart_of(const FolderFiles& folder, SongEntry* entry) {
  const FileInfo* chart = find(folder.files, kMidiChart);
  // Set along with the file chosen, as the format picks the reader here and again in
  // converted_chart.
  entry->format = ChartFormat::kMidi;
  if (!chart) {
    chart = find(folder.files, kTextChart);
    entry->format = ChartFormat::kDotChart;
  }
  if (!chart) {
    entry->format = ChartFormat::kNone;
    return fail(entry, Problem::kNoChart, "tidak ada chart (notes.mid atau notes.chart)");
  }
  entry->chart_file = chart->name;
  const Parsed<std::string> bytes = folder.read(chart->name, kMaxChartBytes);
  if (!bytes) return fail(entry, Problem::kBadChart, bytes.error());
  // Taken from the raw bytes before parsing, so it does not depend on how the chart is read or
  // converted.
  entry->chart_hash = hash_text(*bytes);
  const Parsed<SongChart> read = read_chart(entry->format, *bytes);
  if (!read) return fail(entry, Problem::kBadChart, read.error());
  bool any = false;
  for (int d = 0; d < kDifficultyCount; ++d) {
    entry->difficulties[d] = summary_of(convert_counts(read->notes[d], options_of(entry->info)));
    any = any || entry->difficulties[d].present();
  }
  // One playable difficulty is enough; the others stay in the entry with no notes.
  if (!any) fail(entry, Problem::kBadChart, entry->chart_file + ": tidak ada not yang bisa dimainkan");
}

void read_audio(const FolderFiles& folder, const AudioCheck& check, SongEntry* entry) {
  entry->stems = stems_of(folder.files);
  if (entry->stems.empty())
    return fail(entry, Problem::kNoAudio, "tidak ada audio (song, guitar, ... .ogg, .opus, .mp3)");
  // Without decoders the stems found by name are kept as they are.
  if (!check) return;
  std::vector<StemFile> playable;
  std::string first_reason;
  for (const StemFile& s : entry->stems) {
    const std::optional<std::string> why = check(folder, s);
    if (!why) playable.push_back(s);
    else if (first_reason.empty()) first_reason = s.file + ": " + *why;
  }
  // Stems that fail are dropped and the song stays readable while one is left. Only when none is
  // left does the first failure become the reason.
  entry->stems = std::move(playable);
  if (entry->stems.empty()) fail(entry, Problem::kAudioDoesNotDecode, "audio tidak bisa diputar: " + first_reason);
}

}  // namespace

bool is_song_folder(const std::vector<FileInfo>& files) {
  if (find(files, kSongIni) || find(files, kMidiChart) || find(files, kTextChart)) return true;
  for (const FileInfo& f : files)
    if (stem_of(f.name)) return true;
  return false;
}

std::string hash_text(std::string_view bytes) {
  // FNV-1a, 64 bits: enough to tell songs apart, and the same on every build.
  std::uint64_t h = 14695981039346656037ull;
  for (char c : bytes) {
    // The cast matters where char is signed: a byte such as E9 would otherwise widen with ones and
    // flip the upper bits of the hash.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // Sixteen hex digits, padded with zeros, and the closing null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string fingerprint(const std::vector<FileInfo>& files) {
  std::string list;
  for (const FileInfo& f : files)
    list += f.name + '\n' + std::to_string(f.size) + '\n' + std::to_string(f.modified) + '\n';
  return hash_text(list);
}

SongEntry read_song(const FolderFiles& folder, const AudioCheck& audio_check) {
  SongEntry entry;
  entry.folder = folder.folder;
  // Fingerprint and audio_checked are set before any step can fail, so an unreadable entry can be
  // matched against its folder as well.
  entry.fingerprint = fingerprint(folder.files);
  entry.audio_checked = static_cast<bool>(audio_check);
  read_info(folder, &entry);
  if (entry.readable()) read_chart_of(folder, &entry);
  if (entry.readable()) read_audio(folder, audio_check, &entry);
  return entry;
}

Parsed<ConvertedChart> converted_chart(const FolderFiles& folder, const SongEntry& entry, Difficulty difficulty) {
  // An unreadable entry may have no chart file or format, so its own reason is returned before
  // anything is read.
  if (!entry.readable()) return Failure{entry.reason};
  const Parsed<std::string> bytes = folder.read(entry.chart_file, kMaxChartBytes);
  if (!bytes) return Failure{bytes.error()};
  // The file may have changed since the scan, so reading and parsing can fail here even for a
  // readable entry.
  const Parsed<SongChart> read = read_chart(entry.format, *bytes);
  if (!read) return Failure{read.error()};
  ConvertedChart chart = convert(read->notes[difficulty], options_of(entry.info));
  // The chart loader takes no more; past it, the song would play empty.
  if (chart.objects.size() > play::kMaxChartEntries)
    return Failure{"chart terlalu padat: " + std::to_string(chart.objects.size()) + " objek, paling banyak " +
                   std::to_string(play::kMaxChartEntries)};
  return chart;
}

std::string_view problem_text(Problem problem) {
  // With no default case, compilers can warn when a new Problem has no text; a value outside the
  // enum falls through to the empty text below.
  switch (problem) {
    case Problem::kNone: return "";
    case Problem::kBrokenSongIni: return "song.ini rusak";
    case Problem::kBadChart: return "chart rusak";
    case Problem::kNoChart: return "tidak ada chart";
    case Problem::kNoAudio: return "tidak ada audio";
    case Problem::kAudioDoesNotDecode: return "audio tidak bisa diputar";
  }
  return "";
}

}  // namespace lajur::library
