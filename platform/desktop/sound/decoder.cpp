/*
 * Works out a compressed audio file's format from its first bytes and hands back a decoder that
 * yields interleaved float samples. open_decoder asks kind_of_file for the format, then try_open
 * builds the matching class and calls its open, which must succeed before read, length or rewind
 * mean anything. Each open sets rate_ and channels_, and these stay as they are for the decoder's
 * life, so callers can size buffers by them. The three read methods loop because their libraries
 * may return less than was asked for; a short count means the end or an error.
 */
#include "platform/desktop/sound/decoder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
#if LAJUR_HAVE_OPUSFILE
#include <opus/opusfile.h>
#endif
#if LAJUR_HAVE_MPG123
#include <mpg123.h>
#endif

namespace lajur::desktop {

namespace {

// [SECTION] OGG Vorbis

class VorbisDecoder final : public Decoder {
 public:
  ~VorbisDecoder() override {
    if (open_) ov_clear(&file_);
  }

  bool open(const std::string& path, std::string* error) {
    if (ov_fopen(path.c_str(), &file_) != 0) {
      *error = "not an OGG Vorbis file";
      return false;
    }
    // Set before the checks below, so that the destructor clears the file even when one of them
    // refuses it, and not when ov_fopen itself failed.
    open_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels <= 0 || info->rate <= 0) {
      *error = "an OGG Vorbis file without audio";
      return false;
    }
    rate_ = static_cast<int>(info->rate);
    channels_ = info->channels;
    return true;
  }

  // ov_pcm_total takes a non-const pointer though it only asks here. Its error for a stream that
  // cannot seek is negative, which is what an unknown length looks like to callers.
  long long length() const override { return ov_pcm_total(const_cast<OggVorbis_File*>(&file_), -1); }

  int read(float* out, int frames) override {
    int done = 0;
    while (done < frames) {
      float** planes = nullptr;
      int section = 0;
      const long n = ov_read_float(&file_, &planes, frames - done, &section);
      if (n == OV_HOLE) continue;  // a gap in the data: the next packet goes on
      if (n <= 0) break;
      // A chained file's later link may have other channels: keep ours.
      const vorbis_info* info = ov_info(&file_, section);
      // Channels present both in this link and in the output. With stereo kept and a mono link,
      // have is 1: frame[0] takes the link's sample and frame[1] copies it, which works because
      // channel 0 is written first.
      const int have = info ? std::min(info->channels, channels_) : 0;
      for (long i = 0; i < n; ++i) {
        float* frame = out + static_cast<size_t>(done + i) * static_cast<size_t>(channels_);
        for (int c = 0; c < channels_; ++c) frame[c] = c < have ? planes[c][i] : frame[0];
      }
      done += static_cast<int>(n);
    }
    return done;
  }

  bool rewind() override { return ov_pcm_seek(&file_, 0) == 0; }

 private:
  OggVorbis_File file_{};
  bool open_ = false;
};

// [SECTION] Opus

#if LAJUR_HAVE_OPUSFILE
class OpusDecoder final : public Decoder {
 public:
  ~OpusDecoder() override {
    if (file_) op_free(file_);
  }

  bool open(const std::string& path, std::string* error) {
    int failure = 0;
    file_ = op_open_file(path.c_str(), &failure);
    if (!file_) {
      *error = "not an Opus file";
      return false;
    }
    // libopusfile always gives 48 kHz, and stereo when asked.
    rate_ = 48000;
    channels_ = 2;
    return true;
  }

  long long length() const override { return op_pcm_total(file_, -1); }

  int read(float* out, int frames) override {
    int done = 0;
    while (done < frames) {
      // The size is counted in floats but the result in frames. With 1024 frames wanted and 960
      // done, it writes from float 1920 with room for 128 more and returns at most 64.
      const int n = op_read_float_stereo(file_, out + static_cast<size_t>(done) * 2, (frames - done) * 2);
      if (n == OP_HOLE) continue;
      if (n <= 0) break;
      done += n;
    }
    return done;
  }

  bool rewind() override { return op_pcm_seek(file_, 0) == 0; }

 private:
  OggOpusFile* file_ = nullptr;
};
#endif

// [SECTION] MP3

#if LAJUR_HAVE_MPG123
class Mp3Decoder final : public Decoder {
 public:
  ~Mp3Decoder() override {
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  bool open(const std::string& path, std::string* error) {
    // The library is started once, by the first file opened, and the outcome is kept: if it fails,
    // each later open fails too.
    static const bool initialised = mpg123_init() == MPG123_OK;
    int failure = 0;
    handle_ = initialised ? mpg123_new(nullptr, &failure) : nullptr;
    if (!handle_) {
      *error = "the MP3 decoder does not start";
      return false;
    }
    // Quiet keeps the library from printing its own messages; gapless trims the padding an encoder
    // adds at the ends, so that a loop has no silence at its seam.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Float samples at whatever rate and channels the file has.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
      mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    long rate = 0;
    int channels = 0, encoding = 0;
    // Opening alone proves little, for any readable file opens. Asking for the format makes the
    // library look for a first audio frame, and it gives the rate and channels that read relies
    // on.
    if (mpg123_open(handle_, path.c_str()) != MPG123_OK ||
        mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) {
      *error = "not an MP3 file";
      return false;
    }
    rate_ = static_cast<int>(rate);
    channels_ = channels;
    return true;
  }

  long long length() const override {
    const off_t frames = mpg123_length(handle_);
    return frames == MPG123_ERR ? -1 : static_cast<long long>(frames);
  }

  // Counts in bytes, as the library does, and turns them into frames at the end: in stereo a frame
  // is 8 bytes, so 1024 frames ask for 8192.
  int read(float* out, int frames) override {
    const size_t frame_bytes = sizeof(float) * static_cast<size_t>(channels_);
    size_t done = 0;
    const size_t wanted = static_cast<size_t>(frames) * frame_bytes;
    while (done < wanted) {
      size_t got = 0;
      const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + done, wanted - done, &got);
      // Added before the result is looked at, since the call that reports the end of the file may
      // still deliver the last samples.
      done += got;
      // A format notice alone is no reason to stop, but samples of another rate or channel count
      // would not fit the layout the caller was promised, so there the file ends.
      if (result == MPG123_NEW_FORMAT && !same_format()) break;
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
      // Success without data would otherwise repeat for ever.
      if (got == 0 && result == MPG123_OK) break;
    }
    return static_cast<int>(done / frame_bytes);
  }

  bool rewind() override { return mpg123_seek(handle_, 0, SEEK_SET) >= 0; }

 private:
  bool same_format() {
    long rate = 0;
    int channels = 0, encoding = 0;
    return mpg123_getformat(handle_, &rate, &channels, &encoding) == MPG123_OK && rate == rate_ &&
           channels == channels_;
  }

  mpg123_handle* handle_ = nullptr;
};
#endif

// [SECTION] Choosing one

enum class Kind { kVorbis, kOpus, kMp3, kUnknown };

// Goes by content and not by extension. Ogg is a container for both Vorbis and Opus, so the Opus
// header is looked for within the first bytes; other Ogg files count as Vorbis and are left for
// that decoder to refuse.
Kind kind_of_file(const std::string& path) {
  unsigned char head[64] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Kind::kUnknown;
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  const auto has = [&](const char* text, size_t length) {
    return std::search(head, head + n, text, text + length) != head + n;
  };
  if (n >= 4 && std::memcmp(head, "OggS", 4) == 0) {
    if (has("OpusHead", 8)) return Kind::kOpus;
    return Kind::kVorbis;
  }
  // An ID3 tag, or an MPEG audio frame's sync word.
  if (n >= 3 && std::memcmp(head, "ID3", 3) == 0) return Kind::kMp3;
  // The sync word is eleven set bits: the whole first byte and the top three of the second. 0xFF
  // 0xFB passes, since 0xFB & 0xE0 is 0xE0; 0xFF 0x1B does not.
  if (n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) return Kind::kMp3;
  return Kind::kUnknown;
}

// A failed open returns null and destroys the decoder, whose destructor releases whatever had been
// opened by then.
template <class D>
std::unique_ptr<Decoder> try_open(const std::string& path, std::string* error) {
  auto decoder = std::make_unique<D>();
  if (!decoder->open(path, error)) return nullptr;
  return decoder;
}

}  // namespace

// Keep the conditions in step with the switch in open_decoder. The order counts as well: the
// search for a song's file tries the extensions from first to last.
const std::vector<std::string_view>& decodable_extensions() {
  static const std::vector<std::string_view> extensions = {
    ".ogg",
#if LAJUR_HAVE_OPUSFILE
    ".opus",
#endif
#if LAJUR_HAVE_MPG123
    ".mp3",
#endif
  };
  return extensions;
}

std::unique_ptr<Decoder> open_decoder(const std::string& path, std::string* error) {
  // Opened once just to tell a file that cannot be opened from one of unknown format, as
  // kind_of_file gives kUnknown for both.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot be opened";
    return nullptr;
  }
  std::fclose(f);
  switch (kind_of_file(path)) {
    case Kind::kVorbis: return try_open<VorbisDecoder>(path, error);
#if LAJUR_HAVE_OPUSFILE
    case Kind::kOpus: return try_open<OpusDecoder>(path, error);
#else
    case Kind::kOpus: *error = "an Opus file, which this build cannot decode"; return nullptr;
#endif
#if LAJUR_HAVE_MPG123
    case Kind::kMp3: return try_open<Mp3Decoder>(path, error);
#else
    case Kind::kMp3: *error = "an MP3 file, which this build cannot decode"; return nullptr;
#endif
    case Kind::kUnknown: break;
  }
  *error = "not an audio file this game can decode";
  return nullptr;
}

}  // namespace lajur::desktop
