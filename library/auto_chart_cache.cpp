/*
 * Turns a chart into INI text and back, and names its file by a key hashed from the stems'
 * digests. The writer puts the version, the model's hash and the audio key beside the notes; the
 * reader compares all three before it looks at anything else. Reading is all or nothing: one bad
 * value refuses the whole chart, so a caller gets either a complete chart or nullopt.
 */
#include "library/auto_chart_cache.hpp"

#include <cmath>
#include <cstdlib>

#include "library/analysis/note_model.hpp"
#include "library/song_folder.hpp"

namespace lajur::library {

namespace {

constexpr const char* kHead = "otomatis";
// Far more than any song's densest level; a bound on what a broken file can ask for.
constexpr size_t kMaxCacheBytes = 16u << 20;

// Hashes every feature's mean, spread and weight and then the bias, so a change to any of these
// numbers makes the files written before it unreadable.
std::string model_text() {
  std::string text;
  for (const analysis::FeatureWeight& f : analysis::kNoteModel.features)
    text += ini::format_real(f.mean) + ' ' + ini::format_real(f.spread) + ' ' + ini::format_real(f.weight) + ' ';
  return hash_text(text + ini::format_real(analysis::kNoteModel.bias));
}

std::string level_key(int level) { return "level_" + std::to_string(level); }

// "time lane sustain" for each note, in the fewest digits that read back exactly.
std::string notes_text(const std::vector<analysis::NoteEvent>& notes) {
  std::string text;
  for (const analysis::NoteEvent& n : notes)
    text += (text.empty() ? "" : " ") + ini::format_real(n.time) + ' ' + std::to_string(n.lane) + ' ' +
            ini::format_real(n.sustain);
  return text;
}

// Gives the notes only if the text holds exactly `count` of them: "1.5 2 0.25" with a count of 1
// is one note in lane 2, with a count of 2 it runs out early, and with 0 it has text left over,
// both refused. Empty text with a count of 0 is a valid empty level.
std::optional<std::vector<analysis::NoteEvent>> read_notes(const std::string& text, size_t count) {
  std::vector<analysis::NoteEvent> notes;
  const char* p = text.c_str();
  auto next = [&p](double* out) {
    char* end = nullptr;
    *out = std::strtod(p, &end);
    // strtod skips the spaces before a number and leaves `end` at the start when it finds none; it
    // also accepts "inf" and "nan", which the second test refuses.
    if (end == p || !std::isfinite(*out)) return false;
    p = end;
    return true;
  };
  double time = 0, lane = 0, sustain = 0;
  while (notes.size() < count && next(&time) && next(&lane) && next(&sustain)) {
    // The lane is read as a real number, so a fraction such as 2.5 has to be refused here before
    // the cast would cut it to 2.
    if (time < 0 || sustain < 0 || lane < 0 || lane >= kFretCount || lane != std::floor(lane)) return std::nullopt;
    notes.push_back({time, static_cast<int>(lane), sustain});
  }
  if (notes.size() != count || !std::string_view(p).empty()) return std::nullopt;
  return notes;
}

std::optional<double> number(const ini::Document& doc, const std::string& key) {
  const std::string* v = doc.get(kHead, key);
  return v ? ini::parse_real(*v) : std::nullopt;
}

}  // namespace

std::string stem_digest(std::string_view bytes) { return hash_text(bytes) + ' ' + std::to_string(bytes.size()); }

std::string audio_key_of(const std::vector<std::string>& stem_digests) {
  std::string digests;
  // The line break ends each digest, so the hashed text keeps the stems apart; the same stems in
  // another order give another text.
  for (const std::string& d : stem_digests) digests += d + '\n';
  return hash_text(digests);
}

std::string audio_key(const std::vector<std::string_view>& stem_bytes) {
  std::vector<std::string> digests;
  for (std::string_view bytes : stem_bytes) digests.push_back(stem_digest(bytes));
  return audio_key_of(digests);
}

std::string auto_chart_file(const std::string& key) { return std::string(kAutoChartFolder) + '/' + key + ".ini"; }

std::string auto_chart_text(const std::string& key, const analysis::AutoChart& chart) {
  ini::Document doc;
  doc.set(kHead, "version", std::to_string(kAutoChartVersion));
  doc.set(kHead, "model", model_text());
  doc.set(kHead, "audio", key);
  doc.set(kHead, "beat", ini::format_real(chart.beat_seconds));
  doc.set(kHead, "tatum", ini::format_real(chart.tatum_seconds));
  for (int level = 0; level < analysis::kLevelCount; ++level) {
    // The count is kept apart from the notes so that the reader can tell a list cut off between
    // two notes from a whole one.
    doc.set(kHead, level_key(level) + "_count", std::to_string(chart.levels[level].size()));
    doc.set(kHead, level_key(level), notes_text(chart.levels[level]));
  }
  return doc.serialize();
}

std::optional<analysis::AutoChart> read_auto_chart(const std::string& key, std::string_view text) {
  const ini::Document doc = ini::Document::parse(text);
  const std::string *version = doc.get(kHead, "version"), *model = doc.get(kHead, "model"),
                    *audio = doc.get(kHead, "audio");
  // The key is checked inside the file too, so a cache file copied to another audio's name is not
  // taken for that audio's chart.
  if (!version || *version != std::to_string(kAutoChartVersion) || !model || *model != model_text() || !audio ||
      *audio != key)
    return std::nullopt;
  analysis::AutoChart chart;
  const std::optional<double> beat = number(doc, "beat"), tatum = number(doc, "tatum");
  if (!beat || !tatum) return std::nullopt;
  chart.beat_seconds = *beat;
  chart.tatum_seconds = *tatum;
  for (int level = 0; level < analysis::kLevelCount; ++level) {
    const std::optional<double> count = number(doc, level_key(level) + "_count");
    const std::string* notes = doc.get(kHead, level_key(level));
    // The range is checked while the count is still a real number: casting a negative or far too
    // large one to size_t would be undefined.
    if (!count || *count < 0 || *count > double(kMaxNotesPerDifficulty) || !notes) return std::nullopt;
    std::optional<std::vector<analysis::NoteEvent>> read = read_notes(*notes, static_cast<size_t>(*count));
    if (!read) return std::nullopt;
    chart.levels[level] = std::move(*read);
  }
  return chart;
}

std::optional<analysis::AutoChart> load_auto_chart(ini::FileStore& store, const std::string& key) {
  const ini::Stored stored = store.load(auto_chart_file(key), kMaxCacheBytes);
  // Any outcome but a full read counts as having no cached chart.
  if (stored.state != ini::Stored::State::Read) return std::nullopt;
  return read_auto_chart(key, stored.text);
}

bool store_auto_chart(ini::FileStore& store, const std::string& key, const analysis::AutoChart& chart) {
  return store.write_atomic(auto_chart_file(key), auto_chart_text(key, chart));
}

}  // namespace lajur::library
