// Input scripts for the headless runner: one action a line, `FRAME ACTION
// ARGS`, `#` starting a comment. An action at frame F is seen by frame F's
// handlers. A key or touch action may end with `@E`, the time it happened
// within the frame: E frames (0 <= E < 1) before frame F, so that
// `120 press D @0.25` presses D 4.2 ms before frame 120.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/key.hpp"

namespace lajur::headless {

struct ScriptAction {
  enum Type { Press, Release, TouchDown, TouchMove, TouchUp, Suspend, Network, Answer, Autoplay, Wheel };
  long frame = 0;
  Type type = Press;
  Key key = Key::Space;
  int touch_id = 0;
  double x = 0, y = 0;  // a touch's place; a wheel's steps in y
  bool on = true;       // network on, answer ok, autoplay on
  double before = 0;    // @E: frames before FRAME that it happened
  int line = 0;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// A whole number in base 10 and nothing else ("12", "-3"); nullopt otherwise.
// The command line reads its numbers the same way.
std::optional<long> parse_whole_number(const std::string& text);

// Parses a whole script; actions come out in frame order (ties keep line order).
std::vector<ScriptAction> parse_script(std::string_view text, std::optional<ScriptError>* error);

}  // namespace lajur::headless
