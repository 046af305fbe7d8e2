// The operations on the catalogue that act on the world: the active song,
// the scores and the nine songs' music.
#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::core {

// The first slot whose flag is exactly 1 wins, so the lowest index answers even if several are
// set. With none set the result is -1, which callers must test before indexing a slot.
int active_slot(const World& w) {
  const Globals& g = globals(w);
  for (int i = 0; i < kSlotCount; ++i)
    if (g.active[i] == 1) return i;
  return -1;
}

// Unlike active_slot, this does not stop at the first match: each slot flagged 1 gets the amount,
// and with none flagged nothing changes.
void add_to_active_score(World& w, double amount) {
  Globals& g = globals(w);
  for (int i = 0; i < kSlotCount; ++i)
    if (g.active[i] == 1) g.score[i] += amount;
}

void clear_all_scores(World& w) { globals(w).score.fill(0); }

namespace {
// Skips slots without a music name, so the four calls below never pass the sound an empty one.
template <class F>
void each_music(F&& f) {
  for (const SongSlot& s : slots())
    if (!s.music.empty()) f(s.music);
}
}  // namespace

void all_music_gain(World& w, double gain) {
  each_music([&](std::string_view m) { w.sound().set_gain(m, gain); });
}
void all_music_pause(World& w) {
  each_music([&](std::string_view m) { w.sound().pause(m); });
}
void all_music_resume(World& w) {
  each_music([&](std::string_view m) { w.sound().resume(m); });
}
void all_music_stop(World& w) {
  each_music([&](std::string_view m) { w.sound().stop(m); });
}

// The s < 0 test must come first, as it keeps -1 from reaching slot().
bool goto_active_result(World& w) {
  const int s = active_slot(w);
  if (s < 0 || !slot(s).playable()) return false;
  w.goto_room(slot(s).result_room);
  return true;
}

// False also covers an index out of range and a slot without music.
bool music_unavailable(World& w, int slot_index) {
  if (slot_index < 0 || slot_index >= kSlotCount || slot(slot_index).music.empty()) return false;
  return w.sound().availability(slot(slot_index).music) == Availability::kMissing;
}

bool goto_active_song_room(World& w) {
  const int s = active_slot(w);
  if (s < 0 || !slot(s).playable()) return false;
  w.goto_room(slot(s).song_room);
  return true;
}

}  // namespace lajur::core
