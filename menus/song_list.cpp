#include "menus/song_list.hpp"

#include <string>

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "core/saved_files.hpp"
#include "platform/engine/world.hpp"

namespace lajur::menus {

namespace {

void enter_song_list(World& w) {
  core::Globals& g = core::globals(w);
  core::clear_all_scores(w);
  g.combo = g.tinggal = g.dapat = 0;
  core::all_music_gain(w, 1);
}

void add_readers(Registry& r) {
  for (int s = 0; s < core::kPlayableCount; ++s) {
    const core::SongSlot& slot = core::slot(s);
    KindDesc reader{.name = std::string(slot.high_score_reader), .visible = false, .param = s,
                    .on_create = [s](World& w, Instance&) { core::read_high_score(w, s); }};
    if (slot.high_score_reader == "read_buka_dikit")
      reader.on_key_pressed.push_back({Key::Back, [](World& w, Instance&) { w.goto_room("menu"); }});
    r.add(std::move(reader));
    if (slot.lockable())
      r.add({.name = std::string(slot.unlock_reader), .visible = false, .param = s,
             .on_create = [s](World& w, Instance&) { core::read_unlock(w, s); }});
  }
}

}  // namespace

void register_song_list(Registry& r) {
  r.add_creation_code("list_lagu", enter_song_list);
  add_readers(r);
}

}  // namespace lajur::menus
