// The note-laying controller `control_percobaan` and the list of the notes
// it laid. The list lives as long as the recording room: a note taken away
// (by Ctrl or a removal key) leaves it, a note hit while trying the chart
// stays in it, so that saving writes the chart as it was laid.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/instance.hpp"
#include "platform/engine/kind.hpp"

namespace lajur {
class World;
}

namespace lajur::tools {

struct LaidNote {
  int lane = 0;
  double x = 0, y = 0;
  InstanceId note;     // the tap note while it stands
  bool taken = false;  // hit while trying the chart; it still counts as laid
};

// What one recording room keeps between its handlers.
struct Session {
  std::vector<LaidNote> notes;
  std::string notice;  // the overlay's last word on saving
};

void register_note_laying(Registry& r);

// The session of the world's recording room; nullptr outside one.
Session* session(World& w);
void begin_session(World& w);
void end_session(World& w);

}  // namespace lajur::tools
