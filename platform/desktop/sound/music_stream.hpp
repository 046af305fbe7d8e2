// A song's music streaming from the files of its stems: each stem is read
// a buffer at a time on the audio thread, brought to the device's rate and
// stereo, given its gain and mixed with the others. All stems advance by
// the same frames in every mix, so they stay sample-aligned from the start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/sound/decoder.hpp"
#include "platform/sound/sound.hpp"

struct _SDL_AudioStream;

namespace lajur::desktop {

class MusicStream {
 public:
  // Opens every stem for a device of `rate` frames a second, stereo. A stem
  // that cannot be read is left out and named in `problems`; null when none can.
  static std::unique_ptr<MusicStream> open(const std::vector<Stem>& stems, int rate, std::string* problems);
  ~MusicStream();
  MusicStream(const MusicStream&) = delete;
  MusicStream& operator=(const MusicStream&) = delete;

  // Adds up to `frames` stereo frames of the mix, times `gain`, into `out`;
  // fewer once every stem has ended.
  int mix(float* out, int frames, double gain);
  // Back to the first frame; false when a stem cannot seek.
  bool rewind();
  // False for a role the music has no stem of.
  bool set_stem_gain(const std::string& role, double gain);
  // Seconds of the longest stem; negative when a file does not say.
  double length_seconds() const;
  const std::string& first_file() const { return stems_.front().file; }

 private:
  struct Part {
    std::string role, file;
    std::unique_ptr<Decoder> decoder;
    _SDL_AudioStream* convert = nullptr;  // when the file's rate or channels differ from the device's
    double gain = 1;
    bool ended = false;
  };
  explicit MusicStream(int rate) : rate_(rate) {}
  // Up to `frames` stereo frames of one stem at the device's rate into `out`.
  int pull(Part& part, float* out, int frames);

  int rate_;
  std::vector<Part> stems_;
  std::vector<float> stem_buffer_, decoded_;
};

}  // namespace lajur::desktop
