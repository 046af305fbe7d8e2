// The dump's "timing" object: the player's offsets, the hits of this frame
// and the figures the result room shows of the play so far.
#pragma once

#include "core/globals.hpp"
#include "platform/headless/json.hpp"

namespace lajur::app {

void write_timing(headless::Json& j, const core::Globals& g, long frame);

}  // namespace lajur::app
