// The charts the game made from a song's sound, kept in the data folder so
// that each audio is analysed once: one file per audio, named by a hash of
// its content (a song renamed or moved keeps its charts; a file replaced by
// another is analysed anew). A cache file that cannot be read, or that an
// older analysis wrote, is as good as none: the song is analysed again and
// the file replaced, atomically.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/analysis/charting.hpp"
#include "platform/ini/ini.hpp"

namespace lajur::library {

// Bumped whenever the analysis would chart the same sound otherwise (its
// note model's numbers are checked apart, so a refit needs no bump).
inline constexpr int kAutoChartVersion = 1;
inline constexpr const char* kAutoChartFolder = "otomatis";

// The key of a song's audio: its stems' bytes, in the order they are mixed;
// or the digests of each stem's bytes, so that a stem can go once it is read.
std::string audio_key(const std::vector<std::string_view>& stem_bytes);
std::string stem_digest(std::string_view bytes);
std::string audio_key_of(const std::vector<std::string>& stem_digests);
std::string auto_chart_file(const std::string& key);

std::string auto_chart_text(const std::string& key, const analysis::AutoChart& chart);
// nullopt when the text is not a whole cache file of this analysis for `key`.
std::optional<analysis::AutoChart> read_auto_chart(const std::string& key, std::string_view text);

std::optional<analysis::AutoChart> load_auto_chart(ini::FileStore& store, const std::string& key);
bool store_auto_chart(ini::FileStore& store, const std::string& key, const analysis::AutoChart& chart);

}  // namespace lajur::library
