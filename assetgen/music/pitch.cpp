/*
 * Reads score words from the left: take_root eats the letter and accidental, and what remains must
 * be an octave or a chord quality. Its result may lie outside 0..11, which notes settle with a
 * range check and chords by wrapping. Durations are cut at '+' and summed. A leftover character
 * fails the whole word.
 */
#include "assetgen/music/pitch.hpp"

#include <cctype>
#include <cmath>
#include <utility>

namespace lajur::music {
namespace {

std::optional<int> pitch_class(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return std::nullopt;
  }
}

// Reads a letter and an optional accidental, leaving the rest in `text`; the
// result may leave 0..11 (Cb is -1) so that notes keep their octave.
std::optional<int> take_root(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  auto pc = pitch_class(text[0]);
  if (!pc) return std::nullopt;
  text.remove_prefix(1);
  if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
    *pc += text[0] == '#' ? 1 : -1;
    text.remove_prefix(1);
  }
  return pc;
}

std::optional<double> single_duration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double beats = 0;
  switch (text[0]) {
    case 'w': beats = 4; break;
    case 'h': beats = 2; break;
    case 'q': beats = 1; break;
    case 'e': beats = 0.5; break;
    case 's': beats = 0.25; break;
    case 't': beats = 1.0 / 3.0; break;
    default: return std::nullopt;
  }
  if (text.size() == 1) return beats;
  // The dot lengthens only its own part of a tie: "q.+e" is 1.5 + 0.5 = 2 beats.
  if (text.size() == 2 && text[1] == '.') return beats * 1.5;
  return std::nullopt;
}

}  // namespace

std::optional<int> parse_note_name(std::string_view text) {
  std::string_view rest = text;
  auto root = take_root(rest);
  if (!root) return std::nullopt;
  if (rest.empty()) return std::nullopt;
  bool negative = rest[0] == '-';
  if (negative) rest.remove_prefix(1);
  // One digit is all an octave may have, so names run from C-1 (0) to G9 (127); G#9 would be 128
  // and is refused below.
  if (rest.size() != 1 || !std::isdigit(static_cast<unsigned char>(rest[0]))) return std::nullopt;
  int octave = (rest[0] - '0') * (negative ? -1 : 1);
  // The root is added unwrapped: Cb4 is 60 - 1 = 59, where a wrapped 11 would give 71, an octave
  // too high.
  int midi = 12 * (octave + 1) + *root;
  if (midi < 0 || midi > 127) return std::nullopt;
  return midi;
}

std::optional<ChordSymbol> parse_chord_symbol(std::string_view text) {
  std::string_view rest = text;
  auto root = take_root(rest);
  if (!root) return std::nullopt;
  static const std::pair<std::string_view, std::vector<int>> kQualities[] = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},     {"m7", {0, 3, 7, 10}},
      {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},      {"dim", {0, 3, 6}},
      {"aug", {0, 4, 8}},      {"5", {0, 7, 12}},        {"add9", {0, 4, 7, 14}},  {"6", {0, 4, 7, 9}},
      {"m6", {0, 3, 7, 9}},    {"madd9", {0, 3, 7, 14}}, {"9", {0, 4, 7, 10, 14}},
  };
  for (const auto& [name, intervals] : kQualities) {
    // Adding 12 first keeps the remainder from going negative: Cb is -1 and becomes 11, B# is 12
    // and becomes 0.
    if (rest == name) return ChordSymbol{(*root + 12) % 12, intervals};
  }
  return std::nullopt;
}

std::optional<double> parse_duration(std::string_view text) {
  double total = 0;
  while (true) {
    // Without a '+', npos makes substr take the rest. A trailing '+' leaves an empty part, which
    // fails.
    size_t plus = text.find('+');
    auto part = single_duration(text.substr(0, plus));
    if (!part) return std::nullopt;
    total += *part;
    if (plus == std::string_view::npos) return total;
    text.remove_prefix(plus + 1);
  }
}

double midi_to_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

}  // namespace lajur::music
