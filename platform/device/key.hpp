// Keys the game reacts to, as one small code space shared by the keyboard,
// touch keys and scripts. Letters and digits are their ASCII upper-case codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lajur {

enum class Key : std::uint8_t {
  Up = 1,
  Down = 2,
  Ctrl = 3,
  Back = 4,  // the device's back button; Escape on a keyboard
  Space = ' ',
};

inline constexpr int kKeyCount = 128;

constexpr Key key_of(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<Key>(c);
}

constexpr int key_index(Key k) { return static_cast<int>(k); }

// "A", "7", "SPACE", "UP", "DOWN", "CTRL", "BACK" (any case); nullopt otherwise.
std::optional<Key> key_from_name(std::string_view name);
std::string key_name(Key k);

// A set of keys, tested against each other in two words.
struct KeySet {
  std::uint64_t bits[2] = {0, 0};
  void add(Key k) { bits[key_index(k) >> 6] |= std::uint64_t{1} << (key_index(k) & 63); }
  bool meets(const KeySet& o) const { return (bits[0] & o.bits[0]) | (bits[1] & o.bits[1]); }
};

}  // namespace lajur
