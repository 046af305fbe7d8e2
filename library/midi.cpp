/*
 * Turns the bytes of a MIDI file into a SongChart with its notes in seconds. read_midi checks the
 * header, then hands each MTrk chunk to a TrackReader, which gathers guitar notes in ticks and
 * puts tempo events into a TempoMap shared by the tracks. Ticks become seconds only once the
 * tracks are read and the map is finished, since a later track may still change the tempo. One
 * Error is shared by the readers: its first failure stops the loops and becomes the message
 * returned.
 */
#include "library/midi.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "library/tempo_map.hpp"
#include "library/text.hpp"

namespace lajur::library {

namespace {

constexpr std::string_view kGuitarTrack = "part guitar";
constexpr std::uint8_t kMetaTrackName = 0x03, kMetaEndOfTrack = 0x2F, kMetaTempo = 0x51;

// The first thing found wrong with the file; later reads see it and stop.
struct Error {
  std::string message;
  bool set() const { return !message.empty(); }
  void fail(std::string m) {
    // Reading may go on for a few steps after a failure and fail again; those messages must not
    // hide the cause.
    if (!set()) message = std::move(m);
  }
};

// Bytes read with bounds: a read past the end fails, saying where.
class Bytes {
 public:
  // `base` is where `data` starts in the whole file, so positions in messages count from the
  // file's start even inside a chunk.
  Bytes(std::string_view data, size_t base, Error* error) : data_(data), base_(base), error_(error) {}
  bool done() const { return pos_ >= data_.size() || error_->set(); }
  size_t left() const { return data_.size() - pos_; }
  size_t at() const { return base_ + pos_; }

  std::uint8_t u8() { return need(1) ? static_cast<std::uint8_t>(data_[pos_++]) : 0; }
  // High byte first: 01 E0 gives 480. `n` may be at most 4, the width of the result.
  std::uint32_t be(int n) {
    if (!need(static_cast<size_t>(n))) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<std::uint8_t>(data_[pos_++]);
    return v;
  }
  // A variable-length number: at most four bytes of seven bits.
  std::uint32_t vlq() {
    std::uint32_t v = 0;
    // 81 48 gives 1 << 7 | 72 = 200. A fourth byte with its top bit still set falls out of the
    // loop and fails.
    for (int i = 0; i < 4 && !error_->set(); ++i) {
      const std::uint8_t b = u8();
      v = v << 7 | (b & 0x7F);
      if (b < 0x80) return v;
    }
    error_->fail("bilangan panjang-variabel rusak di byte " + std::to_string(at()));
    return 0;
  }
  std::string_view take(size_t n) {
    if (!need(n)) return {};
    const std::string_view s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  // After a failure the reads give zero or an empty view, so callers can check the error once,
  // after several reads.
  bool need(size_t n) {
    if (error_->set()) return false;
    if (left() >= n) return true;
    error_->fail("berkas terpotong di byte " + std::to_string(base_ + data_.size()));
    pos_ = data_.size();
    return false;
  }
  std::string_view data_;
  size_t base_;
  Error* error_;
  size_t pos_ = 0;
};

// Start and end in ticks; seconds are not known until the tempo map is complete.
struct RawNote {
  std::int64_t on, off;
  int difficulty, fret;
};

struct Track {
  std::string name;
  std::vector<RawNote> notes;  // guitar note numbers only
  std::int64_t end_tick = 0;
};

// The difficulty and fret a note number stands for; false for other numbers.
bool guitar_note(int pitch, int* difficulty, int* fret) {
  for (int d = 0; d < kDifficultyCount; ++d) {
    // If a difficulty's first note number is 96, pitch 98 is its fret 2, while pitch 95 gives -1
    // and is left to the other difficulties.
    const int f = pitch - kDifficulties[d].midi_first_note;
    if (f >= 0 && f < kFretCount) {
      *difficulty = d, *fret = f;
      return true;
    }
  }
  return false;
}

// The default size must equal TrackReader's kKeys. Slots start at -1 because 0 is a valid start
// tick.
template <size_t N = 16 * 128>
std::array<std::int64_t, N> filled(std::int64_t v) {
  std::array<std::int64_t, N> a;
  a.fill(v);
  return a;
}

// Program change and channel pressure carry one data byte; reading two would swallow the start of
// the next event.
int data_bytes(std::uint8_t status) {
  const int kind = status >> 4;
  return kind == 0xC || kind == 0xD ? 1 : 2;
}

// Good for one read(), which moves the track out. The note count is shared with the file's other
// tracks, so its limit covers the file as a whole.
class TrackReader {
 public:
  // `tempo` is null when the file counts time in SMPTE frames and tempo events mean nothing.
  TrackReader(Bytes bytes, TempoMap* tempo, size_t* guitar_notes, Error* error)
      : in_(bytes), tempo_(tempo), guitar_notes_(guitar_notes), error_(error) {}

  Track read() {
    std::uint8_t running = 0;
    while (!in_.done()) {
      // Event times are distances from the event before, so they add up over ignored events too.
      tick_ += in_.vlq();
      std::uint8_t status = in_.u8();
      int first = -1;
      if (status < 0x80) {
        // A byte below 0x80 here is already data, and the last channel status applies again: after
        // 90 60 40, a delta and 62 40 make another note-on. With no earlier status, status becomes
        // 0, which no branch below takes, and the error ends the loop.
        if (running == 0) error_->fail("byte data tanpa status di byte " + std::to_string(in_.at() - 1));
        first = status, status = running;
      }
      if (status == 0xFF) {
        if (meta()) break;
      } else if (status == 0xF0 || status == 0xF7) {
        in_.take(in_.vlq());
      } else if (status >= 0xF0) {
        error_->fail("status tidak dikenal di byte " + std::to_string(in_.at() - 1));
      } else if (status >= 0x80) {
        // Meta and sysex events leave the running status alone: real files rely on it.
        running = status;
        channel(status, first >= 0 ? static_cast<std::uint8_t>(first) : in_.u8());
      }
    }
    // A note is stored only when it ends, so those still sounding are closed at the track's last
    // tick or they would be lost.
    for (int key = 0; key < kKeys; ++key)
      if (open_[key] >= 0) add(key & 0x7F, open_[key], tick_);
    track_.end_tick = tick_;
    return std::move(track_);
  }

 private:
  // True at the end of the track.
  bool meta() {
    const std::uint8_t type = in_.u8();
    const std::string_view data = in_.take(in_.vlq());
    if (type == kMetaTrackName && track_.name.empty()) track_.name = to_utf8(data);
    // Microseconds per quarter note, high byte first: 07 A1 20 is 500000, or 120 beats a minute.
    if (type == kMetaTempo && data.size() == 3 && tempo_) {
      if (tempo_->changes() >= kMaxTempoChanges) error_->fail("terlalu banyak perubahan tempo");
      const auto b = [&](size_t i) { return static_cast<std::uint8_t>(data[i]); };
      tempo_->set(tick_, double(b(0) << 16 | b(1) << 8 | b(2)));
    }
    return type == kMetaEndOfTrack;
  }

  void channel(std::uint8_t status, std::uint8_t first) {
    const std::uint8_t second = data_bytes(status) == 2 ? in_.u8() : 0;
    // Tests the top bit of both bytes at once. The return below matters: a `first` above 127 would
    // spill into the channel bits of `key`.
    if ((first | second) & 0x80) error_->fail("byte data di atas 127 di byte " + std::to_string(in_.at() - 1));
    if (error_->set()) return;
    const int kind = status >> 4;
    // Channel bits 2 and note 60 give 2 << 7 | 60 = 316, so the same note on two channels is
    // tracked apart.
    const int key = (status & 0x0F) << 7 | first;
    // A note-on with velocity 0 is a note-off.
    if (kind == 0x8 || (kind == 0x9 && second == 0)) {
      if (open_[key] >= 0) add(first, open_[key], tick_);
      open_[key] = -1;
    } else if (kind == 0x9) {
      // Struck again while sounding: the first ends where the second starts.
      if (open_[key] >= 0) add(first, open_[key], tick_);
      open_[key] = tick_;
    }
  }

  void add(int pitch, std::int64_t on, std::int64_t off) {
    int d = 0, f = 0;
    if (!guitar_note(pitch, &d, &f)) return;
    if (++*guitar_notes_ > kMaxNotesPerDifficulty * kDifficultyCount) error_->fail("terlalu banyak not");
    if (!error_->set()) track_.notes.push_back({on, off, d, f});
  }

  Bytes in_;
  TempoMap* tempo_;
  size_t* guitar_notes_;
  Error* error_;
  std::int64_t tick_ = 0;
  static constexpr int kKeys = 16 * 128;
  // By channel and note number: the tick a sounding note started, or -1.
  std::array<std::int64_t, kKeys> open_ = filled(-1);
  Track track_;
};

// Points into `tracks`, which must stay unchanged while the result is used. A track with the right
// name wins even when it has no notes.
const Track* guitar_track(const std::vector<Track>& tracks) {
  for (const Track& t : tracks)
    if (lower(trim(t.name)) == kGuitarTrack) return &t;
  for (const Track& t : tracks)
    if (!t.notes.empty()) return &t;
  return nullptr;
}

SongChart chart_of(const Track& guitar, const TempoMap& tempo, std::int64_t end_tick) {
  SongChart chart;
  std::vector<RawNote> notes = guitar.notes;
  // Notes were stored as they ended, so a long one can follow a short one that began later.
  std::stable_sort(notes.begin(), notes.end(), [](const RawNote& a, const RawNote& b) { return a.on < b.on; });
  for (const RawNote& n : notes) {
    const double start = tempo.seconds(n.on);
    // Both ends are converted, so a tempo change under a held note counts: with 480 ticks to the
    // quarter, 960 ticks that pass from 500000 to 1000000 halfway last 0.5 + 1 = 1.5 seconds.
    chart.notes[n.difficulty].push_back({start, tempo.seconds(n.off) - start, n.fret});
  }
  chart.last_seconds = tempo.seconds(end_tick);
  return chart;
}

struct Header {
  std::uint32_t format = 0, tracks = 0;
  double ticks_per_quarter = 0;
  bool smpte = false;
};

Header read_header(Bytes& file, Error& error) {
  Header h;
  // 14 is the smallest header: four letters, a four-byte length and six bytes of fields.
  if (file.left() < 14 || file.take(4) != "MThd") {
    error.fail("bukan berkas MIDI (tidak diawali MThd)");
    return h;
  }
  const std::uint32_t length = file.be(4);
  if (length < 6) error.fail("kepala MIDI terlalu pendek");
  if (length > file.left()) error.fail("panjang kepala MIDI melewati akhir berkas");
  if (error.set()) return h;
  // Taking the full stated length leaves `file` at the first chunk even when the header is longer
  // than the six bytes used.
  Bytes header(file.take(length), 8, &error);
  h.format = header.be(2), h.tracks = header.be(2);
  const std::uint32_t division = header.be(2);
  // SMPTE time (top bit set) counts ticks per second, not per quarter note.
  h.smpte = division & 0x8000;
  // The high byte holds the frame rate negated: E7 28 gives (256 - 231) * 40 = 1000 ticks per
  // second.
  h.ticks_per_quarter = h.smpte ? double(256 - (division >> 8)) * double(division & 0xFF) : double(division);
  if (h.format > 1) error.fail("MIDI jenis " + std::to_string(h.format) + " tidak didukung (hanya jenis 0 dan 1)");
  if (h.tracks == 0) error.fail("MIDI tanpa trek");
  if (h.ticks_per_quarter <= 0) error.fail("resolusi MIDI tidak sah");
  return h;
}

}  // namespace

Parsed<SongChart> read_midi(std::string_view bytes) {
  if (bytes.size() > kMaxChartBytes) return Failure{"notes.mid terlalu besar"};
  Error error;
  Bytes file(bytes, 0, &error);
  const Header header = read_header(file, error);
  TempoMap tempo(header.ticks_per_quarter);
  std::vector<Track> tracks;
  size_t guitar_notes = 0;
  std::int64_t end_tick = 0;
  // Only MTrk chunks count towards the header's number of tracks; others are passed over without
  // using it up.
  while (!error.set() && tracks.size() < header.tracks) {
    if (file.done()) {
      error.fail("berkas terpotong: kepala menyebut " + std::to_string(header.tracks) + " trek, ada " +
                 std::to_string(tracks.size()));
      break;
    }
    const size_t chunk_at = file.at();
    const std::string_view type = file.take(4);
    const std::uint32_t length = file.be(4);
    if (!error.set() && length > file.left()) {
      error.fail("chunk di byte " + std::to_string(chunk_at) + " mengaku " + std::to_string(length) +
                 " byte, tersisa " + std::to_string(file.left()) + ": berkas terpotong atau panjangnya salah");
    }
    const size_t data_at = file.at();
    const std::string_view data = file.take(length);
    if (error.set() || type != "MTrk") continue;  // chunks of other kinds are skipped, as the format asks
    TrackReader reader(Bytes(data, data_at, &error), header.smpte ? nullptr : &tempo, &guitar_notes, &error);
    tracks.push_back(reader.read());
    end_tick = std::max(end_tick, tracks.back().end_tick);
  }
  // A quarter note of one second makes the ticks per quarter mean ticks per second, as read_header
  // worked them out.
  if (!error.set() && header.smpte) tempo.set(0, 1e6);
  tempo.finish();
  const Track* guitar = error.set() ? nullptr : guitar_track(tracks);
  if (!error.set() && !guitar) error.fail("tidak ada not gitar di trek mana pun");
  if (error.set()) return Failure{"notes.mid: " + error.message};
  SongChart chart = chart_of(*guitar, tempo, end_tick);
  if (!keep_within_a_song(&chart)) return Failure{"notes.mid: ada not sesudah menit ke-30"};
  return chart;
}

}  // namespace lajur::library
