// Headless scripts on any bytes: every action read is one the backend can
// apply (a touch id the input holds, a finite place), or the script is
// refused naming its line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/headless/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using lajur::headless::ScriptAction;
  std::optional<lajur::headless::ScriptError> error;
  const auto actions =
      lajur::headless::parse_script(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (error) {
    if (!actions.empty() || error->line < 1 || error->message.empty()) std::abort();
    return 0;
  }
  long frame = 0;
  for (const ScriptAction& a : actions) {
    if (a.frame < frame || a.line < 1) std::abort();
    frame = a.frame;
    const bool touch =
        a.type == ScriptAction::TouchDown || a.type == ScriptAction::TouchMove || a.type == ScriptAction::TouchUp;
    if (touch && a.touch_id < 0) std::abort();
    if (touch && (!std::isfinite(a.x) || !std::isfinite(a.y))) std::abort();
  }
  return 0;
}
