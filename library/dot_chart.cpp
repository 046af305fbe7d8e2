/*
 * Reads the text chart line by line into notes timed in seconds. take() follows the section
 * headings and hands each "key = value" line to the handler of its section, which checks it and
 * stores tempos and notes in ticks. Only after the last line does chart() turn ticks into seconds,
 * so the sections may come in any order. The first error stops the reading, and its line number
 * goes into the message.
 */
#include "library/dot_chart.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/tempo_map.hpp"
#include "library/text.hpp"

namespace lajur::library {

namespace {

// Ticks per quarter note until a Resolution line gives another.
constexpr double kDefaultResolution = 192;
// Ticks beyond this are no song's: a week at any sane resolution.
constexpr std::int64_t kLastTick = std::int64_t(1) << 40;

// The views point into the reader's text, so an Event must not outlive it.
struct Event {
  std::int64_t tick = 0;
  std::string_view type;
  std::string_view args;
};

// "tick = TYPE args"; false when the line is not of that shape.
bool event(std::string_view key, std::string_view value, Event* e) {
  // The whole key has to be a number: "96" passes, "96x" does not. from_chars takes a minus sign,
  // hence the check for negative ticks.
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), e->tick);
  if (ec != std::errc() || end != key.data() + key.size() || e->tick < 0 || e->tick > kLastTick) return false;
  const size_t space = value.find_first_of(" \t");
  e->type = value.substr(0, space);
  e->args = space == std::string_view::npos ? std::string_view() : trim(value.substr(space));
  return !e->type.empty();
}

// The first integers of an event's arguments; anything after them is left alone.
template <size_t N>
bool integers(std::string_view args, std::array<std::int64_t, N>* out) {
  // For two integers, "3 96 x" gives 3 and 96, while "3" alone is refused.
  const char* p = args.data();
  const char* end = p + args.size();
  for (std::int64_t& v : *out) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) return false;
    p = r.ptr;
  }
  return true;
}

struct RawNote {
  std::int64_t tick, length;
  int fret;
};

class ChartReader {
 public:
  // The reader owns the text because section_ is a view into it.
  explicit ChartReader(std::string text) : text_(std::move(text)) {}

  Parsed<SongChart> read() {
    std::string_view rest = text_;
    for (int line = 1; !rest.empty() && error_.empty(); ++line) {
      const size_t end = rest.find('\n');
      take(line, trim(rest.substr(0, end)));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (!error_.empty()) return Failure{"notes.chart " + error_};
    if (!known_section_) return Failure{"notes.chart: tidak ada bagian [Song], [SyncTrack] atau not"};
    SongChart c = chart();
    if (!keep_within_a_song(&c)) return Failure{"notes.chart: ada not sesudah menit ke-30"};
    return c;
  }

 private:
  void take(int line, std::string_view s) {
    if (s.empty() || s == "{" || s == "}") return;
    if (s.front() == '[') {
      const size_t close = s.find(']');
      // A heading without its bracket leaves the section empty, so the lines below it are skipped
      // until the next heading.
      section_ = close == std::string_view::npos ? std::string_view() : trim(s.substr(1, close - 1));
      difficulty_ = -1;
      for (int d = 0; d < kDifficultyCount; ++d)
        if (section_ == kDifficulties[d].chart_section) difficulty_ = d;
      known_section_ = known_section_ || difficulty_ >= 0 || section_ == "Song" || section_ == "SyncTrack";
      return;
    }
    const size_t eq = s.find('=');
    // Lines without "=" are passed over, not treated as errors.
    if (eq == std::string_view::npos) return;
    const std::string_view key = trim(s.substr(0, eq)), value = trim(s.substr(eq + 1));
    if (section_ == "Song") song_key(line, key, value);
    else if (section_ == "SyncTrack") sync_event(line, key, value);
    else if (difficulty_ >= 0) note_event(line, key, value);
  }

  void fail(int line, const std::string& what) { error_ = "baris " + std::to_string(line) + ": " + what; }

  void song_key(int line, std::string_view key, std::string_view value) {
    // strtod needs a terminated string, which a view does not promise.
    const std::string v(value);
    char* end = nullptr;
    const double number = std::strtod(v.c_str(), &end);
    const bool is_number = end != v.c_str() && std::isfinite(number);
    if (key == "Resolution") {
      // The value is stored even after fail(), but read() returns the error before chart() could
      // use it.
      if (!is_number || number < 1 || number > 1e6) fail(line, "Resolution tidak sah: " + v);
      resolution_ = number;
    } else if (key == "Offset") {
      if (!is_number || std::fabs(number) > 3600) fail(line, "Offset tidak sah: " + v);
      offset_ = number;
    }
  }

  void sync_event(int line, std::string_view key, std::string_view value) {
    Event e;
    if (!event(key, value, &e))
      return fail(line, "peristiwa tidak sah: " + std::string(key) + " = " + std::string(value));
    if (e.type != "B") return;  // time signatures and anchors do not move notes
    std::array<std::int64_t, 1> bpm_thousandths{};
    if (!integers(e.args, &bpm_thousandths) || bpm_thousandths[0] <= 0 || bpm_thousandths[0] > 1000000000)
      return fail(line, "tempo tidak sah: " + std::string(e.args));
    if (tempos_.size() >= kMaxTempoChanges) return fail(line, "terlalu banyak perubahan tempo");
    // Kept as microseconds per quarter note: 120000 thousandths, or 120 beats a minute, give
    // 500000.
    tempos_.push_back({e.tick, 60e9 / double(bpm_thousandths[0])});
  }

  void note_event(int line, std::string_view key, std::string_view value) {
    Event e;
    if (!event(key, value, &e))
      return fail(line, "peristiwa tidak sah: " + std::string(key) + " = " + std::string(value));
    // Events that are not notes count towards the end of the song too, by their start alone.
    last_tick_ = std::max(last_tick_, e.tick);
    if (e.type != "N") return;  // star power phrases and text events are not notes
    std::array<std::int64_t, 2> fret_length{};
    if (!integers(e.args, &fret_length)) return fail(line, "not tidak sah: " + std::string(e.args));
    const auto [fret, length] = fret_length;
    // Frets up to 255 are let through, so that the conversion can count the ones it does not know
    // instead of the whole file being refused. The bounds also keep tick + length far from
    // overflowing.
    if (fret < 0 || fret > 255 || length < 0 || length > kLastTick)
      return fail(line, "not tidak sah: " + std::string(e.args));
    auto& notes = notes_[difficulty_];
    // Modifiers and open notes count towards this limit as well.
    if (notes.size() >= kMaxNotesPerDifficulty) return fail(line, "terlalu banyak not");
    notes.push_back({e.tick, length, static_cast<int>(fret)});
    last_tick_ = std::max(last_tick_, e.tick + length);
  }

  SongChart chart() const {
    TempoMap tempo(resolution_);
    for (const auto& [tick, us] : tempos_) tempo.set(tick, us);
    // All tempos are set and the map finished before the first time is asked of it.
    tempo.finish();
    SongChart chart;
    for (int d = 0; d < kDifficultyCount; ++d) {
      std::vector<RawNote> raw = notes_[d];
      // The file's notes may be out of order, but readers of SongChart expect order of time. A
      // stable sort keeps notes of one tick as the file has them.
      std::stable_sort(raw.begin(), raw.end(), [](const RawNote& a, const RawNote& b) { return a.tick < b.tick; });
      for (const RawNote& n : raw) {
        // The sustain is the difference of two times, so a tempo change inside it is counted and
        // the offset is not. At 192 ticks and 120 beats a minute, tick 384 with length 192 starts
        // at 1 s plus the offset and lasts 0.5 s.
        const double start = tempo.seconds(n.tick);
        chart.notes[d].push_back({start + offset_, tempo.seconds(n.tick + n.length) - start, n.fret});
      }
    }
    chart.last_seconds = tempo.seconds(last_tick_) + offset_;
    return chart;
  }

  std::string text_;
  std::string error_;
  std::string_view section_;
  int difficulty_ = -1;
  bool known_section_ = false;
  double resolution_ = kDefaultResolution, offset_ = 0;
  std::vector<std::pair<std::int64_t, double>> tempos_;
  std::array<std::vector<RawNote>, kDifficultyCount> notes_;
  std::int64_t last_tick_ = 0;
};

}  // namespace

Parsed<SongChart> read_dot_chart(std::string_view bytes) {
  // Checked first, so that an oversized file is neither scanned nor copied.
  if (bytes.size() > kMaxChartBytes) return Failure{"notes.chart terlalu besar"};
  if (looks_binary(bytes)) return Failure{"notes.chart bukan teks"};
  return ChartReader(to_utf8(bytes)).read();
}

}  // namespace lajur::library
