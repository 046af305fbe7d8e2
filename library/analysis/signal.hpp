// The sound the analysis listens to: every stem of a song summed into one
// mono signal at about 22 kHz, which keeps what charting needs (attacks and
// the pitches of a melody) and halves the work of the usual 44.1 or 48 kHz.
// Stems arrive in chunks, so a decoder can feed them without holding a whole
// song at the source rate in memory.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace lajur::analysis {

struct MonoSignal {
  double sample_rate = 0;
  std::vector<float> samples;
  double seconds() const { return sample_rate > 0 ? double(samples.size()) / sample_rate : 0.0; }
};

// Sums stems into one analysis-rate signal. The first stem's rate sets the
// mix; a stem at another rate is resampled to it first.
class Downmix {
 public:
  Downmix();
  ~Downmix();
  Downmix(const Downmix&) = delete;
  Downmix& operator=(const Downmix&) = delete;

  // Starts the next stem (at its start); a rate below 1 000 Hz is refused.
  bool begin_stem(int sample_rate);
  // Interleaved samples of the current stem, `frames` frames of `channels`.
  void add(const float* interleaved, size_t frames, int channels);
  // The sum so far; the mix is empty afterwards.
  MonoSignal take();

 private:
  struct Stem;
  void push(float mono);
  void push_tail();

  double source_rate_ = 0;
  int factor_ = 1;
  std::vector<float> taps_;
  std::vector<float> mix_;
  std::unique_ptr<Stem> stem_;
};

// The factor by which a source rate is decimated for analysis.
int decimation_for(double source_rate);

// Scales the signal to one RMS level, so that the log-compressed spectra of
// a quiet master and a loud one compare; silence stays as it is.
void even_out_level(MonoSignal& signal);

}  // namespace lajur::analysis
