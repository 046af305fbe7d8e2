/*
 * Assembles the game's data: registers the kinds, finalizes the registry, loads the room layouts
 * and checks the objects they place. Trouble from each step is added to one string instead of
 * stopping the build, so a caller has to look at problems before it relies on the rest.
 */
#include "app/game.hpp"

#include "app/rooms.hpp"
#include "core/startup.hpp"
#include "feedback/hit_effects.hpp"
#include "feedback/milestones.hpp"
#include "feedback/play_overlay.hpp"
#include "menus/calibration.hpp"
#include "menus/controls_screen.hpp"
#include "menus/main_menu.hpp"
#include "menus/settings.hpp"
#include "menus/song_list.hpp"
#include "play/hits.hpp"
#include "play/rig.hpp"
#include "song/chart_loader.hpp"
#include "song/pause.hpp"
#include "song/results.hpp"
#include "song/song_room.hpp"
#include "tools/recording.hpp"

namespace lajur::app {

void register_game(Registry& r) {
  core::register_startup(r);
  play::register_rig(r);
  play::register_hits(r, {feedback::show_tap_hit, feedback::show_flame, feedback::switch_panels});
  feedback::register_play_overlay(r);
  feedback::register_hit_effects(r);
  feedback::register_milestones(r);
  menus::register_song_list(r);
  menus::register_settings(r);
  menus::register_controls_screen(r);
  menus::register_calibration(r);
  menus::register_main_menu(r);
  song::register_song_rooms(r);
  song::register_chart_loader(r);
  song::register_pause(r);
  song::register_results(r);
  tools::register_tools(r);
}

namespace {

GameData build() {
  GameData g;
  register_game(g.kinds);
  for (const std::string& p : g.kinds.finalize()) g.problems += p + "\n";
  g.rooms = load_rooms(&g.problems);
  // Needs both the finalized kinds and the loaded rooms, so it comes last. A room "hall" placing
  // an unregistered "lamp" adds the line: hall: unknown object 'lamp'.
  for (const RoomDesc& room : g.rooms.all())
    for (const PlacedInstance& p : room.instances)
      if (g.kinds.find(p.kind) == kNoKind) g.problems += room.name + ": unknown object '" + p.kind + "'\n";
  return g;
}

}  // namespace

const GameData& game_data() {
  // A local static: built on the first call, once even if threads race to it, and later calls
  // return the same object.
  static const GameData data = build();
  return data;
}

}  // namespace lajur::app
