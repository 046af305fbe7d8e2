// OGG Vorbis files of our music and sounds: written with libvorbisenc, read
// back with libvorbisfile (the tests listen to what the game will play).
#pragma once

#include <string>

#include "assetgen/music/synth.hpp"

namespace lajur::music {

// Throws std::runtime_error naming the file when it cannot be written.
void write_ogg(const std::string& path, const StereoBuffer& audio, int sample_rate = kSampleRate);

struct DecodedAudio {
  StereoBuffer audio;
  int sample_rate = 0;
  double seconds() const { return sample_rate > 0 ? double(audio.frames()) / sample_rate : 0.0; }
};
DecodedAudio read_ogg(const std::string& path);

}  // namespace lajur::music
