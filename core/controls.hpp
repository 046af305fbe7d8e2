// The player's controls: which key and which controller button play each
// lane and go back, and the lefty flip that mirrors the lanes. The rules
// of play listen to each lane's own code, which no device sends; aliases in
// the input make the chosen keys stand for those codes, so the touch keys
// and the autoplay bot drive the lanes whatever the keys are. Kept in
// "kontrol.ini" of ours; the defaults are A S D F G and Escape.
//
// Keyboard keys go by place (the first plays the lane drawn leftmost, so the
// flip mirrors them too); a controller's buttons go by colour, as a guitar's
// frets do.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/input.hpp"
#include "platform/device/key.hpp"

namespace lajur {
class World;
}

namespace lajur::core {

inline constexpr int kControlLanes = 5;
// What a player binds: the five lanes, then the back key.
inline constexpr int kBackAction = kControlLanes;
inline constexpr int kActionCount = kControlLanes + 1;

inline constexpr std::string_view kControlsFile = "kontrol.ini";

// The code the rules of a lane (0 green to 4 orange) listen to.
constexpr Key lane_key(int lane) { return virtual_key(lane); }

// The lane drawn at a place (0 leftmost), and the place a lane is drawn at.
constexpr int lane_at(int place, bool lefty) { return lefty ? kControlLanes - 1 - place : place; }
constexpr int place_of(int lane, bool lefty) { return lane_at(lane, lefty); }

struct Controls {
  // Keyboard: the lanes by place from the left as drawn, then back.
  std::array<Key, kActionCount> keys{};
  // Controller: the lanes by colour, green to orange, then back.
  std::array<Key, kActionCount> buttons{};
  bool lefty = false;

  static Controls defaults();
  bool operator==(const Controls&) const = default;
  // What the input's aliases must be for these controls.
  std::vector<KeyAlias> aliases() const;
};

// The lanes as the controls screen shows them, green to orange.
inline constexpr std::array<std::string_view, kControlLanes> kLaneNames = {"hijau", "merah", "kuning", "biru",
                                                                           "oranye"};
inline constexpr std::array<std::uint32_t, kControlLanes> kLaneColours = {0x2ECC40, 0xFF4136, 0xFFDC00, 0x1E8CFF,
                                                                          0xFF851B};

// The controls screen's state: the action waiting for its new key (-1:
// none) since which frame, and what the screen last said.
struct ControlsEditing {
  enum class Tone { Prompt, Refused, Done };
  int capturing = -1;
  long since = -1;
  std::string message;
  Tone tone = Tone::Prompt;
};

// Why `key` cannot be what `action` is bound to (a key or a controller
// button, whichever it is), in the player's words; empty when it can.
std::string refusal(const Controls& c, int action, Key key);
// Binds it when nothing refuses; the refusal otherwise.
std::string bind(Controls& c, int action, Key key);

// A key's name as the controls screen shows it ("A", "Spasi", "Pad A").
std::string key_label(Key k);

// The session's controls: read at start (defaults for a missing, broken or
// clashing file), put into the input, and saved whole after every change.
void load_controls(World& w);
void apply_controls(World& w);
void save_controls(World& w);

}  // namespace lajur::core
