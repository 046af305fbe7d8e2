/*
 * Writes the state of the running game as JSON and times how input reaches it. state_json() builds
 * one object, leaving its larger parts to the small writers before it, and find_json() lists the
 * instances of one kind. InputTimer writes no JSON: it is told of events through arrived() and of
 * finished frames through after_frame(), and its timing comes back to state_json() inside
 * LoopFacts.
 */
#include "app/page_state.hpp"

#include <algorithm>

#include "core/globals.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"
#include "platform/headless/json.hpp"
#include "play/lanes.hpp"

namespace lajur::app {

namespace {

using headless::Json;

// Like the other writers here, adds a key and its complete value, so it must be called while an
// object is open and has to close whatever it begins.
void write_view(Json& j, const View& v) {
  j.key("view").begin_object();
  j.key("x").value(v.x).key("y").value(v.y).key("w").value(v.w).key("h").value(v.h);
  j.end_object();
}

void write_globals(Json& j, const core::Globals& globals) {
  j.key("globals").begin_object();
  core::each_global(globals, [&](std::string_view name, const core::GlobalValue& v) {
    j.key(name);
    if (v.number) j.value(*v.number);
    else j.value(*v.text);
  });
  j.end_object();
}

// A device key by its name, a lane's own code as "lane:" and its colour.
std::string code_name(Key k) {
  // Lanes are looked up first, so a lane's code never reaches key_name(). The code of a lane whose
  // colour is "red" is written as "lane:red".
  for (const play::LaneNames& l : play::kLanes)
    if (l.key == k) return "lane:" + std::string(l.colour);
  return key_name(k);
}

void write_input(Json& j, const Input& input) {
  j.key("keys_down").begin_array();
  // Asks for every key code in turn, so the array is in code order, not in the order the keys were
  // pressed.
  for (int k = 0; k < kKeyCount; ++k)
    if (input.down(static_cast<Key>(k))) j.value(code_name(static_cast<Key>(k)));
  j.end_array();
  j.key("fingers").begin_array();
  for (const Finger& f : input.fingers()) {
    // Ids and frame counts go out as doubles, which hold whole numbers exactly up to 2^53.
    j.begin_object().key("id").value(static_cast<double>(f.id)).key("x").value(f.x).key("y").value(f.y);
    j.key("went_down").value(f.went_down).key("went_up").value(f.went_up).end_object();
  }
  j.end_array();
  // The key is written even when no finger is down, with null as its value, so a reader can rely
  // on it being there.
  const Finger* first = input.first_finger();
  j.key("first_finger");
  if (first) j.value(static_cast<double>(first->id));
  else j.null();
}

// The texts the last frame drew, as the headless dump gives them.
void write_texts(Json& j, World& world) {
  const Draw& d = world.draw();
  j.key("texts").begin_array();
  for (const DrawCmd& c : d.commands())
    if (c.op == DrawOp::Text) j.value(d.text_of(c));
  j.end_array();
}

void write_timing(Json& j, const InputTiming& t) {
  j.key("input_timing").begin_object();
  j.key("touch_arrived_before").value(static_cast<double>(t.touch_arrived_before));
  j.key("touch_seen_in").value(static_cast<double>(t.touch_seen_in));
  j.key("key_arrived_before").value(static_cast<double>(t.key_arrived_before));
  j.key("key_seen_in").value(static_cast<double>(t.key_seen_in));
  j.end_object();
}

void write_gaps(Json& j, const char* name, const SyncMeter::Gaps& g) {
  j.key(name).begin_object();
  j.key("pictures").value(static_cast<double>(g.pictures)).key("largest_ms").value(g.largest_ms);
  j.key("median_ms").value(g.median_ms).key("p99_ms").value(g.p99_ms);
  j.end_object();
}

void write_sync(Json& j, const SyncMeter::Summary& s) {
  j.key("sync").begin_object();
  write_gaps(j, "on_time", s.on_time);
  write_gaps(j, "held_back", s.held_back);
  write_gaps(j, "stalled", s.stalled);
  j.key("drift_ms_per_minute").value(s.drift_ms_per_minute).key("music_seconds").value(s.music_seconds);
  j.end_object();
}

}  // namespace

// Notes the frame about to run when a finger or key arrives. If a finger arrives with next_frame
// 120 and is first found after frame 121, the timing reads 120 and 121: one whole frame passed
// without it.
void InputTimer::arrived(const InputEvent& e, long next_frame) {
  switch (e.type) {
    case InputEvent::Type::TouchDown:
      // While one finger is waited for, further ones are ignored; otherwise the arrival of one
      // could be paired with the sighting of another. Keys follow the same rule.
      if (waiting_finger_ >= 0) return;
      waiting_finger_ = e.finger;
      timing_.touch_arrived_before = next_frame;
      return;
    case InputEvent::Type::KeyDown:
      if (waiting_key_ >= 0) return;
      waiting_key_ = key_index(e.key);
      timing_.key_arrived_before = next_frame;
      return;
    // Only the waiting is dropped. timing_ keeps its numbers, so an arrival can stand there with
    // no sighting of its own.
    case InputEvent::Type::LetGo: waiting_finger_ = waiting_key_ = -1; return;
    default: return;
  }
}

// Has to be called with the input as that frame saw it, and with frame counted the same way as
// arrived()'s next_frame, or the two numbers cannot be compared.
void InputTimer::after_frame(const Input& input, long frame) {
  if (waiting_finger_ >= 0) {
    const auto& f = input.fingers();
    // Being in the list is enough to count as seen; the finger's went_down and went_up flags are
    // not consulted.
    if (std::any_of(f.begin(), f.end(), [&](const Finger& g) { return g.id == waiting_finger_; })) {
      timing_.touch_seen_in = frame;
      waiting_finger_ = -1;
    }
  }
  // waiting_key_ holds the key's index, with -1 for none, so the test for -1 must come before the
  // cast back to a Key.
  if (waiting_key_ >= 0 && input.down(static_cast<Key>(waiting_key_))) {
    timing_.key_seen_in = frame;
    waiting_key_ = -1;
  }
}

std::string state_json(World& world, const core::Globals& globals, const Input& input, const LoopFacts& loop) {
  Json j;
  j.begin_object();
  j.key("frame").value(static_cast<double>(loop.frames_run));
  j.key("room").value(world.room().name);
  j.key("room_frame").value(static_cast<double>(world.room_frame()));
  write_view(j, world.view());
  j.key("d3d").value(world.renders_3d());
  j.key("frame_rate").value(loop.frame_rate);
  j.key("quit").value(loop.quit);
  j.key("banner").value(loop.banner);
  write_globals(j, globals);
  j.key("focus").begin_object().key("index").value(static_cast<double>(globals.focus.index));
  j.key("shown").value(globals.focus.shown).end_object();
  write_input(j, input);
  write_texts(j, world);
  write_timing(j, loop.input);
  write_sync(j, loop.sync);
  j.end_object();
  return j.str();
}

std::string find_json(World& world, std::string_view kind) {
  Json j;
  j.begin_object();
  const KindId id = world.kind_id(kind);
  // Tells a name that is no kind at all from a kind without instances: both give an empty array,
  // but only the first has known false.
  j.key("known").value(id != kNoKind);
  write_view(j, world.view());
  j.key("instances").begin_array();
  if (id != kNoKind) {
    world.each_instance([&](const Instance& inst) {
      if (!world.is_a(inst, id)) return;
      const Box b = world.bounds(inst);
      j.begin_object();
      j.key("id").value(static_cast<double>(inst.id)).key("object").value(world.kind_name(inst));
      j.key("x").value(inst.x).key("y").value(inst.y);
      j.key("box").begin_array().value(b.x1).value(b.y1).value(b.x2).value(b.y2).end_array();
      j.key("visible").value(inst.visible).key("active").value(!inst.asleep);
      j.end_object();
    });
  }
  j.end_array();
  j.end_object();
  return j.str();
}

}  // namespace lajur::app
