/*
 * Turns the raw bytes of a song.ini into a SongInfo, or into a Failure that says why not. The size
 * and NUL checks run on the raw bytes, then the text becomes UTF-8, its [song] section becomes a
 * map of lower-cased keys, and the fields are picked from that map. Once the section is found
 * nothing fails: a missing or unusable value leaves its field at the default.
 */
#include "library/song_ini.hpp"

#include <cmath>
#include <map>

#include "library/chart_notes.hpp"
#include "library/text.hpp"
#include "platform/ini/ini.hpp"

namespace lajur::library {

namespace {

// Far beyond any song; a value past it is a typing error, not a time.
constexpr double kLongestMs = kLongestSongSeconds * 1000;

// Missing, empty, unreadable and out-of-range values all come back as nullopt. The isfinite test
// is needed because NaN compares false with the limit and would pass it.
std::optional<double> number(const std::map<std::string, std::string>& keys, const char* key) {
  const auto it = keys.find(key);
  if (it == keys.end() || it->second.empty()) return std::nullopt;
  const std::optional<double> v = ini::parse_real(it->second);
  if (!v || !std::isfinite(*v) || std::fabs(*v) > kLongestMs) return std::nullopt;
  return v;
}

std::string text(const std::map<std::string, std::string>& keys, const char* key) {
  const auto it = keys.find(key);
  return it == keys.end() ? std::string() : it->second;
}

// The [song] section's keys, lower-cased; false when the file has no such section.
bool song_section(std::string_view text, std::map<std::string, std::string>* keys) {
  bool found = false, inside = false;
  while (!text.empty()) {
    // Splitting at either character handles LF, CR and CRLF alike; the empty line between CR and
    // LF is skipped below.
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inside = close != std::string_view::npos && lower(trim(line.substr(1, close - 1))) == "song";
      found = found || inside;
      continue;
    }
    const size_t eq = line.find('=');
    if (!inside || eq == std::string_view::npos) continue;
    const std::string key = lower(trim(line.substr(0, eq)));
    // A repeated key keeps its last value, and only the first '=' splits, so "name=a=b" gives
    // "a=b".
    if (!key.empty()) (*keys)[key] = std::string(trim(line.substr(eq + 1)));
  }
  return found;
}

}  // namespace

Parsed<SongInfo> read_song_ini(std::string_view bytes) {
  if (bytes.size() > kMaxSongIniBytes) return Failure{"song.ini terlalu besar"};
  if (looks_binary(bytes)) return Failure{"song.ini bukan teks"};
  std::map<std::string, std::string> keys;
  if (!song_section(to_utf8(bytes), &keys)) return Failure{"song.ini tidak punya bagian [song]"};
  SongInfo info;
  info.name = text(keys, "name");
  info.artist = text(keys, "artist");
  info.album = text(keys, "album");
  info.genre = text(keys, "genre");
  info.year = text(keys, "year");
  // A charter key that is present but empty still wins over frets.
  info.charter = keys.count("charter") ? text(keys, "charter") : text(keys, "frets");
  info.delay_ms = number(keys, "delay").value_or(0);
  if (const auto v = number(keys, "song_length"); v && *v > 0) info.song_length_ms = v;
  if (const auto v = number(keys, "preview_start_time"); v && *v >= 0) info.preview_start_ms = v;
  // The range is checked before the cast, which drops the fraction: 3.7 becomes 3.
  if (const auto d = number(keys, "diff_guitar"); d && *d >= -1 && *d <= 100) info.diff_guitar = static_cast<int>(*d);
  return info;
}

}  // namespace lajur::library
