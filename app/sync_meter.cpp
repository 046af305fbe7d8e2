/*
 * Samples how far each shown picture lies from the music and sums the samples up on request.
 * picture_shown() adds at most one sample a picture and drops the old ones when a song room is
 * entered afresh. summary() sorts the samples into three groups and works out each group's
 * figures, and report() turns that summary into text. Samples outlive the song room, so both can
 * still be asked for after it is left.
 */
#include "app/sync_meter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "play/chart_placement.hpp"
#include "play/lanes.hpp"

namespace lajur::app {

namespace {

// The first second is left out: the music clock is still finding the music.
constexpr double kSettleSeconds = 1.0;
// A picture shown more than a frame after it was placed for came late.
constexpr double kLateAfter = 1.0 / play::kFramesPerSecond;

// The fret is a different kind of instance in each of its states, so all three are tried; null
// when none is in the room.
Instance* yellow_fret(World& w) {
  const auto& yellow = play::kLanes[play::kYellow];
  for (std::string_view state : {yellow.idle_fret, yellow.held_fret, yellow.flash_fret})
    if (Instance* fret = w.first(w.kind_id(state))) return fret;
  return nullptr;
}

struct Collected {
  std::vector<double> sizes_ms;
  // Starts below every number so that the first gap counts even when negative; gaps_of() leaves it
  // out for an empty group.
  double most_past_lateness_ms = -std::numeric_limits<double>::infinity();
  // The size loses its sign, the comparison with the lateness keeps it: a gap of 0.050 s in a
  // picture 0.040 s late adds a size of 50 ms and gives 10 ms past its lateness.
  void add(double gap_s, double late_s) {
    sizes_ms.push_back(std::fabs(gap_s) * 1000);
    most_past_lateness_ms = std::max(most_past_lateness_ms, (gap_s - late_s) * 1000);
  }
};

// Takes its own copy because the sizes are sorted in place.
SyncMeter::Gaps gaps_of(Collected c) {
  SyncMeter::Gaps g;
  g.pictures = c.sizes_ms.size();
  if (c.sizes_ms.empty()) return g;
  g.most_past_lateness_ms = c.most_past_lateness_ms;
  std::vector<double>& v = c.sizes_ms;
  std::sort(v.begin(), v.end());
  const auto at = [&](double share) {
    // Picks a measured value, with no averaging: of 4 values the median is the one at index 2, of
    // 150 the 99th percentile is at index 148. The min keeps a share of 1 inside the vector.
    return v[std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())))];
  };
  g.largest_ms = v.back();
  g.median_ms = at(0.5);
  g.p99_ms = at(0.99);
  return g;
}

// Least squares: how the gap grows with the music's time.
double slope(const std::vector<std::pair<double, double>>& points) {
  if (points.size() < 2) return 0;
  double mx = 0, my = 0;
  for (const auto& [x, y] : points) mx += x, my += y;
  mx /= static_cast<double>(points.size());
  my /= static_cast<double>(points.size());
  double sxy = 0, sxx = 0;
  for (const auto& [x, y] : points) sxy += (x - mx) * (y - my), sxx += (x - mx) * (x - mx);
  // Points that all share one time have no slope; 0 avoids dividing by zero.
  return sxx > 0 ? sxy / sxx : 0;
}

}  // namespace

void SyncMeter::picture_shown(World& w, const Sound& sound, const PictureShown& picture) {
  const int slot = w.room().slot;
  if (slot < 0 || w.room().name != core::slot(slot).song_room) return;
  // This difference stays the same through one visit: picture frame 305 at room frame 5 gives 300,
  // and so does 306 at 6. Another value means a new visit, even to the same room.
  if (const long began = picture.frame - w.room_frame(); began != room_began_) {
    samples_.clear();
    room_began_ = began;
  }
  const double heard = sound.position(core::slot(slot).music);
  const Instance* fret = yellow_fret(w);
  // A rig at rest has no place in time to compare. Such pictures are skipped, not counted as gaps.
  if (heard < kSettleSeconds || !fret || fret->speed == 0) return;
  // Where the picture drew the rig, and when in the music that place is meant to be heard.
  const double drawn_x = fret->x + fret->speed * picture.frames_ahead;
  const double meant = (drawn_x - play::kFretX) / play::kUnitsPerSecond;
  // With the player's offsets the rig runs back by the audio one and is drawn
  // ahead by the display one: that is where it belongs for them.
  const core::Calibration& offsets = core::globals(w).calibration;
  // Heard at 10 s with offsets of 40 ms audio and 20 ms display, the rig belongs at 9.98 s; drawn
  // at 9.97 s, it is 10 ms behind.
  const double belongs = heard - offsets.audio_ms / 1000 + offsets.display_ms / 1000;
  samples_.push_back({heard, belongs - meant, picture.shown_at - picture.expected_at, picture.held_back});
}

SyncMeter::Summary SyncMeter::summary() const {
  Summary s;
  Collected on_time, held_back, stalled;
  std::vector<std::pair<double, double>> drift;
  for (const Sample& m : samples_) {
    // Tested before the lateness, so a picture held back on purpose never counts as a stall.
    if (m.held_back_s > 0) {
      held_back.add(m.gap_s, m.late_s);
      s.held_back_ms = std::max(s.held_back_ms, m.held_back_s * 1000);
    } else if (m.late_s > kLateAfter) {
      stalled.add(m.gap_s, m.late_s);
    } else {
      on_time.add(m.gap_s, 0);
      // Minutes against milliseconds, so the slope comes out in ms a minute.
      drift.emplace_back(m.music_s / 60, m.gap_s * 1000);
    }
  }
  s.on_time = gaps_of(std::move(on_time));
  s.held_back = gaps_of(std::move(held_back));
  s.stalled = gaps_of(std::move(stalled));
  s.drift_ms_per_minute = slope(drift);
  if (!samples_.empty()) s.music_seconds = samples_.back().music_s - samples_.front().music_s;
  return s;
}

std::string SyncMeter::report() const {
  if (samples_.empty()) return {};
  const Summary s = summary();
  std::string out;
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "sync: %zu pictures over %.1f s of music, each against the music heard just after its buffer "
                "swap (one frame is 16.67 ms)",
                samples_.size(), s.music_seconds);
  out += buf;
  const auto line = [&](const char* what, const Gaps& g, bool late) {
    if (g.pictures == 0) return;
    std::snprintf(buf, sizeof buf, "\n  %s: %zu, gap largest %.2f ms, median %.2f ms, 99th percentile %.2f ms", what,
                  g.pictures, g.largest_ms, g.median_ms, g.p99_ms);
    out += buf;
    if (late) {
      std::snprintf(buf, sizeof buf, "; at most %+.2f ms behind their lateness", g.most_past_lateness_ms);
      out += buf;
    }
  };
  line("on time", s.on_time, false);
  std::snprintf(buf, sizeof buf, "; drift %+.3f ms a minute", s.drift_ms_per_minute);
  out += buf;
  // A buffer of its own, since line() writes into buf while it reads this label.
  char held[64];
  std::snprintf(held, sizeof held, "held back %.0f ms", s.held_back_ms);
  line(held, s.held_back, true);
  line("late by a stall", s.stalled, true);
  return out;
}

}  // namespace lajur::app
