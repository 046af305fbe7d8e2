/*
 * Saves the scanned songs as INI text and reads them back. index_text() writes a head section with
 * the version and the conversion's rules, then one numbered section per song; read_index() accepts
 * the text only if both match, and returns the entries by folder. write_entry() and read_entry()
 * must agree on keys and value layouts, and share the table of text fields for that. A damaged
 * entry costs only itself, while a stale head discards the whole index.
 */
#include "library/index_file.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ini/ini.hpp"

namespace lajur::library {

namespace {

constexpr const char* kHead = "index";

// The conversion's own numbers: counts cached under other rules are stale.
std::string rules_text() {
  char text[96];
  // 17 significant digits tell any two doubles apart, so even the smallest change to a rule
  // changes this text.
  std::snprintf(text, sizeof text, "%d %d %d %.17g %d %.17g %d", kLaneGapFrames, kAfterTrailFrames, kFirstNoteFrame,
                kLongNoteSeconds, kMinTrailSegments, kEndMarkerLeadSeconds, kMinEndMarkerLeadFrames);
  return text;
}

std::string number(double v) { return ini::format_real(v); }

// read_summary() takes the numbers back by position: the five counts and score first, then the
// reasons in the order of LeftOut.
std::string summary_text(const DifficultySummary& d) {
  std::string s = std::to_string(d.read) + ' ' + std::to_string(d.notes) + ' ' + std::to_string(d.long_notes) + ' ' +
                  std::to_string(d.trails) + ' ' + number(d.perfect_score);
  for (int n : d.left_out) s += ' ' + std::to_string(n);
  return s;
}

bool read_summary(const std::string& text, DifficultySummary* d) {
  const char* p = text.c_str();
  char* end = nullptr;
  auto next = [&](double* out) {
    *out = std::strtod(p, &end);
    if (end == p || !std::isfinite(*out)) return false;
    p = end;
    return true;
  };
  // All numbers are read before *d is touched, so a text that is too short leaves it unchanged.
  // Adding a reason to LeftOut makes older summaries too short.
  double v[5 + kLeftOutCount];
  for (double& x : v)
    if (!next(&x)) return false;
  d->read = static_cast<int>(v[0]);
  d->notes = static_cast<int>(v[1]);
  d->long_notes = static_cast<int>(v[2]);
  d->trails = static_cast<int>(v[3]);
  d->perfect_score = v[4];
  for (int k = 0; k < kLeftOutCount; ++k) d->left_out[k] = static_cast<int>(v[5 + k]);
  return true;
}

// Two stems look like "drums:drums.ogg/song:song.ogg".
std::string stems_text(const std::vector<StemFile>& stems) {
  std::string s;
  for (const StemFile& st : stems) s += (s.empty() ? "" : "/") + st.stem + ':' + st.file;
  return s;
}

// Stem file names come from the folder's listing and cannot hold '/'.
std::vector<StemFile> read_stems(const std::string& text) {
  std::vector<StemFile> stems;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    // Split at the first colon, so a file name may hold one but a stem's name may not. A part
    // without a colon is skipped.
    const size_t colon = part.find(':');
    if (colon != std::string::npos) stems.push_back({part.substr(0, colon), part.substr(colon + 1)});
    // After the last part this lies past the end of the text, which ends the loop.
    at = end + 1;
  }
  return stems;
}

// Exactly one of the two member pointers is set, telling whether the field lives in the entry or
// in its info.
struct Field {
  const char* key;
  std::string SongEntry::*text;
  std::string SongInfo::*info_text;
};

// Text fields kept as they are.
constexpr Field kTextFields[] = {
    {"folder", &SongEntry::folder, nullptr},
    {"fingerprint", &SongEntry::fingerprint, nullptr},
    {"reason", &SongEntry::reason, nullptr},
    {"chart_file", &SongEntry::chart_file, nullptr},
    {"chart_hash", &SongEntry::chart_hash, nullptr},
    {"name", nullptr, &SongInfo::name},
    {"artist", nullptr, &SongInfo::artist},
    {"album", nullptr, &SongInfo::album},
    {"genre", nullptr, &SongInfo::genre},
    {"year", nullptr, &SongInfo::year},
    {"charter", nullptr, &SongInfo::charter},
};

// Returns a reference, so the same table serves for writing and reading.
std::string& field(SongEntry& e, const Field& f) { return f.text ? e.*f.text : e.info.*f.info_text; }

// Takes the entry by value because field() needs one it may change. After the first refused value
// nothing more is written, so a false result can leave a section half filled.
bool write_entry(ini::Document& doc, const std::string& section, SongEntry e) {
  bool ok = true;
  for (const Field& f : kTextFields) ok = ok && doc.set(section, f.key, field(e, f));
  ok = ok && doc.set(section, "problem", std::to_string(static_cast<int>(e.problem)));
  ok = ok && doc.set(section, "format", std::to_string(static_cast<int>(e.format)));
  ok = ok && doc.set(section, "delay", number(e.info.delay_ms));
  // Optional values are left out when unset, and a missing key reads back as unset.
  if (e.info.song_length_ms) ok = ok && doc.set(section, "song_length", number(*e.info.song_length_ms));
  if (e.info.preview_start_ms) ok = ok && doc.set(section, "preview_start_time", number(*e.info.preview_start_ms));
  ok = ok && doc.set(section, "diff_guitar", std::to_string(e.info.diff_guitar));
  ok = ok && doc.set(section, "stems", stems_text(e.stems));
  ok = ok && doc.set(section, "audio_checked", e.audio_checked ? "1" : "0");
  for (int d = 0; d < kDifficultyCount; ++d)
    ok = ok && doc.set(section, "difficulty_" + std::to_string(d), summary_text(e.difficulties[d]));
  return ok;
}

// A missing key, text that is no number and a non-finite number all give nullopt.
std::optional<double> number_at(const ini::Document& doc, const std::string& section, const char* key) {
  const std::string* v = doc.get(section, key);
  const std::optional<double> x = v ? ini::parse_real(*v) : std::nullopt;
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

// Text fields, stems, the audio flag, every difficulty and the four numbers checked below are
// required; only song length and preview start may be missing.
std::optional<SongEntry> read_entry(const ini::Document& doc, const std::string& section) {
  SongEntry e;
  for (const Field& f : kTextFields) {
    const std::string* v = doc.get(section, f.key);
    if (!v) return std::nullopt;
    field(e, f) = *v;
  }
  const auto problem = number_at(doc, section, "problem"), format = number_at(doc, section, "format");
  const auto delay = number_at(doc, section, "delay"), diff = number_at(doc, section, "diff_guitar");
  const std::string* stems = doc.get(section, "stems");
  const std::string* checked = doc.get(section, "audio_checked");
  if (!problem || !format || !delay || !diff || !stems || !checked) return std::nullopt;
  // Checked before the casts, so that only values in range become enumerators. A new Problem after
  // kAudioDoesNotDecode, or a fourth format, needs these bounds moved, or its entries will be
  // dropped on reading.
  if (*problem < 0 || *problem > static_cast<int>(Problem::kAudioDoesNotDecode) || *format < 0 || *format > 2)
    return std::nullopt;
  e.problem = static_cast<Problem>(static_cast<int>(*problem));
  e.format = static_cast<ChartFormat>(static_cast<int>(*format));
  e.info.delay_ms = *delay;
  e.info.diff_guitar = static_cast<int>(*diff);
  e.info.song_length_ms = number_at(doc, section, "song_length");
  e.info.preview_start_ms = number_at(doc, section, "preview_start_time");
  e.stems = read_stems(*stems);
  e.audio_checked = *checked == "1";
  for (int d = 0; d < kDifficultyCount; ++d) {
    const std::string* s = doc.get(section, "difficulty_" + std::to_string(d));
    if (!s || !read_summary(*s, &e.difficulties[d])) return std::nullopt;
  }
  return e;
}

}  // namespace

std::string index_text(const std::vector<SongEntry>& entries) {
  ini::Document doc;
  doc.set(kHead, "version", std::to_string(kIndexVersion));
  doc.set(kHead, "rules", rules_text());
  int n = 0;
  for (const SongEntry& e : entries) {
    // An entry that an INI file cannot hold (a line break in a name) is read anew each time.
    ini::Document one;
    // Tried on a scratch document first, so a refused entry leaves no partial section and uses up
    // no number. The numbering must have no gaps, as read_index() stops at the first one missing.
    if (!write_entry(one, "song", e)) continue;
    write_entry(doc, "song_" + std::to_string(n++), e);
  }
  doc.set(kHead, "songs", std::to_string(n));
  return doc.serialize();
}

std::optional<std::map<std::string, SongEntry>> read_index(const std::string& text) {
  const ini::Document doc = ini::Document::parse(text);
  const std::string* version = doc.get(kHead, "version");
  const std::string* rules = doc.get(kHead, "rules");
  // nullopt means that nothing in the index can be used, unlike an empty map, which is a valid
  // index without readable songs.
  if (!version || *version != std::to_string(kIndexVersion) || !rules || *rules != rules_text()) return std::nullopt;
  std::map<std::string, SongEntry> entries;
  for (int n = 0; doc.has_section("song_" + std::to_string(n)); ++n) {
    std::optional<SongEntry> e = read_entry(doc, "song_" + std::to_string(n));
    // An unreadable entry is skipped and the loop goes on; if two entries name the same folder,
    // the later replaces the earlier.
    if (e) entries[e->folder] = std::move(*e);
  }
  return entries;
}

}  // namespace lajur::library
