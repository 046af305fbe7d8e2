// The settings screen (`room_setting`): the music-drop and vibration
// switches, each a box and a label that turn into their ON or OFF
// counterparts, and the five fret-distance steps, at most one chosen. A tap
// takes effect four frames later, when the setting and its file change
// together; a second tap within those frames restarts the wait. `setting_read`
// loads the three settings files when it is created.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::menus {

void register_settings(Registry& r);

}  // namespace lajur::menus
