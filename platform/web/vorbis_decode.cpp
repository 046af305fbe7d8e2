// The Vorbis decoder for browsers whose decodeAudioData cannot read OGG
// Vorbis: the page hands the file's bytes over and builds an AudioBuffer of
// what comes back.
#include <emscripten/emscripten.h>

#include <cstdlib>

// stb's implementation lives here, private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

extern "C" {

// Decodes a whole OGG Vorbis file into planar float samples, channel after
// channel; the caller frees them with lajur_free. nullptr when the bytes are
// no Vorbis file the decoder can read.
EMSCRIPTEN_KEEPALIVE float* lajur_decode_vorbis(const unsigned char* bytes, int length, int* channels, int* sample_rate,
                                                int* frames) {
  short* interleaved = nullptr;
  const int n = stb_vorbis_decode_memory(bytes, length, channels, sample_rate, &interleaved);
  if (n <= 0 || *channels <= 0 || !interleaved) {
    std::free(interleaved);
    return nullptr;
  }
  const int c = *channels;
  auto* planar = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(n) * static_cast<size_t>(c)));
  if (planar) {
    for (int ch = 0; ch < c; ++ch)
      for (int i = 0; i < n; ++i) planar[ch * n + i] = static_cast<float>(interleaved[i * c + ch]) / 32768.0f;
  }
  std::free(interleaved);
  *frames = n;
  return planar;
}

}  // extern "C"
