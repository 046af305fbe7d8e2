// The desktop front end: the game session handed to the desktop backend's run.
#pragma once

#include "app/options.hpp"

namespace lajur::app {

// Runs the game until it quits, the window closes or --frames runs out.
// Returns the process's exit code: 1 when there is no display or no GL.
int run_desktop(const Options& options);

}  // namespace lajur::app
