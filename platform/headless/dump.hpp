// The state dump: one JSON object on one line describing a frame after it
// was drawn, before its room change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/headless/json.hpp"

namespace lajur {
class World;
}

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

}  // namespace lajur::headless
