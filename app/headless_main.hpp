// `lajur --headless`, the headless front end: the game session on the
// deterministic backend, fed by a script, printing state dumps. Nothing but
// the dumps goes to stdout.
#pragma once

#include <iosfwd>

#include "app/options.hpp"

namespace lajur::app {

// Returns the process exit code: 0, or 2 for a bad argument or script line.
int run_headless(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace lajur::app
