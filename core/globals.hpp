// The game's globals: every value that more than one object needs, lasting
// for the whole run across rooms. One struct owned by the world, plus a table
// from each global's own name ("global.scorepusaka") to its field, used by
// the state dump and by tests.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/calibration.hpp"
#include "core/catalogue.hpp"
#include "core/controls.hpp"
#include "core/focus.hpp"
#include "core/run_options.hpp"
#include "core/timing.hpp"
#include "platform/engine/world.hpp"

namespace lajur::core {

enum TouchKeyHandle : int {
  kHijau,
  kMerahhh,
  kKuning,
  kBiru,
  kOranye,
  kFb,
  kTw,
  kRumah,
  kUlang,
  kMulailagi,
  kTouchKeyHandles
};

struct Globals final : WorldState {
  // Settings.
  double suara = 0, getar = 0;
  std::array<double, 5> ccm{};
  // Play state.
  double jalan = 0, combo = 0, combo_ke20 = 0, dapat = 0, tinggal = 0;
  // Per song slot (index 0 is slot 1); unlock flags exist for lockable slots only.
  std::array<double, kSlotCount> score{}, high_score{}, active{}, unlock{};
  // Set by the Part that uses them, before any use.
  std::optional<std::string> banner_id;
  std::array<std::optional<double>, kTouchKeyHandles> touch_key{};

  // Ours, not the game's globals (the dump's "globals" leave them out): the
  // last play's hit timing and the player's calibrated offsets.
  TimingRecord timing;
  Calibration calibration;
  CalibrationScreen calibrating;

  // False until the start-up gives every global its start value.
  bool started = false;
  // While a chart's entries are placed: a chart loader placed by one does not load again.
  bool placing_chart = false;
  // No global of the game's but as lasting: what this run was asked for,
  // and the player's controls (kept in a file of ours).
  RunOptions run;
  Controls controls = Controls::defaults();
  ControlsEditing controls_editing;
  // Where the focus of the screen shown stands.
  FocusState focus;

  // The start-up's values.
  void give_start_values();
};

inline Globals& globals(World& w) { return static_cast<Globals&>(w.state()); }
inline const Globals& globals(const World& w) { return static_cast<const Globals&>(const_cast<World&>(w).state()); }

// A global's value as the dump shows it: a number, a text, or nothing yet.
struct GlobalValue {
  std::optional<double> number;
  std::optional<std::string> text;
};

// Calls f for every global, in a fixed order, with its own name.
void each_global(const Globals& g, const std::function<void(std::string_view name, const GlobalValue&)>& f);
// The numeric global of that name, or nullptr.
double* find_global(Globals& g, std::string_view name);

}  // namespace lajur::core
