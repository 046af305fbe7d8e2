/*
 * Reads a score line by line into patterns and sections, then lays these out along the form as one
 * sorted note list per instrument. An open pattern or an open section decides how the next line is
 * read, and 'end' leads back to the top level. Names are looked up while reading, so instruments
 * come before their patterns, patterns before sections and sections before the form. Notes get
 * their place in the song only after the last line. Bad input throws, and whether the result has
 * all the roles of a song is a separate check.
 */
#include "assetgen/music/score.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "assetgen/music/pitch.hpp"

namespace lajur::music {
namespace {

// One row per type word of an instrument line, with the role that the type plays unless role= says
// otherwise.
struct TypeInfo {
  std::string_view name;
  InstrumentType type;
  Role role;
};
constexpr TypeInfo kTypes[] = {
    {"drums", InstrumentType::kDrums, Role::kDrums},  {"kendang", InstrumentType::kKendang, Role::kDrums},
    {"bass", InstrumentType::kBass, Role::kBass},     {"pad", InstrumentType::kPad, Role::kChords},
    {"keys", InstrumentType::kKeys, Role::kChords},   {"power", InstrumentType::kPower, Role::kChords},
    {"square", InstrumentType::kSquare, Role::kLead}, {"saw", InstrumentType::kSaw, Role::kLead},
    {"pluck", InstrumentType::kPluck, Role::kLead},   {"suling", InstrumentType::kSuling, Role::kLead},
    {"bell", InstrumentType::kBell, Role::kLead},     {"noise", InstrumentType::kNoise, Role::kEffect},
};
// A name's position is the value of its Role: set_option casts the position to a Role and
// role_name casts it back. A new role has to go at the same place in the enum and here.
constexpr std::string_view kRoleNames[] = {"drums", "bass", "chords", "lead", "effect"};
// The position found here becomes the pitch of the note, so the order has to match DrumPiece:
// 'ohat' is at 3, the value of kOpenHat. The kendang names are tied to KendangPiece in the same
// way.
constexpr std::string_view kDrumNames[] = {"kick", "snare", "hat", "ohat", "tom", "htom", "clap", "crash", "ride"};
constexpr std::string_view kKendangNames[] = {"dung", "tak", "tung", "ket", "dut"};

// Notes of a kit hold a piece number where others hold a MIDI number, so anything that does
// arithmetic on pitches has to ask this first.
bool is_kit(InstrumentType type) { return type == InstrumentType::kDrums || type == InstrumentType::kKendang; }

// The words are views into the line and live no longer than its text. Blanks at the end of a line
// add no empty word, so a caller may look at the first character of each word.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// '#' opens a comment only as a word of its own: C#5 is a note.
std::string_view without_comment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    bool word_start = i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]));
    if (line[i] == '#' && word_start) return line.substr(0, i);
  }
  return line;
}

// The whole word has to be a number, so "12x" fails. from_chars also accepts "nan" and "inf"; a
// NaN would slip through the callers' range checks, because both of its comparisons are false,
// hence the isfinite test.
std::optional<double> parse_number(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Takes a leading '-' but no '+', and gives nothing when the value does not fit an int or
// characters are left over.
std::optional<int> parse_integer(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Onsets count from the start of the pattern. length_beats includes rests, also those at the end,
// so that a repeat starts where the written music stops.
struct Pattern {
  std::string name;
  InstrumentType type{};
  std::vector<Note> notes;
  double length_beats = 0;
  int line = 0;
};

// Borrows its pattern from the parser's map. Entries there are neither replaced nor removed, so
// the pointer holds until the song is arranged.
struct TrackItem {
  const Pattern* pattern = nullptr;  // null: a bar of rest
  int transpose = 0;
  int repeat = 1;
};

// Holds an index into the song's parts rather than a pointer, because a later instrument line may
// make that vector move its elements.
struct Track {
  size_t instrument = 0;
  std::vector<TrackItem> items;
};

struct Section {
  std::string name;
  std::vector<Track> tracks;
  double length_beats = 0;
  double gain = 1.0;  // of every note in it, from its level in dB
  int line = 0;
};

// Good for one run, since the finished song is moved out at the end. The text is held as a view
// and has to outlive the run.
class Parser {
 public:
  Parser(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

  Song run() {
    std::istringstream in{std::string(text_)};
    std::string raw;
    while (std::getline(in, raw)) {
      ++line_;
      // These words point into `raw`, which the next getline overwrites; whatever is kept beyond
      // this line has to be copied into a string.
      auto words = split_words(without_comment(raw));
      if (!words.empty()) parse_line(words);
    }
    finish();
    return arrange();
  }

 private:
  // Never returns, which is why callers dereference an optional right after a check that ends in
  // fail.
  [[noreturn]] void fail_at(int line, const std::string& what) const {
    throw ScoreError(file_ + ":" + std::to_string(line) + ": " + what);
  }
  [[noreturn]] void fail(const std::string& what) const { fail_at(line_, what); }

  void parse_line(const std::vector<std::string_view>& words) {
    // Blocks do not nest: while one is open its lines never reach parse_top_line, the only place
    // that opens another.
    if (pattern_) return parse_pattern_line(words);
    if (section_) return parse_section_line(words);
    parse_top_line(words);
  }

  void parse_top_line(const std::vector<std::string_view>& words) {
    std::string_view word = words[0];
    if (word == "title") return set_title(words);
    if (word == "tempo") return set_tempo(words);
    if (word == "key") return set_key(words);
    if (word == "meter") return set_meter(words);
    if (word == "tail") return set_tail(words);
    if (word == "swing") return set_swing(words);
    if (word == "chart") return set_chart(words);
    if (word == "instrument") return add_instrument(words);
    if (word == "pattern") return open_pattern(words);
    if (word == "section") return open_section(words);
    if (word == "form") return set_form(words);
    if (word == "end") fail("'end' without an open pattern or section");
    fail("unknown word '" + std::string(word) + "'");
  }

  void set_title(const std::vector<std::string_view>& words) {
    song_.title.clear();
    for (size_t i = 1; i < words.size(); ++i) song_.title += (i > 1 ? " " : "") + std::string(words[i]);
  }

  void set_tempo(const std::vector<std::string_view>& words) {
    auto tempo = words.size() == 2 ? parse_number(words[1]) : std::nullopt;
    if (!tempo || *tempo < 30 || *tempo > 300) fail("tempo needs one number of beats per minute, 30 to 300");
    song_.tempo = *tempo;
  }

  void set_key(const std::vector<std::string_view>& words) {
    if (words.size() != 3 || !parse_chord_symbol(words[1]) || (words[2] != "major" && words[2] != "minor")) {
      fail("key needs a root and 'major' or 'minor', like 'key F# minor'");
    }
    song_.key = std::string(words[1]) + " " + std::string(words[2]);
  }

  void set_meter(const std::vector<std::string_view>& words) {
    auto beats = words.size() == 2 ? parse_integer(words[1]) : std::nullopt;
    if (!beats || *beats < 1 || *beats > 12) fail("meter needs a number of beats per bar, 1 to 12");
    song_.beats_per_bar = *beats;
  }

  void set_tail(const std::vector<std::string_view>& words) {
    auto tail = words.size() == 2 ? parse_number(words[1]) : std::nullopt;
    if (!tail || *tail < 0 || *tail > 10) fail("tail needs a number of seconds, 0 to 10");
    song_.tail_seconds = *tail;
  }

  void set_swing(const std::vector<std::string_view>& words) {
    double share = 0;
    bool ok = words.size() >= 2 && words.size() <= 3;
    if (ok) {
      auto number = parse_number(words[1]);
      ok = number && *number >= 0.5 && *number <= 0.75;
      // A word that is no number becomes 0 here, but ok is already false, so the one message below
      // covers it.
      share = number.value_or(0);
    }
    if (ok && words.size() == 3) ok = words[2] == "eighths" || words[2] == "sixteenths";
    if (!ok) fail("swing needs a share from 0.5 to 0.75, and may say 'eighths' or 'sixteenths'");
    song_.swing = share;
    // The step is half a pair: 0.25 beats for sixteenths, and 0.5 for eighths, which is also what
    // a missing third word means.
    song_.swing_step = words.size() == 3 && words[2] == "sixteenths" ? 0.25 : 0.5;
  }

  void set_chart(const std::vector<std::string_view>& words) {
    if (words.size() != 2 || words[1] != "gentle") fail("chart takes one word: 'chart gentle'");
    song_.gentle_chart = true;
  }

  void add_instrument(const std::vector<std::string_view>& words) {
    if (words.size() < 3) fail("instrument needs a name and a type");
    Instrument instrument;
    instrument.name = std::string(words[1]);
    instrument.line = line_;
    if (find_instrument(words[1])) fail("instrument '" + instrument.name + "' is defined twice");
    auto type =
        std::find_if(std::begin(kTypes), std::end(kTypes), [&](const TypeInfo& t) { return t.name == words[2]; });
    if (type == std::end(kTypes)) fail("unknown instrument type '" + std::string(words[2]) + "'");
    // The type's role is set before the options are read, so that a role= among them can replace
    // it.
    instrument.type = type->type;
    instrument.role = type->role;
    for (size_t i = 3; i < words.size(); ++i) set_option(instrument, words[i]);
    song_.parts.push_back(Part{instrument, {}});
  }

  void set_option(Instrument& instrument, std::string_view option) {
    size_t eq = option.find('=');
    if (eq == std::string_view::npos) fail("instrument option '" + std::string(option) + "' needs the form key=value");
    std::string_view key = option.substr(0, eq);
    std::string_view value = option.substr(eq + 1);
    if (key == "role") {
      auto role = std::find(std::begin(kRoleNames), std::end(kRoleNames), value);
      if (role == std::end(kRoleNames)) fail("unknown role '" + std::string(value) + "'");
      instrument.role = static_cast<Role>(role - std::begin(kRoleNames));
      return;
    }
    // Ties an option word to the field it sets and the range it may have, both ends included. A
    // new numeric option needs only a field and a row. The envelope times, sustain and cutoff do
    // not go below 0 here, so a given value cannot be mistaken for the negative one that means
    // "default".
    struct Range {
      std::string_view key;
      double Instrument::*field;
      double low, high;
    };
    static constexpr Range kRanges[] = {
        {"vol", &Instrument::volume, 0, 4},         {"pan", &Instrument::pan, -1, 1},
        {"rev", &Instrument::reverb, 0, 1},         {"drive", &Instrument::drive, 0, 20},
        {"attack", &Instrument::attack, 0, 10},     {"decay", &Instrument::decay, 0, 10},
        {"sustain", &Instrument::sustain, 0, 1},    {"release", &Instrument::release, 0, 10},
        {"cutoff", &Instrument::cutoff, 20, 20000}, {"sweep", &Instrument::sweep, -48, 48},
        {"humanise", &Instrument::humanise, 0, 30},
    };
    for (const Range& range : kRanges) {
      if (range.key != key) continue;
      auto number = parse_number(value);
      if (!number || *number < range.low || *number > range.high) {
        fail("instrument option '" + std::string(key) + "' needs a number from " + trim(range.low) + " to " +
             trim(range.high));
      }
      instrument.*range.field = *number;
      return;
    }
    fail("unknown instrument option '" + std::string(key) + "'");
  }

  // Stream output drops trailing zeros, so a message says 0.5 where std::to_string would say
  // 0.500000.
  static std::string trim(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
  }

  // The pointer goes into the parts vector, so use it before another instrument is added.
  const Instrument* find_instrument(std::string_view name) const {
    for (const Part& part : song_.parts) {
      if (part.instrument.name == name) return &part.instrument;
    }
    return nullptr;
  }

  void open_pattern(const std::vector<std::string_view>& words) {
    if (words.size() < 3 || words.size() > 4) fail("pattern needs a name and an instrument, and may give grid=N");
    if (patterns_.count(std::string(words[1]))) fail("pattern '" + std::string(words[1]) + "' is defined twice");
    const Instrument* instrument = find_instrument(words[2]);
    if (!instrument) fail("unknown instrument '" + std::string(words[2]) + "'");
    pattern_ = std::make_unique<Pattern>();
    pattern_->name = std::string(words[1]);
    // The type is copied from the instrument named here. It decides whether the lines are read as
    // drum steps or pitched tokens, and in which range chords are voiced.
    pattern_->type = instrument->type;
    pattern_->line = line_;
    // The grid, the step count and the carried duration start afresh, so nothing leaks in from the
    // pattern before; a first token without a duration lasts one beat.
    grid_steps_ = 16;
    drum_steps_ = -1;
    last_duration_ = 1;
    if (words.size() == 4) {
      auto steps = words[3].substr(0, 5) == "grid=" ? parse_integer(words[3].substr(5)) : std::nullopt;
      if (!steps || (*steps != 4 && *steps != 8 && *steps != 12 && *steps != 16 && *steps != 24 && *steps != 32)) {
        fail("grid must be grid=4, 8, 12, 16, 24 or 32 (steps per whole note)");
      }
      grid_steps_ = *steps;
    }
  }

  void parse_pattern_line(const std::vector<std::string_view>& words) {
    if (words[0] == "end") return close_pattern(words);
    if (is_kit(pattern_->type)) return parse_drum_line(words);
    for (std::string_view token : words) parse_pitched_token(token);
  }

  void close_pattern(const std::vector<std::string_view>& words) {
    if (words.size() != 1) fail("'end' stands alone on its line");
    if (pattern_->length_beats <= 0) fail("pattern '" + pattern_->name + "' has no notes or rests");
    std::string name = pattern_->name;
    // Moving the pattern out leaves pattern_ null, and that is what returns the parser to the top
    // level. The name is copied first because the move takes the pattern away.
    patterns_[name] = std::move(pattern_);
  }

  void parse_drum_line(const std::vector<std::string_view>& words) {
    std::string_view head = words[0];
    size_t colon = head.find(':');
    if (colon == std::string_view::npos) fail("a drum line starts with a drum name and ':', like 'kick: x...'");
    std::string_view drum = head.substr(0, colon);
    int piece = drum_piece(pattern_->type, drum);
    if (piece < 0) {
      fail("unknown drum '" + std::string(drum) + "' for a " +
           std::string(pattern_->type == InstrumentType::kKendang ? "kendang" : "drums") + " pattern");
    }
    // Spaces between groups of steps have split them into words; joining them again makes "x...
    // x..." one row of eight steps.
    std::string steps(head.substr(colon + 1));
    for (size_t i = 1; i < words.size(); ++i) steps += words[i];
    // The grid counts steps per whole note, which is 4 beats: grid=16 gives steps of 0.25 beats,
    // grid=12 gives thirds of a beat.
    double step_beats = 4.0 / grid_steps_;
    int count = 0;
    for (char c : steps) {
      if (c == '|') continue;
      // 0 stands both for a rest and for an unknown character, and the next line tells them apart.
      // A '|' was skipped before this, so it takes no time.
      double velocity = c == 'X' ? 1.0 : c == 'x' ? 0.8 : c == 'o' ? 0.45 : 0.0;
      if (velocity == 0.0 && c != '.' && c != '-') fail(std::string("bad drum step '") + c + "' (use x X o . -)");
      if (velocity > 0) pattern_->notes.push_back(Note{count * step_beats, step_beats, piece, velocity});
      ++count;
    }
    // Drum lines lie on top of each other, each from beat 0 of the pattern, so all must have as
    // many steps as the first. To make a pattern longer, lengthen every line.
    if (drum_steps_ >= 0 && count != drum_steps_) {
      fail("drum line has " + std::to_string(count) + " steps but the pattern's first line has " +
           std::to_string(drum_steps_));
    }
    drum_steps_ = count;
    pattern_->length_beats = count * step_beats;
  }

  static int drum_piece(InstrumentType kit, std::string_view name) {
    if (kit == InstrumentType::kKendang) {
      auto it = std::find(std::begin(kKendangNames), std::end(kKendangNames), name);
      return it == std::end(kKendangNames) ? -1 : static_cast<int>(it - std::begin(kKendangNames));
    }
    auto it = std::find(std::begin(kDrumNames), std::end(kDrumNames), name);
    return it == std::end(kDrumNames) ? -1 : static_cast<int>(it - std::begin(kDrumNames));
  }

  void parse_pitched_token(std::string_view token) {
    size_t colon = token.rfind(':');
    std::string_view head = token.substr(0, colon);
    if (colon != std::string_view::npos) {
      auto duration = parse_duration(token.substr(colon + 1));
      if (!duration) fail("bad duration '" + std::string(token.substr(colon + 1)) + "' (use w h q e s t, '.', '+')");
      last_duration_ = *duration;
    }
    // The length so far is the onset of this token. "A4:q C5:e D5" starts its notes at 0, 1 and
    // 1.5, and D5 keeps the eighth, so the pattern then lasts 2 beats. A rest moves the length on
    // in the same way but adds no note.
    double start = pattern_->length_beats;
    pattern_->length_beats += last_duration_;
    if (head == "r") return;
    for (int pitch : pitches_of(head)) pattern_->notes.push_back(Note{start, last_duration_, pitch, 0.85});
  }

  std::vector<int> pitches_of(std::string_view head) {
    if (head.empty()) fail("a note needs a name before ':'");
    std::vector<int> pitches;
    bool has_octave = std::isdigit(static_cast<unsigned char>(head.back()));
    if (!has_octave && head.find(',') == std::string_view::npos) {
      auto chord = parse_chord_symbol(head);
      if (!chord) fail("bad note or chord name '" + std::string(head) + "'");
      return voice_chord(*chord);
    }
    while (!head.empty()) {
      // Names joined by commas sound together: "C4,E4,G4" gives 60, 64 and 67, all with the onset
      // and length of the one token.
      size_t comma = head.find(',');
      std::string_view name = head.substr(0, comma);
      auto pitch = parse_note_name(name);
      if (!pitch) fail("bad note name '" + std::string(name) + "'");
      pitches.push_back(*pitch);
      if (comma == std::string_view::npos) break;
      head.remove_prefix(comma + 1);
    }
    return pitches;
  }

  // Chord symbols carry no octave: each kind of part voices them in its range.
  std::vector<int> voice_chord(const ChordSymbol& chord) const {
    InstrumentType type = pattern_->type;
    // Adding 8 before the remainder makes E the lowest root: E is 4 and gives 28, D# is 3 and
    // gives 39. The bass plays the root alone.
    if (type == InstrumentType::kBass) return {28 + (chord.root + 8) % 12};
    if (type == InstrumentType::kPower) {
      // Root, fifth and octave whatever the chord's quality, with roots from 40 to 51.
      int root = 40 + (chord.root + 8) % 12;
      return {root, root + 7, root + 12};
    }
    // Roots run from 52 to 63 and the intervals stack upwards from there: Am has root 9, so 52 +
    // 17 % 12 = 57, giving 57, 60 and 64.
    int root = 52 + (chord.root + 8) % 12;
    std::vector<int> pitches;
    for (int interval : chord.intervals) pitches.push_back(root + interval);
    return pitches;
  }

  void open_section(const std::vector<std::string_view>& words) {
    if (words.size() < 2 || words.size() > 3) fail("section needs one name, and may give level=DB");
    if (sections_.count(std::string(words[1]))) fail("section '" + std::string(words[1]) + "' is defined twice");
    section_ = std::make_unique<Section>();
    if (words.size() == 3) {
      auto level = words[2].substr(0, 6) == "level=" ? parse_number(words[2].substr(6)) : std::nullopt;
      if (!level || *level < -24 || *level > 12) fail("a section's level needs the form level=DB, -24 to 12");
      // Decibels to an amplitude factor: -6 gives about 0.5 and the upper limit of 12 about 3.98,
      // so a velocity may end up above 1.
      section_->gain = std::pow(10.0, *level / 20.0);
    }
    section_->name = std::string(words[1]);
    section_->line = line_;
  }

  void parse_section_line(const std::vector<std::string_view>& words) {
    if (words[0] == "end") return close_section(words);
    std::string_view head = words[0];
    if (head.empty() || head.back() != ':') fail("a section line starts with an instrument name and ':'");
    std::string_view name = head.substr(0, head.size() - 1);
    auto index = instrument_index(name);
    if (!index) fail("unknown instrument '" + std::string(name) + "'");
    for (const Track& track : section_->tracks) {
      if (track.instrument == *index) fail("instrument '" + std::string(name) + "' has two lines in this section");
    }
    Track track{*index, {}};
    double beats = 0;
    for (size_t i = 1; i < words.size(); ++i) {
      track.items.push_back(parse_track_item(words[i], song_.parts[*index].instrument));
      const TrackItem& item = track.items.back();
      beats += item.repeat * (item.pattern ? item.pattern->length_beats : song_.beats_per_bar);
    }
    // Whole bars keep every section starting on a bar line, which metric_weight relies on. The
    // tolerance is for sums of thirds of a beat, which need not come out exact.
    double bars = beats / song_.beats_per_bar;
    if (std::abs(bars - std::round(bars)) > 1e-6) {
      fail("the line of '" + std::string(name) + "' lasts " + trim(beats) + " beats, not whole bars");
    }
    // The longest line sets the length of the section; an instrument with a shorter line is silent
    // for the remainder.
    section_->length_beats = std::max(section_->length_beats, beats);
    section_->tracks.push_back(std::move(track));
  }

  std::optional<size_t> instrument_index(std::string_view name) const {
    for (size_t i = 0; i < song_.parts.size(); ++i) {
      if (song_.parts[i].instrument.name == name) return i;
    }
    return std::nullopt;
  }

  // The repeat is cut off first and the transposition second, so a token reads NAME^-5*2. In the
  // other order, "2^-5" would be taken as the repeat count and fail.
  TrackItem parse_track_item(std::string_view token, const Instrument& instrument) {
    TrackItem item;
    size_t star = token.find('*');
    if (star != std::string_view::npos) {
      auto repeat = parse_integer(token.substr(star + 1));
      if (!repeat || *repeat < 1 || *repeat > 64) fail("bad repeat count in '" + std::string(token) + "'");
      item.repeat = *repeat;
      token = token.substr(0, star);
    }
    size_t caret = token.find('^');
    if (caret != std::string_view::npos) {
      auto transpose = parse_integer(token.substr(caret + 1));
      if (!transpose || std::abs(*transpose) > 24) fail("bad transposition in '" + std::string(token) + "'");
      item.transpose = *transpose;
      token = token.substr(0, caret);
    }
    // A rest keeps the null pattern, and its repeat count is in bars: rest*4 is four bars of
    // silence.
    if (token == "rest") return item;
    auto found = patterns_.find(std::string(token));
    if (found == patterns_.end()) fail("unknown pattern '" + std::string(token) + "'");
    item.pattern = found->second.get();
    bool pattern_is_kit = is_kit(item.pattern->type);
    // Pitched patterns may go to any pitched instrument, but a kit pattern needs the very same
    // kit, because piece numbers mean different drums in the two.
    if (pattern_is_kit != is_kit(instrument.type) || (pattern_is_kit && item.pattern->type != instrument.type)) {
      fail("pattern '" + item.pattern->name + "' does not suit instrument '" + instrument.name + "'");
    }
    if (pattern_is_kit && item.transpose != 0) fail("drum pattern '" + item.pattern->name + "' cannot be transposed");
    return item;
  }

  void close_section(const std::vector<std::string_view>& words) {
    if (words.size() != 1) fail("'end' stands alone on its line");
    if (section_->tracks.empty()) fail("section '" + section_->name + "' has no instrument lines");
    std::string name = section_->name;
    // As with patterns, the move leaves section_ null and so ends the block.
    sections_[name] = std::move(section_);
  }

  void set_form(const std::vector<std::string_view>& words) {
    if (form_line_) fail("the form is given twice");
    if (words.size() < 2) fail("form needs at least one section");
    form_line_ = line_;
    for (size_t i = 1; i < words.size(); ++i) {
      std::string_view token = words[i];
      int repeat = 1;
      size_t star = token.find('*');
      if (star != std::string_view::npos) {
        auto count = parse_integer(token.substr(star + 1));
        if (!count || *count < 1 || *count > 64) fail("bad repeat count in '" + std::string(token) + "'");
        repeat = *count;
        token = token.substr(0, star);
      }
      auto found = sections_.find(std::string(token));
      if (found == sections_.end()) fail("unknown section '" + std::string(token) + "'");
      // Each playing is an entry of its own, so verse*2 becomes two spans in the finished song.
      for (int r = 0; r < repeat; ++r) form_.push_back(found->second.get());
    }
  }

  void finish() {
    if (pattern_) fail_at(pattern_->line, "pattern '" + pattern_->name + "' has no 'end'");
    if (section_) fail_at(section_->line, "section '" + section_->name + "' has no 'end'");
    if (song_.tempo <= 0) fail_at(form_line_ ? form_line_ : std::max(line_, 1), "the score gives no tempo");
    if (!form_line_) fail_at(std::max(line_, 1), "the score gives no form");
  }

  // Walks the form with a running offset in beats. Each track of a section gets the same starting
  // offset, and only the section's own length moves it on.
  Song arrange() {
    double offset = 0;
    for (const Section* section : form_) {
      song_.sections.push_back(SectionSpan{section->name, offset, section->length_beats});
      for (const Track& track : section->tracks) place_track(track, offset, section->gain);
      offset += section->length_beats;
    }
    song_.length_beats = offset;
    for (size_t p = 0; p < song_.parts.size(); ++p) {
      Part& part = song_.parts[p];
      // Tracks are placed one playing after another, but a part needs its notes by onset. The
      // stable sort leaves notes of one onset in the order in which they were placed.
      std::stable_sort(part.notes.begin(), part.notes.end(),
                       [](const Note& a, const Note& b) { return a.beat < b.beat; });
      humanise(part, p);
    }
    song_.file = file_;
    return std::move(song_);
  }

  // The offset is a copy, so moving it along this track does not shift the others in the section.
  void place_track(const Track& track, double offset, double gain) {
    Part& part = song_.parts[track.instrument];
    bool kit = is_kit(part.instrument.type);
    for (const TrackItem& item : track.items) {
      for (int r = 0; r < item.repeat; ++r) {
        if (!item.pattern) {
          offset += song_.beats_per_bar;
          continue;
        }
        for (Note note : item.pattern->notes) {
          note.beat += offset;
          note.velocity *= gain;
          if (!kit) {
            // A transposition that leaves the MIDI range stops at its edge: 120 + 24 becomes 127.
            // Drum notes skip this block, as their pitch is a piece and their accents were written
            // as steps.
            note.pitch = std::clamp(note.pitch + item.transpose, 0, 127);
            note.velocity *= metric_weight(note.beat);
          }
          part.notes.push_back(note);
        }
        offset += item.pattern->length_beats;
      }
    }
  }

  // Each onset of a part strays by its own repeatable amount; the notes of
  // one chord or stroke stray together.
  static void humanise(Part& part, size_t index) {
    if (part.instrument.humanise <= 0) return;
    for (Note& note : part.notes) {
      // The amount is a hash of the onset, rounded to 1/96 beat, and the part's index. The same
      // score thus gives the same result, notes of one onset move together, and two parts differ
      // at the same beat.
      uint64_t h = (static_cast<uint64_t>(std::llround(note.beat * 96.0)) + 1) * 0x9E3779B97F4A7C15ull ^
                   (index + 1) * 0xC2B2AE3D27D4EB4Full;
      h ^= h >> 29;
      h *= 0xBF58476D1CE4E5B9ull;
      h ^= h >> 32;
      // The top 53 bits fit a double exactly and give a value from -1 up to just below 1; with
      // humanise=10 the nudge stays within 0.01 seconds either way.
      double unit = static_cast<double>(h >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
      note.nudge = unit * part.instrument.humanise / 1000.0;
    }
  }

  // Downbeats a little louder than the rest, as a player would.
  double metric_weight(double beat) const {
    // Three levels: the start of a bar, the other whole beats, and all between. A pitched note of
    // 0.85 on the second beat ends up at 0.85 * 0.92 = 0.782 before the section's gain.
    double in_bar = std::fmod(beat, song_.beats_per_bar);
    if (in_bar < 1e-6) return 1.0;
    if (std::abs(in_bar - std::round(in_bar)) < 1e-6) return 0.92;
    return 0.84;
  }

  std::string_view text_;
  std::string file_;
  int line_ = 0;
  Song song_;
  std::map<std::string, std::unique_ptr<Pattern>> patterns_;
  std::map<std::string, std::unique_ptr<Section>> sections_;
  std::vector<const Section*> form_;
  int form_line_ = 0;
  std::unique_ptr<Pattern> pattern_;
  std::unique_ptr<Section> section_;
  int grid_steps_ = 16;
  int drum_steps_ = -1;
  double last_duration_ = 1;
};

}  // namespace

// Stretches the first step of each pair and squeezes the second, so pairs still begin where they
// did. With a share of 0.56 and eighths, beat 2.5 moves to 2.56, and 2.25, halfway through the
// first step, to 2.28.
double Song::swung(double beat) const {
  if (swing == 0.5) return beat;
  double pair = 2.0 * swing_step;
  double start = std::floor(beat / pair) * pair, into = beat - start;
  double first = pair * swing;
  return start +
         (into < swing_step ? into / swing_step * first : first + (into - swing_step) / swing_step * (pair - first));
}

// The pointers go into this song's own parts and hold only while the song lives and that vector is
// unchanged.
std::vector<const Part*> Song::parts_of(Role role) const {
  std::vector<const Part*> found;
  for (const Part& part : parts) {
    if (part.instrument.role == role) found.push_back(&part);
  }
  return found;
}

// The file name is not opened here; it only labels error messages and the song.
Song parse_score(std::string_view text, const std::string& file_name) { return Parser(text, file_name).run(); }

Song load_score(const std::string& path) {
  // Binary mode may leave a carriage return at the end of a line, which split_words drops as a
  // blank.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScoreError(path + ":0: cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  return parse_score(text.str(), path);
}

void require_song_parts(const Song& song) {
  for (Role role : {Role::kDrums, Role::kBass, Role::kChords, Role::kLead}) {
    auto parts = song.parts_of(role);
    std::string name(role_name(role));
    if (parts.empty()) throw ScoreError(song.file + ":1: a song needs a " + name + " part");
    // The message points at the second lead part, the one to be given another role. A role without
    // notes is reported at its first part instead, and one sounding part is enough for a role to
    // pass.
    if (role == Role::kLead && parts.size() > 1) {
      throw ScoreError(song.file + ":" + std::to_string(parts[1]->instrument.line) +
                       ": a song has one lead part; give this one another role");
    }
    bool sounds = std::any_of(parts.begin(), parts.end(), [](const Part* p) { return !p->notes.empty(); });
    if (!sounds) {
      throw ScoreError(song.file + ":" + std::to_string(parts[0]->instrument.line) + ": the " + name +
                       " part plays no note in the form");
    }
  }
}

std::string_view role_name(Role role) { return kRoleNames[static_cast<int>(role)]; }

// The kit is asked first because the two sets of numbers overlap: 2 is kHat in one and kTung in
// the other.
bool is_chartable_drum(InstrumentType kit, int piece) {
  if (kit == InstrumentType::kKendang) return true;
  return piece == kKick || piece == kSnare || piece == kTom || piece == kHighTom || piece == kClap;
}

// Here too the number means nothing without its kit: 4 is kTom or kDut, both low, but 0 and 4 are
// the only low pieces of either.
bool is_low_drum(InstrumentType kit, int piece) {
  if (kit == InstrumentType::kKendang) return piece == kDung || piece == kDut;
  return piece == kKick || piece == kTom;
}

}  // namespace lajur::music
