// Where a song's samples come from: one audio file decoded a piece at a
// time, so that decoding can be spread over frames like the analysis.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace lajur::analysis {

class SampleSource {
 public:
  virtual ~SampleSource() = default;
  virtual int rate() const = 0;
  virtual int channels() const = 0;
  // Up to `frames` interleaved frames into `out` (room for frames *
  // channels()); 0 at the end of the file or where it breaks off.
  virtual size_t read(float* out, size_t frames) = 0;
  // How much of the file was read, from 0 to 1.
  virtual double fraction_read() const = 0;
};

// Opens an audio file, or says why it cannot (null and the reason).
using SourceOpener = std::function<std::unique_ptr<SampleSource>(const std::string& path, std::string* error)>;

}  // namespace lajur::analysis
