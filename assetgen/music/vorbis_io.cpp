/*
 * Writes a stereo buffer as an OGG Vorbis file and reads such a file back into one. Writing sends
 * the headers, then the samples in chunks, then an end marker; after each hand-over drain moves
 * finished blocks through packets and pages to the file. Failures are thrown as errors that begin
 * with the path.
 */
#include "assetgen/music/vorbis_io.hpp"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace lajur::music {
namespace {

constexpr float kQuality = 0.45f;
constexpr int kChunkFrames = 4096;

struct FileCloser {
  // The result of fclose is dropped here, which is why write_ogg flushes and checks before the
  // file closes.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Everything libvorbis needs for one stream, torn down in reverse order.
struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;

  Encoder(int sample_rate, const std::string& path) {
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, sample_rate, kQuality) != 0) {
      // The destructor does not run when a constructor throws, so the info must be cleared here.
      vorbis_info_clear(&info);
      throw std::runtime_error(path + ": the Vorbis encoder refused the format");
    }
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "lajur_musicgen");
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, 0x4c616a75);
  }
  ~Encoder() {
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  // The members hold pointers to library memory, which a copy would free a second time.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

void write_page(std::FILE* file, const ogg_page& page, const std::string& path) {
  if (std::fwrite(page.header, 1, page.header_len, file) != size_t(page.header_len) ||
      std::fwrite(page.body, 1, page.body_len, file) != size_t(page.body_len)) {
    throw std::runtime_error(path + ": cannot write");
  }
}

void write_headers(Encoder& enc, std::FILE* file, const std::string& path) {
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&enc.stream, &header);
  ogg_stream_packetin(&enc.stream, &comments);
  ogg_stream_packetin(&enc.stream, &codebooks);
  // Flush forces out a page that is not yet full, so the audio starts on a fresh page, as Vorbis
  // in OGG requires.
  ogg_page page;
  while (ogg_stream_flush(&enc.stream, &page) != 0) write_page(file, page, path);
}

// Takes whatever blocks are complete; samples short of a block wait inside the encoder for the
// next call. Unlike the header flush, pageout holds back a partly filled page until more data or
// the end of the stream.
void drain(Encoder& enc, std::FILE* file, const std::string& path) {
  ogg_packet packet;
  ogg_page page;
  while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
    vorbis_analysis(&enc.block, nullptr);
    vorbis_bitrate_addblock(&enc.block);
    while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
      ogg_stream_packetin(&enc.stream, &packet);
      while (ogg_stream_pageout(&enc.stream, &page) != 0) write_page(file, page, path);
    }
  }
}

}  // namespace

void write_ogg(const std::string& path, const StereoBuffer& audio, int sample_rate) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error(path + ": cannot open for writing");
  Encoder enc(sample_rate, path);
  write_headers(enc, file.get(), path);
  for (size_t start = 0; start < audio.frames(); start += kChunkFrames) {
    // The last chunk may be short: 10000 frames go as 4096, 4096 and 1808.
    size_t count = std::min<size_t>(kChunkFrames, audio.frames() - start);
    float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(count));
    std::copy_n(audio.left.data() + start, count, buffer[0]);
    std::copy_n(audio.right.data() + start, count, buffer[1]);
    vorbis_analysis_wrote(&enc.dsp, static_cast<int>(count));
    drain(enc, file.get(), path);
  }
  // Zero frames tells the encoder that the stream ends. The drain after it writes the held-back
  // samples and the last page.
  vorbis_analysis_wrote(&enc.dsp, 0);
  drain(enc, file.get(), path);
  if (std::fflush(file.get()) != 0) throw std::runtime_error(path + ": cannot write");
}

DecodedAudio read_ogg(const std::string& path) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) throw std::runtime_error(path + ": not a readable OGG Vorbis file");
  DecodedAudio decoded;
  vorbis_info* info = ov_info(&vf, -1);
  decoded.sample_rate = static_cast<int>(info->rate);
  int channels = info->channels;
  while (true) {
    float** pcm = nullptr;
    int section = 0;
    long got = ov_read_float(&vf, &pcm, kChunkFrames, &section);
    if (got == 0) break;
    if (got < 0) {
      // The decoder state has no owning object, so it is released by hand before the throw.
      ov_clear(&vf);
      throw std::runtime_error(path + ": damaged OGG Vorbis data");
    }
    decoded.audio.left.insert(decoded.audio.left.end(), pcm[0], pcm[0] + got);
    // A mono file has its one channel copied to both sides; channels past the second are ignored.
    float* right = channels > 1 ? pcm[1] : pcm[0];
    decoded.audio.right.insert(decoded.audio.right.end(), right, right + got);
  }
  ov_clear(&vf);
  return decoded;
}

}  // namespace lajur::music
