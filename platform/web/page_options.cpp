/*
 * Turns the query of the page's address into command-line arguments. query_to_args splits it into
 * pairs, decodes each name and value, and hands them to add_pair, which checks them against kKeys
 * and appends to the shared argument list. The first refused pair ends the work, and its message
 * is returned in place of any arguments. "?room=menu&autoplay=1" becomes --room, menu, --autoplay.
 */
#include "platform/web/page_options.hpp"

#include <algorithm>
#include <array>

namespace lajur::web {

namespace {

enum class Takes { Flag, Value, OptionalValue };

struct QueryKey {
  std::string_view name;
  Takes takes;
};

constexpr std::array<QueryKey, 6> kKeys{{
    {"room", Takes::Value},
    {"slow-draw", Takes::Value},
    {"autoplay", Takes::Flag},
    {"record", Takes::OptionalValue},
    {"debug-fps", Takes::Flag},
    {"prototype-frets", Takes::Flag},
}};

// What a page cannot do: it has no script file, no stdout and one data folder.
constexpr std::array<std::string_view, 5> kHeadlessOnly{"headless", "script", "dump", "frames", "data-dir"};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A flag is on for "", "1", "true", "on" or "yes", off for "0", "false", "off" or "no".
int flag_value(const std::string& v) {
  static constexpr std::array<std::string_view, 5> on{"", "1", "true", "on", "yes"};
  static constexpr std::array<std::string_view, 4> off{"0", "false", "off", "no"};
  if (std::find(on.begin(), on.end(), v) != on.end()) return 1;
  if (std::find(off.begin(), off.end(), v) != off.end()) return 0;
  return -1;
}

// Returns an empty string on success and otherwise the message to show; args grows only on
// success. A repeated option is appended again, in the order of the address.
std::string add_pair(const std::string& name, const std::string& value, bool had_equals,
                     std::vector<std::string>* args) {
  // Tested before kKeys so that these names get their own message and not "unknown option".
  if (std::find(kHeadlessOnly.begin(), kHeadlessOnly.end(), name) != kHeadlessOnly.end())
    return "'" + name + "' is an option of the headless runner, not of the page";
  const auto key = std::find_if(kKeys.begin(), kKeys.end(), [&](const QueryKey& k) { return k.name == name; });
  if (key == kKeys.end()) return "unknown option '" + name + "' in the address";
  // The command line would read such a value as an option of its own (record=--headless).
  if (key->takes != Takes::Flag && !value.empty() && value.front() == '-')
    return "the value of '" + name + "' cannot start with '-' ('" + value + "')";
  switch (key->takes) {
    case Takes::Flag: {
      const int on = flag_value(value);
      if (on < 0) return "'" + name + "' is 1 or 0, not '" + value + "'";
      // An off flag adds nothing, so autoplay=0 equals leaving it out.
      if (on) args->push_back("--" + name);
      return {};
    }
    case Takes::Value:
      if (value.empty()) return "'" + name + "' needs a value, as in " + name + "=menu";
      args->push_back("--" + name);
      args->push_back(value);
      return {};
    case Takes::OptionalValue: {
      // record=1 takes the default, record=0 leaves it off, record=NAME names it.
      const int on = had_equals ? flag_value(value) : 1;
      if (on == 0) return {};
      args->push_back("--" + name);
      // Only a value that is no flag word is passed on: record=take1 gives --record and take1,
      // record=yes gives --record alone. A recording can therefore not be named "no" or "1" here.
      if (on < 0) args->push_back(value);
      return {};
    }
  }
  return {};
}

}  // namespace

std::string decode_query_part(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < part.size() && hex_digit(part[i + 1]) >= 0 && hex_digit(part[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, 'A'. The result is not read again, so "%252B" ends as "%2B".
      out += static_cast<char>(hex_digit(part[i + 1]) * 16 + hex_digit(part[i + 2]));
      i += 2;
    } else {
      out += c;  // a stray '%' stays as it is
    }
  }
  return out;
}

QueryArgs query_to_args(std::string_view query) {
  QueryArgs r;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Without a further '&' the rest becomes empty, which ends the loop after this pair.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    // Only the first '=' separates, so record=a=b has the value "a=b".
    const size_t eq = pair.find('=');
    // Decoding comes after the splitting, so an encoded "%26" or "%3D" stays part of its name or
    // value instead of dividing the pair.
    const std::string name = decode_query_part(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : decode_query_part(pair.substr(eq + 1));
    r.error = add_pair(name, value, eq != std::string_view::npos, &r.args);
    if (!r.error.empty()) {
      // Arguments of earlier pairs are dropped too, so a caller never gets half a command line
      // together with an error.
      r.args.clear();
      return r;
    }
  }
  return r;
}

}  // namespace lajur::web
