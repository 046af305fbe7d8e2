// The desktop front end: the game in an SDL2 window with the GL renderer.
#pragma once

#include "app/options.hpp"

namespace lajur::desktop {

// Runs the game until it quits, the window closes or --frames runs out.
// Returns the process's exit code: 1 when there is no display or no GL.
int run(const app::Options& options);

}  // namespace lajur::desktop
