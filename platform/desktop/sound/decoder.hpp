// Reading a compressed audio file a piece at a time, so that a song streams
// from its file instead of being decoded whole: OGG Vorbis through
// libvorbisfile, Opus through libopusfile and MP3 through libmpg123, each
// where the build found the library.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lajur::desktop {

class Decoder {
 public:
  virtual ~Decoder() = default;
  int rate() const { return rate_; }
  int channels() const { return channels_; }
  // Frames in the whole file; negative when the file does not say.
  virtual long long length() const = 0;
  // Up to `frames` frames of interleaved float samples into `out` (room for
  // frames * channels()); 0 at the end of the file or on a broken one.
  virtual int read(float* out, int frames) = 0;
  // Back to the first frame; false when the file cannot seek.
  virtual bool rewind() = 0;

 protected:
  int rate_ = 0, channels_ = 0;
};

// The file extensions the build can decode (".ogg" first).
const std::vector<std::string_view>& decodable_extensions();

// The decoder for a file, chosen by what its first bytes say it is; null
// with the reason in `error` when none can read it.
std::unique_ptr<Decoder> open_decoder(const std::string& path, std::string* error);

}  // namespace lajur::desktop
