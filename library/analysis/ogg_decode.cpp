#include "library/analysis/ogg_decode.hpp"

#include <vector>

// stb's implementation lives here, private to this file (a system header, so
// its own warnings stay quiet).
#include <stb/stb_vorbis.h>

namespace lajur::analysis {
namespace {

constexpr int kChunkFrames = 4096;

const char* vorbis_reason(int code) {
  switch (code) {
    case VORBIS_file_open_failure: return "cannot be opened";
    case VORBIS_unexpected_eof: return "ends early";
    case VORBIS_invalid_first_page:
    case VORBIS_missing_capture_pattern: return "is not an OGG file";
    case VORBIS_invalid_setup:
    case VORBIS_invalid_stream: return "is not a Vorbis stream";
    case VORBIS_outofmem: return "does not fit in memory";
    default: return "cannot be decoded";
  }
}

}  // namespace

bool add_ogg_stem(const std::string& path, Downmix& mix, std::string* error) {
  int code = 0;
  stb_vorbis* file = stb_vorbis_open_filename(path.c_str(), &code, nullptr);
  if (!file) {
    if (error) *error = path + " " + vorbis_reason(code);
    return false;
  }
  stb_vorbis_info info = stb_vorbis_get_info(file);
  if (info.channels < 1 || !mix.begin_stem(static_cast<int>(info.sample_rate))) {
    stb_vorbis_close(file);
    if (error) *error = path + " has no usable audio";
    return false;
  }
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * info.channels);
  for (;;) {
    int frames =
        stb_vorbis_get_samples_float_interleaved(file, info.channels, chunk.data(), static_cast<int>(chunk.size()));
    if (frames <= 0) break;
    mix.add(chunk.data(), static_cast<size_t>(frames), info.channels);
  }
  stb_vorbis_close(file);
  return true;
}

}  // namespace lajur::analysis
