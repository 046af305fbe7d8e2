// Keys the game reacts to, as one small code space shared by the keyboard,
// controllers, touch keys and scripts. Printable characters are their ASCII
// codes (letters in upper case); controller buttons and the codes no device
// sends (a game's own, which aliases make keys stand for) have blocks of
// their own.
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
  Left = 5,
  Right = 6,
  Enter = 7,
  PageUp = 8,
  PageDown = 9,
  Home = 10,
  End = 11,
  Tab = 12,
  Shift = 13,
  Alt = 14,
  Backspace = 15,
  Delete = 16,
  Insert = 17,
  Space = ' ',
  // 33 to 126: the other printable characters.
  F1 = 128,  // to F12 = 139
  // Controller buttons by their place in the standard gamepad layout (0 A,
  // 1 B, 2 X, 3 Y, 4 and 5 the shoulders, 6 and 7 the triggers, 8 Back, 9
  // Start, 10 and 11 the sticks, 16 Guide), or a plain joystick's own number.
  Pad0 = 144,  // to Pad23 = 167
  PadUp = 168,
  PadDown = 169,
  PadLeft = 170,
  PadRight = 171,
  // 240 to 255: codes no device sends.
  Virtual0 = 240,
};

inline constexpr int kKeyCount = 256;
inline constexpr int kFunctionKeys = 12;
inline constexpr int kPadButtons = 24;
inline constexpr int kVirtualKeys = 16;

constexpr Key key_of(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<Key>(c);
}

constexpr int key_index(Key k) { return static_cast<int>(k); }

constexpr Key function_key(int n) { return static_cast<Key>(key_index(Key::F1) + n - 1); }   // n: 1 to 12
constexpr Key pad_button(int n) { return static_cast<Key>(key_index(Key::Pad0) + n); }       // n: 0 to 23
constexpr Key virtual_key(int n) { return static_cast<Key>(key_index(Key::Virtual0) + n); }  // n: 0 to 15

// A controller's button or direction.
constexpr bool is_pad(Key k) {
  return key_index(k) >= key_index(Key::Pad0) && key_index(k) <= key_index(Key::PadRight);
}
constexpr bool is_virtual(Key k) { return key_index(k) >= key_index(Key::Virtual0); }

// Names as scripts write them: "A", "7", ",", "SPACE", "UP", "DOWN", "LEFT",
// "RIGHT", "CTRL", "BACK", "ENTER", "PAGEUP", "PAGEDOWN", "HOME", "END",
// "TAB", "SHIFT", "ALT", "BACKSPACE", "DELETE", "INSERT", "F1" to "F12",
// "PAD0" to "PAD23", "PAD_UP", "PAD_DOWN", "PAD_LEFT", "PAD_RIGHT",
// "VIRTUAL0" to "VIRTUAL15" (any case). key_from_name gives nullopt for
// anything else; key_name gives "" for a code that stands for no key.
std::optional<Key> key_from_name(std::string_view name);
std::string key_name(Key k);

// A set of keys, tested against each other in four words.
struct KeySet {
  std::uint64_t bits[4] = {0, 0, 0, 0};
  void add(Key k) { bits[key_index(k) >> 6] |= std::uint64_t{1} << (key_index(k) & 63); }
  bool has(Key k) const { return (bits[key_index(k) >> 6] >> (key_index(k) & 63)) & 1; }
  bool meets(const KeySet& o) const {
    return (bits[0] & o.bits[0]) | (bits[1] & o.bits[1]) | (bits[2] & o.bits[2]) | (bits[3] & o.bits[3]);
  }
};

}  // namespace lajur
