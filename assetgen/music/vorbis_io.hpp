// OGG Vorbis files of our music and sounds: written with libvorbisenc, read
// back with libvorbisfile (the tests listen to what the game will play).
#pragma once

#include <string>

#include "assetgen/music/synth.hpp"

namespace lajur::music {

// Throws std::runtime_error naming the file when it cannot be written.
void writeOgg(const std::string& path, const StereoBuffer& audio, int sampleRate = kSampleRate);

struct DecodedAudio {
  StereoBuffer audio;
  int sampleRate = 0;
  double seconds() const { return sampleRate > 0 ? double(audio.frames()) / sampleRate : 0.0; }
};
DecodedAudio readOgg(const std::string& path);

}  // namespace lajur::music
