// The index file: a scan's entries kept between runs, one INI section each,
// so that an unchanged folder is not read again.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/song_folder.hpp"

namespace lajur::library {

// Bumped whenever what an entry holds, or how a chart converts, changes.
inline constexpr int kIndexVersion = 1;

std::string index_text(const std::vector<SongEntry>& entries);
// The entries by folder; nullopt when the text is not an index of this version.
std::optional<std::map<std::string, SongEntry>> read_index(const std::string& text);

}  // namespace lajur::library
