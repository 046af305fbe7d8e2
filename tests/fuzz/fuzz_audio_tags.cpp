// An audio file's tags on any bytes: read as UTF-8 text, whatever the bytes say.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/audio_tags.hpp"
#include "library/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const lajur::library::AudioTags tags = lajur::library::song_tags(bytes, bytes.substr(0, 64));
  if (!lajur::library::is_utf8(tags.title) || !lajur::library::is_utf8(tags.artist)) std::abort();
  return 0;
}
