/*
 * Translates browser keyboard events and pointer positions into the game's terms. game_key tries
 * the typed character first, then the name in key, and last the physical place in code.
 * to_touch_space undoes the letterboxing of the canvas.
 */
#include "platform/web/page_input.hpp"

#include <utility>

#include "platform/draw/screen.hpp"

namespace lajur::web {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Serves both strings of an event, so the table holds key values such as "Shift" beside code
// values such as "ShiftLeft".
std::optional<Key> named_key(std::string_view name) {
  static constexpr std::pair<std::string_view, Key> kNames[] = {
      {" ", Key::Space},          {"Space", Key::Space},       {"Spacebar", Key::Space},
      {"ArrowUp", Key::Up},       {"ArrowDown", Key::Down},    {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right}, {"Enter", Key::Enter},       {"NumpadEnter", Key::Enter},
      {"PageUp", Key::PageUp},    {"PageDown", Key::PageDown}, {"Home", Key::Home},
      {"End", Key::End},          {"Tab", Key::Tab},           {"Shift", Key::Shift},
      {"ShiftLeft", Key::Shift},  {"ShiftRight", Key::Shift},  {"Backspace", Key::Backspace},
      {"Delete", Key::Delete},    {"Insert", Key::Insert},     {"Control", Key::Ctrl},
      {"ControlLeft", Key::Ctrl}, {"ControlRight", Key::Ctrl}, {"Escape", Key::Back},
      {"GoBack", Key::Back},      {"BrowserBack", Key::Back},
  };
  for (const auto& [n, k] : kNames)
    if (n == name) return k;
  // F1 to F12, but F11: the browser's own full screen.
  if ((name.size() == 2 || name.size() == 3) && name[0] == 'F' && is_digit(name[1])) {
    // "F5" gives 5 and "F12" gives 12; a third character that is no digit gives 0, which the range
    // check refuses.
    const int n = name.size() == 2 ? name[1] - '0' : is_digit(name[2]) ? (name[1] - '0') * 10 + (name[2] - '0') : 0;
    if (n >= 1 && n <= kFunctionKeys && n != 11) return function_key(n);
  }
  return std::nullopt;
}

// "KeyQ" and "Digit7", the key's place whatever the layout.
std::optional<Key> placed_key(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && is_letter(code[3])) return key_of(code[3]);
  // A digit's Key value is its character code, so "Digit7" becomes the same key as a typed '7'.
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && is_digit(code[5])) return static_cast<Key>(code[5]);
  return named_key(code);
}

}  // namespace

std::optional<Key> game_key(std::string_view key, std::string_view code) {
  // The character goes before the place: where a layout types "a" on the key coded "KeyQ", the
  // result is the A key. A Cyrillic letter takes two bytes in UTF-8, so it fails both length tests
  // and is settled by its code.
  if (key.size() == 1 && is_letter(key[0])) return key_of(key[0]);
  // Digits and the other printable characters typed are their own codes.
  if (key.size() == 1 && key[0] > ' ' && key[0] < 127) return static_cast<Key>(key[0]);
  // A space reaches this point because the range above starts after ' '; the table turns it into
  // Key::Space.
  if (const std::optional<Key> named = named_key(key)) return named;
  return placed_key(code);
}

TouchPoint to_touch_space(double x, double y, double w, double h) {
  // A canvas without size would lead to a division by zero; (-1, -1) lies outside the touch space.
  if (w <= 0 || h <= 0) return {-1, -1};
  const screen::Area area = screen::letterbox(w, h);
  // On a 1000 x 480 canvas the game area is 320 x 480 with its left edge at 340, so x = 500
  // becomes (500 - 340) * 640 / 320 = 320, the middle.
  return {(x - area.x) * screen::kWidth / area.w, (y - area.y) * screen::kHeight / area.h};
}

}  // namespace lajur::web
