/*
 * Translates key names to codes and back through two shared tables, one of fixed names and one of
 * numbered blocks. Printable characters need no table entry, since their character code serves as
 * the key code. Names match in either letter case, while the way back gives the tables' own
 * spelling.
 */
#include "platform/device/key.hpp"

#include <cctype>

namespace lajur {

namespace {
struct NamedKey {
  std::string_view name;
  Key key;
};
constexpr NamedKey kNamedKeys[] = {
    {"SPACE", Key::Space},      {"UP", Key::Up},
    {"DOWN", Key::Down},        {"LEFT", Key::Left},
    {"RIGHT", Key::Right},      {"CTRL", Key::Ctrl},
    {"BACK", Key::Back},        {"ENTER", Key::Enter},
    {"PAGEUP", Key::PageUp},    {"PAGEDOWN", Key::PageDown},
    {"HOME", Key::Home},        {"END", Key::End},
    {"TAB", Key::Tab},          {"SHIFT", Key::Shift},
    {"ALT", Key::Alt},          {"BACKSPACE", Key::Backspace},
    {"DELETE", Key::Delete},    {"INSERT", Key::Insert},
    {"PAD_UP", Key::PadUp},     {"PAD_DOWN", Key::PadDown},
    {"PAD_LEFT", Key::PadLeft}, {"PAD_RIGHT", Key::PadRight},
};

// The numbered blocks: a prefix, the first code and how many.
struct NumberedKeys {
  std::string_view prefix;
  Key first;
  int first_number, count;
};
constexpr NumberedKeys kNumbered[] = {
    {"F", Key::F1, 1, kFunctionKeys},
    {"PAD", Key::Pad0, 0, kPadButtons},
    {"VIRTUAL", Key::Virtual0, 0, kVirtualKeys},
};

// Only the first argument is raised to upper case, so the second must already be, as the table
// entries are. The cast matters because std::toupper is undefined for negative char values.
bool same_upper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// Lower-case letters are left out because letters go by their upper-case code; the space is left
// out because it has a name.
bool printable(int c) { return c > ' ' && c < 127 && !(c >= 'a' && c <= 'z'); }

// "F5" leaves the digits 5, an offset of 4 from the block's first number 1, and so the code four
// after Key::F1. A number outside the block gives nothing.
std::optional<Key> numbered(std::string_view name) {
  for (const NumberedKeys& n : kNumbered) {
    if (name.size() <= n.prefix.size() || !same_upper(name.substr(0, n.prefix.size()), n.prefix)) continue;
    const std::string_view digits = name.substr(n.prefix.size());
    // Leading zeros are refused, so "F05" is no key although "F5" and "PAD0" are.
    if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) continue;
    int number = 0;
    bool all_digits = true;
    for (char c : digits) {
      all_digits = all_digits && std::isdigit(static_cast<unsigned char>(c));
      // A character that is no digit still changes number, but all_digits then bars the result.
      number = number * 10 + (c - '0');
    }
    const int offset = number - n.first_number;
    if (all_digits && offset >= 0 && offset < n.count) return static_cast<Key>(key_index(n.first) + offset);
  }
  return std::nullopt;
}

}  // namespace

// A single character is settled here and never reaches the tables, so "F" is the letter and "F1"
// the function key. An empty name matches nothing.
std::optional<Key> key_from_name(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (std::isalpha(static_cast<unsigned char>(c))) return key_of(c);
    if (printable(c)) return static_cast<Key>(c);
    return std::nullopt;
  }
  for (const auto& nk : kNamedKeys)
    if (same_upper(name, nk.name)) return nk.key;
  return numbered(name);
}

std::string key_name(Key k) {
  for (const auto& nk : kNamedKeys)
    if (nk.key == k) return std::string(nk.name);
  for (const NumberedKeys& n : kNumbered) {
    // The reverse of numbered(): four past Key::F1 gives 1 + 4, hence "F5".
    const int offset = key_index(k) - key_index(n.first);
    if (offset >= 0 && offset < n.count) return std::string(n.prefix) + std::to_string(n.first_number + offset);
  }
  if (printable(key_index(k))) return std::string(1, static_cast<char>(k));
  // An empty string marks a code that has no name.
  return {};
}

}  // namespace lajur
