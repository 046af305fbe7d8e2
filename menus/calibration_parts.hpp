// What the calibration's two parts share: the click track's start, their
// buttons, the offsets as the player reads them, and leaving.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/calibration.hpp"
#include "core/focus.hpp"
#include "platform/engine/kind.hpp"

namespace lajur {
class World;
}

namespace lajur::menus::calibration {

// When the click track cannot be had (on the page: offline, not kept).
inline constexpr std::string_view kClicksUnavailable =
    "Bunyi klik tidak bisa dimuat. Periksa koneksi internet Anda, lalu coba lagi.";

// The nudges, in milliseconds, as their buttons stand left to right.
inline constexpr std::array<double, 4> kNudges = {-10, -1, 1, 10};

// The choices' pictures hold their labels as frames.
enum Choice : int { kRetry, kAccept, kSave };

// A button of the calibration: its picture's frame is its label; it acts on
// a touch released over it, and only while `shown` says so.
struct ButtonDesc {
  std::string name, picture;
  int frame = 0;
  double w = 0, h = 0;
  bool overlay = false;  // drawn in the 640 x 480 overlay over the highway
  bool (*shown)(World&) = nullptr;
  void (*act)(World&, int frame) = nullptr;
};
KindDesc button(const ButtonDesc& b);
// What the focus moves over: the buttons shown now, top to bottom, left to right.
void shown_buttons(World& w, core::FocusItems& items);

// "+23 ms", "-4 ms", "0 ms".
std::string signed_ms(double ms);

// Gets the click track ready and, once it is, starts it; false while it is
// not ready, and the phase says why.
bool click_track_started(World& w);
// Stores the offsets as calibrated so far.
void store(World& w);
// Back to the settings, the click track stopped.
void leave(World& w);

void register_display_part(Registry& r);

}  // namespace lajur::menus::calibration
