// What the page tells its browser tests and benchmarks about the running
// game, as JSON: the room, the frame, every global, the keys and fingers the
// game sees, and when input arrived and was acted on. The page's own JS adds
// what only it knows (audio, storage, timings).
#pragma once

#include <string>
#include <string_view>

#include "app/sync_meter.hpp"
#include "platform/device/input.hpp"

namespace lajur {
class World;
}  // namespace lajur

namespace lajur::core {
struct Globals;
}

namespace lajur::app {

// When input reached the page and which logic frame first saw it.
struct InputTiming {
  long touch_arrived_before = -1;  // the logic frame that was next when the last new finger arrived
  long touch_seen_in = -1;         // the logic frame in which that finger first counted as down
  long key_arrived_before = -1;
  long key_seen_in = -1;
};

// Notes when input arrives (before which logic frame) and in which frame the
// game first sees it down: the first new finger and the first new key, each
// until it is seen; letting go of everything forgets them.
class InputTimer {
 public:
  void arrived(const InputEvent& e, long next_frame);
  void after_frame(const Input& input, long frame);
  const InputTiming& timing() const { return timing_; }

 private:
  InputTiming timing_;
  int waiting_finger_ = -1;
  int waiting_key_ = -1;
};

struct LoopFacts {
  long frames_run = 0;    // logic frames so far
  double frame_rate = 0;  // logic frames the page could compute per second
  bool quit = false;
  bool banner = false;
  InputTiming input;
  SyncMeter::Summary sync;  // the song room's pictures against its music
};

std::string state_json(World& world, const core::Globals& globals, const Input& input, const LoopFacts& loop);

// Every instance of `kind` (its family's members too), sleeping ones
// included, with its bounding box in room units, and the view to map it
// onto the screen: {"view":{...},"instances":[{"id","object","x","y","box":[x1,y1,x2,y2],...}]}.
std::string find_json(World& world, std::string_view kind);

}  // namespace lajur::app
