// song.ini files on any bytes: read, or refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/song_ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto info = lajur::library::read_song_ini(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!info && info.error().empty()) std::abort();
  return 0;
}
