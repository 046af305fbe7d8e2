/*
 * Decodes OGG files through stb_vorbis and feeds them to the downmix. open_ogg turns a path into a
 * source that owns its decoder, or into null and a reason; add_ogg_stem pulls chunks from that
 * source until a read yields nothing. Refusals come before the first samples are added, so a
 * refused file leaves the mix as it was.
 */
#include "library/analysis/ogg_decode.hpp"

#include <algorithm>
#include <vector>

// stb's implementation lives here, private to this file (a system header, so
// its own warnings stay quiet).
#include <stb/stb_vorbis.h>

namespace lajur::analysis {
namespace {

constexpr int kChunkFrames = 4096;

// The phrases follow the path in open_ogg's message, as in "song.ogg ends early".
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

// Takes over the open decoder and closes it on destruction; a copy would close it twice.
class OggSource final : public SampleSource {
 public:
  OggSource(stb_vorbis* file, stb_vorbis_info info)
      : file_(file), info_(info), length_(stb_vorbis_stream_length_in_samples(file)) {}
  ~OggSource() override { stb_vorbis_close(file_); }
  OggSource(const OggSource&) = delete;
  OggSource& operator=(const OggSource&) = delete;

  int rate() const override { return static_cast<int>(info_.sample_rate); }
  int channels() const override { return info_.channels; }
  size_t read(float* out, size_t frames) override {
    // The cap keeps the product with the channel count within an int; a shorter read does no harm,
    // as add_ogg_stem goes on until 0.
    const int want = static_cast<int>(std::min<size_t>(frames, 1u << 20));
    const int got = stb_vorbis_get_samples_float_interleaved(file_, info_.channels, out, want * info_.channels);
    if (got <= 0) return 0;
    // stb is asked for floats over all channels but returns frames per channel, the same unit as
    // length_.
    read_ += static_cast<unsigned>(got);
    return static_cast<size_t>(got);
  }
  // A length of 0 reports 0 instead of dividing by it.
  double fraction_read() const override { return length_ > 0 ? std::min(1.0, double(read_) / double(length_)) : 0.0; }

 private:
  stb_vorbis* file_;
  stb_vorbis_info info_;
  unsigned length_ = 0, read_ = 0;
};

}  // namespace

std::unique_ptr<SampleSource> open_ogg(const std::string& path, std::string* error) {
  int code = 0;
  stb_vorbis* file = stb_vorbis_open_filename(path.c_str(), &code, nullptr);
  if (!file) {
    if (error) *error = path + " " + vorbis_reason(code);
    return nullptr;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(file);
  if (info.channels < 1 || info.sample_rate < 1) {
    // No source owns the decoder yet, so it is closed by hand here.
    stb_vorbis_close(file);
    if (error) *error = path + " has no usable audio";
    return nullptr;
  }
  return std::make_unique<OggSource>(file, info);
}

bool add_ogg_stem(const std::string& path, Downmix& mix, std::string* error) {
  std::unique_ptr<SampleSource> source = open_ogg(path, error);
  if (!source) return false;
  if (!mix.begin_stem(source->rate())) {
    if (error) *error = path + " has no usable audio";
    return false;
  }
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(source->channels()));
  while (const size_t frames = source->read(chunk.data(), kChunkFrames))
    mix.add(chunk.data(), frames, source->channels());
  return true;
}

}  // namespace lajur::analysis
