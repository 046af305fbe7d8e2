// The state dump: one JSON object on one line describing a frame after it
// was drawn, before its room change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/headless/json.hpp"

namespace lajur {
class Draw;
class World;
}  // namespace lajur

namespace lajur::headless {

struct DumpInputs {
  World& world;
  const HeadlessSound& sound;
  const HeadlessDevice& device;
  const std::vector<std::string>& files;
  std::function<void(Json&)> globals;  // writes the "globals" object's members
  std::function<void(Json&)> timing;   // writes the "timing" object's members; none without it
};

std::string dump_frame(const DumpInputs& in);
// The frame's "texts": the game's own, or those of our read-outs (which go
// under the read-out's own key, so that the game's dump stays as it was).
void write_texts(Json& j, const Draw& d, bool read_outs);

}  // namespace lajur::headless
