/*
 * Turns a chart file into instances and puts them to sleep. When load_lagu is created it picks the
 * chart for the room's slot, resolves the path, places the entries and arms a one-frame timer that
 * sleeps the chart kinds. The shared placing_chart flag is up while entries are being placed, so
 * that a load_lagu listed inside a chart does not load a chart of its own.
 */
#include "song/chart_loader.hpp"

#include <iostream>

#include "core/assets.hpp"
#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "platform/ini/ini.hpp"
#include "platform/ini/placed.hpp"
#include "play/chart_placement.hpp"
#include "play/rig.hpp"

namespace lajur::song {

std::string chart_path(World& w, const std::string& chart_name) {
  const std::string own = "charts/" + chart_name;
  if (w.ini().file_exists(own)) return own;
  return core::asset_dir() + "/charts/" + chart_name;
}

namespace {

// The chart's entries, or none when the file is past a bound (said on stderr).
std::vector<PlacedInstance> read_chart(ini::Service& ini, const std::string& path) {
  ini.open(path, play::kMaxChartFileBytes);
  const bool too_large = ini.found() == ini::Stored::State::TooLarge;
  // One entry beyond the limit is requested, so that a chart of exactly kMaxChartEntries passes
  // while a longer one shows up as too many.
  std::vector<PlacedInstance> entries = ini::read_placed(ini.document(), play::kMaxChartEntries + 1);
  ini.close();
  if (too_large || entries.size() > play::kMaxChartEntries) {
    std::cerr << "lajur: the chart " << path << " is not loaded: it is longer than "
              << (too_large ? std::to_string(play::kMaxChartFileBytes >> 20) + " MB"
                            : std::to_string(play::kMaxChartEntries) + " entries")
              << ", more than any song\n";
    return {};
  }
  return entries;
}

}  // namespace

int load_chart(World& w, const std::string& path) {
  const std::vector<PlacedInstance> entries = read_chart(w.ini(), path);
  bool& placing = core::globals(w).placing_chart;
  // Only the call that raised the flag lowers it; a nested call leaves it up for the rest of the
  // outer chart.
  const bool outer = !placing;
  placing = true;
  int placed = 0;
  for (const PlacedInstance& entry : entries) {
    const KindId kind = entry.kind.empty() ? kNoKind : w.kind_id(entry.kind);
    if (kind == kNoKind) continue;  // not an object: nothing for this entry
    w.create(kind, entry.x, entry.y);
    ++placed;
  }
  if (outer) placing = false;
  return placed;
}

void register_chart_loader(Registry& r) {
  r.add({.name = "load_lagu",
         .visible = false,
         .on_create =
             [](World& w, Instance& self) {
               if (core::globals(w).placing_chart) return;  // placed by a chart: it only stands there
               const int slot = w.room().slot;
               // A room of no song plays the generic chart, the tenth slot's.
               const int chart_slot = slot >= 0 ? slot : core::kChartOnlySlot;
               const std::string chart(core::slot(chart_slot).chart_file);
               load_chart(w, chart_path(w, chart));
               w.set_timer(self, 0, 1);
             },
         .on_timer = {[](World& w, Instance&) { w.sleep_all(play::rig_kinds().chart); }}});
}

}  // namespace lajur::song
