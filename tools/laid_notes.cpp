/*
 * Turns lane-key presses into tap notes and remembers each one in a per-world session. A press
 * creates a note at the lane's idle fret and appends its place and handle to the list. When a tap
 * note is destroyed, a hook looks the handle up and either marks the entry taken or erases it. The
 * session must be begun before notes can be remembered and ended with the room.
 */
#include "tools/laid_notes.hpp"

#include <algorithm>
#include <unordered_map>

#include "platform/engine/world.hpp"
#include "play/lanes.hpp"
#include "play/rig.hpp"
#include "tools/recording.hpp"

namespace lajur::tools {

namespace {

// One session per world, so that tests may run several games side by side.
std::unordered_map<const World*, Session>& sessions() {
  static std::unordered_map<const World*, Session> all;
  return all;
}

void lay_note(World& w, int lane) {
  const play::RigKinds& k = play::rig_kinds();
  // With no idle fret of this lane in the world, the press lays nothing.
  Instance* fret = w.first(k.idle[lane]);
  if (!fret) return;
  Instance& note = w.create(k.tap[lane], fret->x, fret->y);
  if (Session* s = session(w)) s->notes.push_back({lane, note.x, note.y, note.handle, false});
}

// Only hits are handled while overlaps run; every other destruction of a laid
// note (Ctrl, a removal key) takes it away.
void note_destroyed(World& w, Instance& note) {
  Session* s = session(w);
  if (!s) return;
  auto it = std::find_if(s->notes.begin(), s->notes.end(), [&](const LaidNote& n) { return n.note == note.handle; });
  if (it == s->notes.end()) return;
  if (w.phase() == Phase::Overlaps) {
    // The entry keeps its place for saving; clearing the handle unties it from the destroyed note.
    it->taken = true;
    it->note = {};
  } else {
    s->notes.erase(it);
  }
}

void become_lane_input(World& w, Instance& self) {
  const KindId lane_input = w.kind_id("control_tombol");
  if (lane_input == kNoKind) return;
  // Handlers are called by hand around the switch: kind_of gives the old kind before change_kind
  // and the new one after it.
  if (const Handler& h = w.kind_of(self).desc.on_destroy) h(w, self);
  w.change_kind(self, lane_input);
  if (const Handler& h = w.kind_of(self).desc.on_create) h(w, self);
}

}  // namespace

Session* session(World& w) {
  // The room is checked first, so a leftover entry is not handed out elsewhere.
  if (w.room().name != kRecordingRoom) return nullptr;
  auto it = sessions().find(&w);
  return it == sessions().end() ? nullptr : &it->second;
}

// Assigning a fresh Session empties a list already kept for this world.
void begin_session(World& w) { sessions()[&w] = Session{}; }
void end_session(World& w) { sessions().erase(&w); }

void register_note_laying(Registry& r) {
  KindDesc laying{.name = "control_percobaan", .visible = false};
  for (int lane = 0; lane < play::kLaneCount; ++lane)
    laying.on_key_pressed.push_back({play::kLanes[lane].key, [lane](World& w, Instance&) { lay_note(w, lane); }});
  laying.on_key_pressed.push_back({key_of('M'), become_lane_input});
  r.add(std::move(laying));

  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    // The tap kinds must be registered by now, since edit changes them in place. The earlier
    // on_destroy is captured and still runs first.
    KindDesc& tap = r.edit(play::rig_kinds().tap[lane]);
    tap.on_destroy = [before = tap.on_destroy](World& w, Instance& note) {
      if (before) before(w, note);
      note_destroyed(w, note);
    };
  }
}

}  // namespace lajur::tools
