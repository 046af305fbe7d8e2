// Charting one song from its sound a slice at a time, between frames, with
// how far it got for a progress bar: its stems' bytes are read and hashed
// into the cache's key; unless the data folder has their charts already,
// the stems are decoded, mixed and analysed, and the charts cached. The
// charts do not depend on how the work was sliced.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/analysis/analysis.hpp"
#include "library/analysis/sample_source.hpp"
#include "platform/ini/ini.hpp"

namespace lajur::library {

// Bigger than any song's stem in a compressed format.
inline constexpr size_t kMaxAudioBytes = 512u << 20;

class AutoChartJob {
 public:
  enum class State { kReading, kDecoding, kAnalysing, kDone, kFailed };

  // The stems' files, mixed in this order; `open` decodes one.
  AutoChartJob(std::vector<std::string> stems, analysis::SourceOpener open, ini::FileStore& store);
  ~AutoChartJob();
  AutoChartJob(const AutoChartJob&) = delete;
  AutoChartJob& operator=(const AutoChartJob&) = delete;

  // Does about `units` of work (one unit is some tens of microseconds: a
  // few hundred frames decoded, or a step of the analysis); false once the
  // job is done or failed.
  bool step(size_t units);
  void run() {
    while (step(1u << 16)) {
    }
  }

  State state() const { return state_; }
  bool finished() const { return state_ == State::kDone || state_ == State::kFailed; }
  // From 0 to 1, growing with the work done.
  double progress() const;
  const std::string& reason() const { return reason_; }  // for the player, once failed
  const std::string& key() const { return key_; }        // once the stems are read
  bool from_cache() const { return from_cache_; }
  bool cached() const { return cached_; }  // the charts are in the data folder
  const analysis::AutoChart& charts() const { return charts_; }

 private:
  void read_stem();
  bool decode(size_t frames);
  void finish_analysis();
  void fail(std::string reason);

  std::vector<std::string> stems_;
  analysis::SourceOpener open_;
  ini::FileStore& store_;
  State state_ = State::kReading;
  std::string key_, reason_;
  std::vector<std::string> digests_;  // of the stems read so far
  bool from_cache_ = false, cached_ = false;
  size_t stem_ = 0;  // the stem being decoded
  std::unique_ptr<analysis::SampleSource> source_;
  std::vector<float> chunk_;
  analysis::Downmix mix_;
  std::unique_ptr<analysis::SongAnalysis> analysis_;
  analysis::AutoChart charts_;
};

}  // namespace lajur::library
