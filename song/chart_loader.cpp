#include "song/chart_loader.hpp"

#include "core/assets.hpp"
#include "core/catalogue.hpp"
#include "platform/engine/world.hpp"
#include "platform/ini/ini.hpp"
#include "platform/ini/placed.hpp"
#include "play/rig.hpp"

namespace lajur::song {

std::string chart_path(World& w, const std::string& chart_name) {
  const std::string own = "charts/" + chart_name;
  if (w.ini().file_exists(own)) return own;
  return core::asset_dir() + "/charts/" + chart_name;
}

int load_chart(World& w, const std::string& path) {
  ini::Service& ini = w.ini();
  ini.open(path);
  const std::vector<PlacedInstance> entries = ini::read_placed(ini.document());
  ini.close();
  int placed = 0;
  for (const PlacedInstance& entry : entries) {
    const KindId kind = entry.kind.empty() ? kNoKind : w.kind_id(entry.kind);
    if (kind == kNoKind) continue;  // not an object: nothing for this entry
    w.create(kind, entry.x, entry.y);
    ++placed;
  }
  return placed;
}

void register_chart_loader(Registry& r) {
  r.add({.name = "load_lagu",
         .visible = false,
         .on_create =
             [](World& w, Instance& self) {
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
