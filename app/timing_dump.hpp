// The dump's "timing" object: the player's offsets, the hits of this frame,
// the figures the result room shows of the play so far and the texts of our
// timing read-outs drawn in this frame.
#pragma once

#include "core/globals.hpp"
#include "platform/draw/draw.hpp"
#include "platform/headless/json.hpp"

namespace lajur::app {

void write_timing(headless::Json& j, const core::Globals& g, long frame, const Draw& draw);

}  // namespace lajur::app
