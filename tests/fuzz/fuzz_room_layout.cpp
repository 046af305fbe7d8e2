// Room layouts on any bytes: read into rooms, or refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/rooms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto layout = lajur::app::read_room_layout(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!layout && layout.error().empty()) std::abort();
  return 0;
}
