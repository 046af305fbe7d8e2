// The latency calibration, ours, reached from the settings screen, in two
// parts. `room_kalibrasi`: our click track plays and the player taps any
// key, touch, controller button or the screen on every click; the taps are
// timed from their events, against the click nearest to each, and once 16
// remain with the outliers dropped the screen shows the offset and its
// spread, to nudge in 1 ms and 10 ms steps, accept or retry.
// `room_kalibrasi_layar`: the same clicks on the highway, each a yellow note
// that reaches its fret on the click and lights it; the player nudges the
// display offset until light and click agree. Each part's accept stores
// both offsets in "kalibrasi.ini"; the back key leads to the settings.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::menus {

inline constexpr const char* kCalibrationRoom = "room_kalibrasi";
inline constexpr const char* kDisplayCalibrationRoom = "room_kalibrasi_layar";

void register_calibration(Registry& r);

}  // namespace lajur::menus
