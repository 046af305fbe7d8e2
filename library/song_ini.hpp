// song.ini: a song folder's title, artist and the rest, in a [song] section
// (any case), keys in any case. Only what the game shows or plays by is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ini/parsed.hpp"

namespace lajur::library {

// Bigger than any real song.ini (a few kilobytes, with saved scores).
inline constexpr size_t kMaxSongIniBytes = 1 << 20;

struct SongInfo {
  std::string name, artist, album, genre, year, charter;
  double delay_ms = 0;                     // added to every note's time
  std::optional<double> song_length_ms;    // when the author gave it
  std::optional<double> preview_start_ms;  // where the list's preview starts
  int diff_guitar = -1;                    // the author's difficulty, -1 unknown
};

Parsed<SongInfo> read_song_ini(std::string_view bytes);

}  // namespace lajur::library
