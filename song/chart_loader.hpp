// The chart loader: reads a chart file (a placed-object file, see
// platform/ini/placed.hpp) into instances when a room starts, and puts the
// chart objects to sleep one frame later. A player's own chart in the data folder's charts/
// takes the place of ours.
#pragma once

#include <string>

#include "platform/engine/kind.hpp"

namespace lajur {
class World;
}

namespace lajur::song {

void register_chart_loader(Registry& r);
// The file a chart name is read from: "charts/<name>" in the data folder when
// the player put one there, otherwise the game's own.
std::string chart_path(World& w, const std::string& chart_name);
// Places every entry of the chart; returns how many were placed.
int load_chart(World& w, const std::string& path);

}  // namespace lajur::song
