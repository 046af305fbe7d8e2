// The web backend's run function: WebGL2 on the page's canvas with the GL
// renderer, the browser's main loop, Web Audio and the page's device
// services, for a game that comes as callbacks (platform/engine/
// front_end.hpp). No Emscripten header comes through here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/front_end.hpp"

namespace lajur::web {

struct RunDesc {
  std::string asset_dir;                // the preloaded package: art/, sounds/, charts/
  std::string data_dir;                 // the saved files, kept in IndexedDB
  std::vector<std::string> song_music;  // fetched from the site's music/; the clock follows them
  double slow_draw_ms = 0;              // every fourth picture takes this much longer
  FrontEndCallbacks game;
  // The browser tests' hooks: the game's state as JSON, and every instance of a kind.
  std::function<std::string()> state;
  std::function<std::string(std::string_view kind)> find;
};

// Starts the game on the page and hands its loop to the browser; returns at
// once while the page runs it. Returns 1 after saying on the page what kept
// it from starting.
int run(const RunDesc& desc);

// The address's search part ("?room=menu"), as the page was opened with.
std::string page_query();
// Says on the page (and on stderr) why the game cannot start; returns 1.
int show_problem(const std::string& text);

}  // namespace lajur::web
