#include "tools/recording.hpp"

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "play/rig.hpp"
#include "tools/chart_saving.hpp"
#include "tools/laid_notes.hpp"
#include "tools/prototype_frets.hpp"
#include "tools/transport.hpp"

namespace lajur::tools {

namespace {

bool is_song_music(std::string_view music) {
  const int slot = core::slot_of_music(music);
  return slot >= 0 && core::slot(slot).playable();
}

std::string song_music_list() {
  std::string list;
  for (int s = 0; s < core::kPlayableCount; ++s) list += (s ? ", " : "") + std::string(core::slot(s).music);
  return list;
}

// The rig without its mover and without the miss line, so that laid notes stay where they were laid.
void place_rig(World& w, Instance& self) {
  for (const PlacedInstance& p : play::rig_layout())
    if (p.kind != "batas_akhir") w.create(p.kind, p.x, p.y);
  w.destroy(self);
}

// Set up as a song room (touch keys, cleared counters, the music stopped), with
// the recorded song as the active one so that trying the chart scores for it.
void recording_room_setup(World& w) {
  if (const CreationCode* song_setup = w.kinds().creation_code("generic_song_room")) (*song_setup)(w);
  core::Globals& g = core::globals(w);
  const int slot = core::slot_of_music(g.run.recording_music);
  g.active.fill(0);
  if (slot >= 0) {
    g.active[static_cast<size_t>(slot)] = 1;
    w.create(std::string(core::slot(slot).score_readout), 0, 0);
  }
  if (g.run.prototype_frets) place_prototype_frets(w);
  begin_session(w);
}

}  // namespace

std::string recording_music_problem(std::string_view music) {
  if (is_song_music(music)) return {};
  return "unknown music '" + std::string(music) + "' for --record; a song's music is one of: " + song_music_list();
}

const std::string& recording_music(World& w) { return core::globals(w).run.recording_music; }

void register_tools(Registry& r) {
  r.add({.name = "rig_rekam", .visible = false, .on_create = place_rig});
  r.add_creation_code("recording_room", recording_room_setup);
  register_transport(r);
  register_note_laying(r);
  register_chart_saving(r);
  register_prototype_frets(r);
}

}  // namespace lajur::tools
