// One song folder read into an entry of the library: its song.ini, its chart
// (notes.mid, else notes.chart) converted for every difficulty, and the audio
// stems it holds by name; or, when it cannot be played, the reason, in words
// the player reads. The folder is a list of files and a way to read one, so
// that a folder on disk and one imported into the browser read alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/chart_notes.hpp"
#include "library/convert.hpp"
#include "library/song_ini.hpp"
#include "platform/ini/parsed.hpp"

namespace lajur::library {

struct FileInfo {
  std::string name;  // as the folder spells it
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // any clock, as long as a change changes it
};

struct FolderFiles {
  std::string folder;  // where it was found: a path on disk, or a name in the browser's store
  std::vector<FileInfo> files;
  // The bytes of one file of the folder, or why they cannot be had.
  std::function<Parsed<std::string>(const std::string& name, size_t limit)> read;
};

// The stems a song may have, each as .ogg, .opus or .mp3.
inline constexpr std::array<std::string_view, 12> kStemNames = {
    "song", "guitar", "rhythm", "bass", "drums", "drums_1", "drums_2", "drums_3", "drums_4", "keys", "vocals", "crowd"};
inline constexpr std::array<std::string_view, 3> kAudioExtensions = {".ogg", ".opus", ".mp3"};

struct StemFile {
  std::string stem;  // one of kStemNames
  std::string file;  // the file's name in the folder
};

enum class ChartFormat : int { kNone, kMidi, kDotChart };

enum class Problem : int {
  kNone,
  kBrokenSongIni,
  kBadChart,
  kNoChart,
  kNoAudio,
  kAudioDoesNotDecode,
};

struct DifficultySummary {
  int read = 0;  // notes the reader found
  int notes = 0, long_notes = 0, trails = 0;
  std::array<int, kLeftOutCount> left_out{};
  double perfect_score = 0;
  bool present() const { return notes > 0; }
};

struct SongEntry {
  std::string folder;
  std::string fingerprint;  // of the folder's file list: names, sizes, times
  Problem problem = Problem::kNone;
  std::string reason;  // for the player, when there is a problem
  SongInfo info;       // the name falls back to the folder's own
  ChartFormat format = ChartFormat::kNone;
  std::string chart_file;
  std::string chart_hash;  // of the chart's bytes: the same song found twice has the same
  std::array<DifficultySummary, kDifficultyCount> difficulties;
  std::vector<StemFile> stems;  // in kStemNames order
  bool audio_checked = false;   // read with the decoders at hand: stems decoded, not only found by name

  bool readable() const { return problem == Problem::kNone; }
};

// Whether a stem decodes: nullopt when it does, else why not. The sound
// service's decoders answer it; without one, stems are only found by name.
using AudioCheck = std::function<std::optional<std::string>(const FolderFiles& folder, const StemFile& stem)>;

// True when a folder holding these files is a song folder (a song.ini, a
// chart or a stem), readable or not.
bool is_song_folder(const std::vector<FileInfo>& files);
std::string fingerprint(const std::vector<FileInfo>& files);
SongEntry read_song(const FolderFiles& folder, const AudioCheck& audio_check = {});

// The chart of a readable entry, read again and converted, ready for the chart loader.
Parsed<ConvertedChart> converted_chart(const FolderFiles& folder, const SongEntry& entry, Difficulty difficulty);

// The name of one reason, for the list of songs that cannot be read.
std::string_view problem_text(Problem problem);

std::string hash_text(std::string_view bytes);

}  // namespace lajur::library
