/*
 * Runs a song's charting as a state machine that step() advances one slice at a time. Reading
 * hashes one stem per call; once all are read, the digests give the cache key, and a cache hit
 * ends the job there. Otherwise decode() feeds the stems one after another into mix_, the finished
 * mix goes to the analysis, and its charts are stored and kept. The handlers move state_ on
 * themselves, and fail() ends the job from whichever state it is in.
 */
#include "library/auto_chart_job.hpp"

#include <algorithm>
#include <fstream>

#include "library/auto_chart_cache.hpp"

namespace lajur::library {

namespace {

// Frames decoded for one unit of work: decoding a frame costs about a
// three-hundredth of a unit of the analysis.
constexpr size_t kFramesPerUnit = 256;
constexpr size_t kChunkFrames = 4096;
// Shares of the bar, from how long each part takes on the test songs.
constexpr double kReadShare = 0.02, kDecodeShare = 0.53;

std::string file_name(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole file, or why not.
bool read_file(const std::string& path, std::string* bytes, std::string* why) {
  // Opened at its end so that tellg() gives the size, and a file that is too big is refused before
  // memory is taken for it.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return *why = "tidak bisa dibuka", false;
  const std::streamoff size = in.tellg();
  if (size < 0) return *why = "tidak bisa dibaca", false;
  if (static_cast<std::uint64_t>(size) > kMaxAudioBytes) return *why = "terlalu besar", false;
  bytes->resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(bytes->data(), size)) return *why = "tidak bisa dibaca", false;
  return true;
}

}  // namespace

AutoChartJob::AutoChartJob(std::vector<std::string> stems, analysis::SourceOpener open, ini::FileStore& store)
    : stems_(std::move(stems)), open_(std::move(open)), store_(store) {
  // Failing here keeps read_stem() from indexing an empty list and progress() from dividing by
  // zero stems.
  if (stems_.empty()) fail("tidak ada audio");
}

AutoChartJob::~AutoChartJob() = default;

void AutoChartJob::fail(std::string reason) {
  state_ = State::kFailed;
  reason_ = std::move(reason);
  source_.reset();
  analysis_.reset();
}

// A stem is a few megabytes: read whole in one slice, hashed, let go.
void AutoChartJob::read_stem() {
  // The count of digests is also the index of the next stem, so the digests stay in the stems'
  // order.
  const std::string& path = stems_[digests_.size()];
  std::string bytes, why;
  if (!read_file(path, &bytes, &why)) return fail("audio tidak bisa dibaca: " + file_name(path) + " " + why);
  digests_.push_back(stem_digest(bytes));
  if (digests_.size() < stems_.size()) return;
  key_ = audio_key_of(digests_);
  if (std::optional<analysis::AutoChart> known = load_auto_chart(store_, key_)) {
    charts_ = std::move(*known);
    from_cache_ = cached_ = true;
    state_ = State::kDone;
    return;
  }
  state_ = State::kDecoding;
}

// False once every stem is in the mix.
bool AutoChartJob::decode(size_t frames) {
  while (frames > 0 && stem_ < stems_.size()) {
    if (!source_) {
      std::string why;
      source_ = open_(stems_[stem_], &why);
      if (!source_ || !mix_.begin_stem(source_->rate())) {
        fail("audio tidak bisa dibaca: " + file_name(stems_[stem_]) + (why.empty() ? "" : " (" + why + ")"));
        return false;
      }
      chunk_.resize(kChunkFrames * static_cast<size_t>(source_->channels()));
    }
    const size_t want = std::min(frames, kChunkFrames);
    const size_t got = source_->read(chunk_.data(), want);
    mix_.add(chunk_.data(), got, source_->channels());
    // An empty read still costs one frame, so moving on to another stem uses up budget too.
    frames -= std::min(frames, std::max<size_t>(got, 1));
    if (got == 0) source_.reset(), ++stem_;
  }
  return stem_ < stems_.size();
}

void AutoChartJob::finish_analysis() {
  charts_ = analysis_->result();
  analysis_.reset();
  // Checked before the store, so a song without notes is never cached.
  if (charts_.levels[analysis::kSulit].empty())
    return fail("tidak ada bunyi yang bisa dijadikan not: " + file_name(stems_.front()));
  // A failed store leaves cached_ false, but the job is still done and its charts usable.
  cached_ = store_auto_chart(store_, key_, charts_);
  state_ = State::kDone;
}

bool AutoChartJob::step(size_t units) {
  switch (state_) {
    case State::kReading: read_stem(); break;
    case State::kDecoding:
      // decode() returns false both when the mix is complete and after fail(); the state tells
      // them apart.
      if (!decode(units * kFramesPerUnit) && state_ == State::kDecoding) {
        // Assigning a new vector gives the memory back, which clear() would not.
        chunk_ = std::vector<float>();
        analysis_ = std::make_unique<analysis::SongAnalysis>(mix_.take());
        state_ = State::kAnalysing;
      }
      break;
    case State::kAnalysing:
      if (!analysis_->step(units)) finish_analysis();
      break;
    case State::kDone:
    case State::kFailed: break;
  }
  return !finished();
}

double AutoChartJob::progress() const {
  switch (state_) {
    case State::kReading: return kReadShare * double(digests_.size()) / double(stems_.size());
    case State::kDecoding: {
      // With one of two stems decoded and the second half read, stem is 1.5 and the bar stands at
      // 0.02 + 0.53 * 0.75, about 0.42.
      const double stem = double(stem_) + (source_ ? source_->fraction_read() : 0.0);
      return kReadShare + kDecodeShare * std::min(1.0, stem / double(stems_.size()));
    }
    case State::kAnalysing: return kReadShare + kDecodeShare + (1 - kReadShare - kDecodeShare) * analysis_->progress();
    case State::kDone: return 1;
    case State::kFailed: return 0;
  }
  return 0;
}

}  // namespace lajur::library
