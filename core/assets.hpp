// Where the game's own generated files (charts, music, pictures) are found.
#pragma once

#include <string>

namespace lajur::core {

// The build's asset folder unless set_asset_dir() or LAJUR_ASSETS says otherwise.
const std::string& asset_dir();
void set_asset_dir(std::string dir);

}  // namespace lajur::core
