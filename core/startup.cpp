#include "core/startup.hpp"

#include "core/globals.hpp"
#include "platform/engine/world.hpp"

namespace lajur::core {

void register_startup(Registry& r) {
  r.add({.name = "alarm_pengenalan",
         .visible = false,
         .on_create =
             [](World& w, Instance& self) {
               globals(w).give_start_values();
               w.set_timer(self, 0, kStartFrames);
               // Every frame is drawn straight to the screen: there is no off-screen surface to switch off.
             },
         .on_timer = {[](World& w, Instance&) { w.goto_room("menu"); }}});
}

bool start_game(World& w, std::string_view room) {
  if (room.empty()) return w.start(kStartRoom);
  if (!w.rooms().find(room)) return false;
  globals(w).give_start_values();
  return w.start(room);
}

}  // namespace lajur::core
