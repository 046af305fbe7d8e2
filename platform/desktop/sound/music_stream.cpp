/*
 * Plays several audio files as one by decoding each a buffer at a time and summing them as stereo
 * floats. open builds a Part for each readable stem, with an SDL audio stream in between when its
 * rate or channel count differs from the device's. mix calls pull once per stem and adds the
 * result under two gains. The two scratch buffers are shared by all the stems, and there is no
 * locking here, so calls on one object must not overlap.
 */
#include "platform/desktop/sound/music_stream.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace lajur::desktop {

namespace {

constexpr int kDeviceChannels = 2;
// How much of a file is decoded at once when it needs converting.
constexpr int kDecodeFrames = 1024;

// The mixer cannot amplify; NaN compares false, so it lands on silence.
double usable_gain(double gain) { return gain >= 0 ? std::min(gain, 1.0) : 0.0; }

}  // namespace

std::unique_ptr<MusicStream> MusicStream::open(const std::vector<Stem>& stems, int rate, std::string* problems) {
  std::unique_ptr<MusicStream> music(new MusicStream(rate));
  for (const Stem& stem : stems) {
    std::string error;
    std::unique_ptr<Decoder> decoder = open_decoder(stem.file, &error);
    if (!decoder) {
      *problems += (problems->empty() ? "" : "; ") + stem.file + ": " + error;
      continue;
    }
    Part part{stem.role, stem.file, std::move(decoder)};
    // A file already in the device's format, such as 48000 Hz stereo for a 48000 Hz device, skips
    // conversion and is decoded straight into the caller's buffer.
    if (part.decoder->rate() != rate || part.decoder->channels() != kDeviceChannels) {
      part.convert = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(part.decoder->channels()),
                                        part.decoder->rate(), AUDIO_F32SYS, kDeviceChannels, rate);
      if (!part.convert) {
        *problems += (problems->empty() ? "" : "; ") + stem.file + ": cannot be converted (" + SDL_GetError() + ")";
        continue;
      }
    }
    music->stems_.push_back(std::move(part));
  }
  if (music->stems_.empty()) return nullptr;
  return music;
}

MusicStream::~MusicStream() {
  for (Part& part : stems_)
    if (part.convert) SDL_FreeAudioStream(part.convert);
}

// Once a part comes up short it is marked ended and gives 0 until rewind, so the file is not asked
// again.
int MusicStream::pull(Part& part, float* out, int frames) {
  if (part.ended) return 0;
  Decoder& decoder = *part.decoder;
  if (!part.convert) {
    const int got = decoder.read(out, frames);
    if (got < frames) part.ended = true;
    return got;
  }
  const int wanted_bytes = frames * kDeviceChannels * static_cast<int>(sizeof(float));
  decoded_.resize(static_cast<size_t>(kDecodeFrames) * static_cast<size_t>(decoder.channels()));
  // Decodes ahead until the converter holds enough output; what is left over stays in it for the
  // next pull. 512 frames are 512 * 2 * 4 = 4096 bytes.
  while (SDL_AudioStreamAvailable(part.convert) < wanted_bytes) {
    const int got = decoder.read(decoded_.data(), kDecodeFrames);
    if (got <= 0) {
      // The converter holds back some input for resampling; without the flush the last moments of
      // the file would be lost.
      SDL_AudioStreamFlush(part.convert);
      break;
    }
    SDL_AudioStreamPut(part.convert, decoded_.data(), got * decoder.channels() * static_cast<int>(sizeof(float)));
  }
  const int bytes = SDL_AudioStreamGet(part.convert, out, wanted_bytes);
  const int got = std::max(bytes, 0) / (kDeviceChannels * static_cast<int>(sizeof(float)));
  if (got < frames) part.ended = true;
  return got;
}

// Adds to what is in `out`, so the caller clears it first. Gains multiply: 0.5 for the music and
// 0.5 for a stem give 0.25.
int MusicStream::mix(float* out, int frames, double gain) {
  stem_buffer_.resize(static_cast<size_t>(frames) * kDeviceChannels);
  int longest = 0;
  for (Part& part : stems_) {
    const int got = pull(part, stem_buffer_.data(), frames);
    longest = std::max(longest, got);
    const auto g = static_cast<float>(usable_gain(gain) * part.gain);
    for (size_t i = 0; i < static_cast<size_t>(got) * kDeviceChannels; ++i) out[i] += g * stem_buffer_[i];
  }
  return longest;
}

// Goes on past a stem that fails, so the others still start over; the failed one counts as ended
// and adds nothing. Converters are emptied, or the old position's leftovers would sound first.
bool MusicStream::rewind() {
  bool all = true;
  for (Part& part : stems_) {
    part.ended = !part.decoder->rewind();
    all = all && !part.ended;
    if (part.convert) SDL_AudioStreamClear(part.convert);
  }
  return all;
}

// Applies to each stem with the role, as several may share one.
bool MusicStream::set_stem_gain(const std::string& role, double gain) {
  bool found = false;
  for (Part& part : stems_) {
    if (part.role != role) continue;
    part.gain = usable_gain(gain);
    found = true;
  }
  return found;
}

double MusicStream::length_seconds() const {
  double longest = 0;
  for (const Part& part : stems_) {
    const long long frames = part.decoder->length();
    if (frames < 0) return -1;
    // Frames are counted at the file's own rate, so that divides them: 441000 frames at 44100 Hz
    // are 10 seconds whatever the device's rate.
    longest = std::max(longest, static_cast<double>(frames) / part.decoder->rate());
  }
  return longest;
}

}  // namespace lajur::desktop
