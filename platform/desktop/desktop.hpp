// The desktop backend's run function: an SDL2 window with the GL renderer,
// the loop, sound through SDL2_mixer and the desktop's device services, for
// a game that comes as callbacks (platform/engine/front_end.hpp). No SDL
// header comes through here.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/front_end.hpp"

namespace lajur::desktop {

struct RunDesc {
  std::string asset_dir;                // pictures in art/, sounds in sounds/ and music/
  std::string data_dir;                 // a player's own music in music/
  std::vector<std::string> song_music;  // the sounds the clock follows while they play
  long frames = -1;                     // stop after this many logic frames; -1: when the game quits
  double slow_draw_ms = 0;              // every fourth picture takes this much longer
  FrontEndCallbacks game;
};

// Runs until the game quits, the window closes or the frames run out.
// Returns the exit code: 0; 1 with no display or no GL; 2 when the game's
// init gave a problem.
int run(const RunDesc& desc);

}  // namespace lajur::desktop
