/*
 * Turns script text into a list of actions sorted by frame. parse_script() splits each line into
 * words, finds the action in a table, takes off a trailing time, checks the argument count and
 * only then lets read_args() fill in the action. The helpers report trouble as a message, with an
 * empty string meaning success, and parse_script() adds the line number. The first bad line
 * rejects the whole script.
 */
#include "platform/headless/script.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace lajur::headless {

std::optional<long> parse_whole_number(const std::string& text) {
  // strtol converts nothing in an empty text and leaves `end` on the terminator, which would pass
  // the check below as 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would reject
  // a good number.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // "12x" stops at the x, and a number too large for long sets errno; both give nullopt.
  if (*end != '\0' || errno != 0) return std::nullopt;
  return v;
}

namespace {

// `out` is written only on success, so a failed parse leaves the caller's value as it was.
bool parse_long(const std::string& s, long* out) {
  const std::optional<long> v = parse_whole_number(s);
  if (v) *out = *v;
  return v.has_value();
}

bool parse_double(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Refuses trailing text such as "1.5x", the words "inf" and "nan", and an overflow such as
  // "1e999".
  if (*end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

struct ActionName {
  std::string_view name;
  ScriptAction::Type type;
  // Counts the words after the action name, without the optional `@E`.
  size_t args;
};

bool is_timed(ScriptAction::Type t) {
  using A = ScriptAction;
  return t == A::Press || t == A::Release || t == A::TouchDown || t == A::TouchMove || t == A::TouchUp;
}

// The optional `@E` at the end of a key or touch action; an error message or empty.
std::string take_time_within_frame(ScriptAction& a, std::vector<std::string>& w) {
  // With fewer than three words there is nothing after the action name, so there can be no time to
  // take.
  if (w.size() < 3 || w.back().empty() || w.back()[0] != '@') return {};
  // Copied because pop_back() destroys the word, and the messages below still quote it.
  const std::string given = w.back();
  w.pop_back();
  if (!is_timed(a.type)) return "only key and touch actions take a time within the frame, not '" + given + "'";
  // "@0.25" stores 0.25 in `before`; "@1" is out of range, and a bare "@" fails as an empty
  // number.
  if (!parse_double(given.substr(1), &a.before) || !(a.before >= 0 && a.before < 1))
    return "a time within the frame is @E with 0 <= E < 1 (frames before the action's frame), not '" + given + "'";
  return {};
}
// A new action needs a row here, a case in read_args() and, if it may carry `@E`, a place in
// is_timed().
constexpr ActionName kActions[] = {
    {"press", ScriptAction::Press, 1},          {"release", ScriptAction::Release, 1},
    {"touch-down", ScriptAction::TouchDown, 3}, {"touch-move", ScriptAction::TouchMove, 3},
    {"touch-up", ScriptAction::TouchUp, 1},     {"suspend", ScriptAction::Suspend, 0},
    {"network", ScriptAction::Network, 1},      {"answer", ScriptAction::Answer, 1},
    {"autoplay", ScriptAction::Autoplay, 1},    {"wheel", ScriptAction::Wheel, 1},
};

// Reads the arguments of one action; returns an error message or empty.
std::string read_args(ScriptAction& a, const std::vector<std::string>& args) {
  // Indexing `args` is unchecked here: parse_script() has already matched its size to the table,
  // so a count changed there must agree with these cases.
  switch (a.type) {
    case ScriptAction::Press:
    case ScriptAction::Release: {
      // A script stands for the devices, and no device sends a virtual code.
      auto k = key_from_name(args[0]);
      if (k && is_virtual(*k)) k.reset();
      if (!k)
        return "unknown key '" + args[0] +
               "' (a letter, a digit or another character, SPACE, UP, DOWN, LEFT, RIGHT, CTRL, BACK, ENTER, "
               "PAGEUP, PAGEDOWN, HOME, END, TAB, SHIFT, ALT, BACKSPACE, DELETE, INSERT, F1 to F12, PAD0 to "
               "PAD23, PAD_UP, PAD_DOWN, PAD_LEFT or PAD_RIGHT)";
      a.key = *k;
      return {};
    }
    case ScriptAction::TouchDown:
    case ScriptAction::TouchMove:
    case ScriptAction::TouchUp: {
      long id = 0;
      // Ids are the input's ints: a larger one would wrap onto another finger.
      if (!parse_long(args[0], &id) || id < 0 || id > std::numeric_limits<int>::max())
        return "touch id must be a whole number from 0 to " + std::to_string(std::numeric_limits<int>::max()) +
               ", not '" + args[0] + "'";
      a.touch_id = static_cast<int>(id);
      // A release has only its id; reading args[1] would run past the end.
      if (a.type == ScriptAction::TouchUp) return {};
      if (!parse_double(args[1], &a.x) || !parse_double(args[2], &a.y))
        return "touch position must be two finite numbers";
      return {};
    }
    case ScriptAction::Suspend: return {};
    case ScriptAction::Wheel:
      if (!parse_double(args[0], &a.y)) return "wheel takes its steps as a number, not '" + args[0] + "'";
      return {};
    case ScriptAction::Network:
    case ScriptAction::Autoplay:
      if (args[0] != "on" && args[0] != "off") return "expected on or off, not '" + args[0] + "'";
      a.on = args[0] == "on";
      return {};
    case ScriptAction::Answer:
      if (args[0] != "ok" && args[0] != "cancel") return "expected ok or cancel, not '" + args[0] + "'";
      a.on = args[0] == "ok";
      return {};
  }
  return {};
}

}  // namespace

std::vector<ScriptAction> parse_script(std::string_view text, std::optional<ScriptError>* error) {
  std::vector<ScriptAction> actions;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  // `number` is captured by reference, so the error carries the line being read when it is called.
  // `error` must not be null; it is written only on failure.
  auto fail = [&](std::string message) {
    *error = ScriptError{number, std::move(message)};
    return std::vector<ScriptAction>{};
  };
  while (std::getline(in, line)) {
    ++number;
    // Cut before the split into words, so a comment needs no space in front: "5 press D#x" reads
    // as "5 press D". A line with only a comment ends up with no words and is skipped.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    ScriptAction a;
    a.line = number;
    if (!parse_long(w[0], &a.frame) || a.frame < 0)
      return fail("frame must be a whole number >= 0, not '" + w[0] + "'");
    if (w.size() < 2) return fail("missing action after the frame number");
    const auto* found =
        std::find_if(std::begin(kActions), std::end(kActions), [&](const ActionName& n) { return n.name == w[1]; });
    if (found == std::end(kActions)) return fail("unknown action '" + w[1] + "'");
    a.type = found->type;
    // Must come before the count, or the time would be taken for an argument. "120 press D @0.25"
    // has four words, three once the time is gone, which leaves one argument.
    if (std::string msg = take_time_within_frame(a, w); !msg.empty()) return fail(msg);
    const size_t given = w.size() - 2;
    const size_t wanted = a.type == ScriptAction::TouchUp ? 1 : found->args;
    if (given != wanted)
      return fail(w[1] + " takes " + std::to_string(wanted) + " argument" + (wanted == 1 ? "" : "s") + ", got " +
                  std::to_string(given));
    if (std::string msg = read_args(a, {w.begin() + 2, w.end()}); !msg.empty()) return fail(msg);
    actions.push_back(a);
  }
  // Lines may be written in any frame order. The sort must be stable so that a press and a release
  // on the same frame stay as written; `before` plays no part in the order.
  std::stable_sort(actions.begin(), actions.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
  return actions;
}

}  // namespace lajur::headless
