#include "platform/device/key.hpp"

#include <cctype>

namespace lajur {

namespace {
struct NamedKey {
  std::string_view name;
  Key key;
};
constexpr NamedKey kNamedKeys[] = {
    {"SPACE", Key::Space}, {"UP", Key::Up}, {"DOWN", Key::Down}, {"CTRL", Key::Ctrl}, {"BACK", Key::Back},
};

bool same_upper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}
}  // namespace

std::optional<Key> key_from_name(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (std::isalnum(static_cast<unsigned char>(c))) return key_of(c);
    return std::nullopt;
  }
  for (const auto& nk : kNamedKeys)
    if (same_upper(name, nk.name)) return nk.key;
  return std::nullopt;
}

std::string key_name(Key k) {
  for (const auto& nk : kNamedKeys)
    if (nk.key == k) return std::string(nk.name);
  return std::string(1, static_cast<char>(k));
}

}  // namespace lajur
