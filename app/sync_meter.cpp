#include "app/sync_meter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/catalogue.hpp"
#include "platform/engine/world.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"

namespace lajur::app {

namespace {
// The first second is left out: the music clock is still finding the music.
constexpr double kSettleSeconds = 1.0;
}  // namespace

void SyncMeter::after_frame(World& w, const Sound& sound, double now, double due) {
  const int slot = w.room().slot;
  if (slot < 0 || w.room().name != core::slot(slot).song_room) return;
  const std::string_view music = core::slot(slot).music;
  const double position = sound.position(music);
  const auto& yellow = play::kLanes[play::kYellow];
  Instance* fret = nullptr;
  for (std::string_view state : {yellow.idle_fret, yellow.held_fret, yellow.flash_fret})
    if (!fret) fret = w.first(w.kind_id(state));
  if (position < 0 || !fret) return;
  if (position != last_position_) {
    last_position_ = position;
    position_changed_at_ = now;
  }
  // Between callbacks the music goes on at its own pace.
  const double heard = position + (due - position_changed_at_);
  const double rig = (fret->x - play::kFretX) / (play::kRigSpeed * play::kFramesPerSecond);
  if (heard < kSettleSeconds) return;
  // The rig starts one frame after the music, in the frame after the music
  // first mixed, so it reads the music's time since its own start frame:
  // rig and music agree when the rig keeps time.
  gaps_ms_.push_back(std::fabs(heard - rig) * 1000);
}

double SyncMeter::largest_gap_ms() const {
  return gaps_ms_.empty() ? 0 : *std::max_element(gaps_ms_.begin(), gaps_ms_.end());
}

std::string SyncMeter::report() const {
  if (gaps_ms_.empty()) return {};
  std::vector<double> sorted = gaps_ms_;
  std::sort(sorted.begin(), sorted.end());
  char buf[160];
  std::snprintf(buf, sizeof buf, "sync: %zu frames, largest gap %.2f ms, median %.2f ms (one frame is 16.67 ms)",
                sorted.size(), sorted.back(), sorted[sorted.size() / 2]);
  return buf;
}

}  // namespace lajur::app
