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

// [SECTION] Streaming: a song's stem decoded a piece at a time.
namespace {

constexpr int kMostChannels = 8;

struct VorbisStream {
  stb_vorbis* vorbis = nullptr;
  unsigned char* bytes = nullptr;  // stb_vorbis reads from them as it goes
  int channels = 0;
};

}  // namespace

extern "C" {

// Opens an OGG Vorbis file held in `bytes` (allocated with malloc; the
// stream frees them when it closes, or at once when they are no Vorbis).
// info[0..2]: channels, sample rate, frames (-1 when the file does not say).
EMSCRIPTEN_KEEPALIVE void* lajur_vorbis_open(unsigned char* bytes, int length, int* info) {
  int error = 0;
  stb_vorbis* v = stb_vorbis_open_memory(bytes, length, &error, nullptr);
  if (!v) {
    std::free(bytes);
    info[0] = info[1] = 0;
    info[2] = -1;
    return nullptr;
  }
  const stb_vorbis_info i = stb_vorbis_get_info(v);
  const unsigned frames = stb_vorbis_stream_length_in_samples(v);
  // Beyond eight channels (no song has them) the first eight are kept.
  const int channels = i.channels < kMostChannels ? i.channels : kMostChannels;
  info[0] = channels;
  info[1] = static_cast<int>(i.sample_rate);
  info[2] = frames > 0 ? static_cast<int>(frames) : -1;
  return new VorbisStream{v, bytes, channels};
}

// Up to `frames` frames into `out`, channel after channel (each `frames` long); the frames read.
EMSCRIPTEN_KEEPALIVE int lajur_vorbis_read(void* stream, float* out, int frames) {
  auto* s = static_cast<VorbisStream*>(stream);
  if (!s || frames <= 0) return 0;
  float* planes[kMostChannels];
  const int channels = s->channels;
  for (int c = 0; c < channels; ++c) planes[c] = out + static_cast<size_t>(c) * static_cast<size_t>(frames);
  int done = 0;
  while (done < frames) {
    float* at[kMostChannels];
    for (int c = 0; c < channels; ++c) at[c] = planes[c] + done;
    const int n = stb_vorbis_get_samples_float(s->vorbis, channels, at, frames - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// To an exact frame; 0 when the file cannot go there.
EMSCRIPTEN_KEEPALIVE int lajur_vorbis_seek(void* stream, int frame) {
  auto* s = static_cast<VorbisStream*>(stream);
  if (!s) return 0;
  return frame <= 0 ? stb_vorbis_seek_start(s->vorbis) : stb_vorbis_seek(s->vorbis, static_cast<unsigned>(frame));
}

EMSCRIPTEN_KEEPALIVE void lajur_vorbis_close(void* stream) {
  auto* s = static_cast<VorbisStream*>(stream);
  if (!s) return;
  stb_vorbis_close(s->vorbis);
  std::free(s->bytes);
  delete s;
}

}  // extern "C"
