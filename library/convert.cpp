/*
 * Turns one difficulty's notes into placed objects, counts and a perfect score. run() does it in
 * three steps: playable() gives notes their frames and drops or merges what a lane cannot take,
 * lay_trails() turns sustains into segment counts, and place() works out positions, the end marker
 * and the score. The order matters, since trails are cut against the notes that were kept, and the
 * end marker and score need the final segments.
 */
#include "library/convert.hpp"

#include <cmath>
#include <map>

#include "play/chart_placement.hpp"
#include "play/lanes.hpp"
#include "play/scoring.hpp"

namespace lajur::library {

namespace {

// Frames the rig needs to travel the length of one trail segment.
constexpr double kFramesPerSegment = play::kTrailSpacing / play::kRigSpeed;

struct Placed {
  int frame = 0;
  int lane = 0;
  double sustain = 0;  // seconds
  int segments = 0;
};

std::optional<LeftOut> not_a_lane(int fret) {
  if (fret >= 0 && fret < kFretCount) return std::nullopt;
  if (fret == kOpenNote) return LeftOut::kOpenNote;
  if (fret == kForcedModifier || fret == kTapModifier) return LeftOut::kModifier;
  return LeftOut::kUnknownFret;
}

// The notes that can be taken on time, in order of frame then lane.
std::vector<Placed> playable(const std::vector<SourceNote>& notes, const ConvertOptions& options, ConvertedChart* out) {
  auto leave = [&](LeftOut why) { ++out->left_out[static_cast<int>(why)]; };
  std::vector<Placed> candidates;
  for (const SourceNote& n : notes) {
    if (const auto why = not_a_lane(n.fret)) {
      leave(*why);
      continue;
    }
    const int frame = play::frame_of_seconds(n.seconds + options.delay_seconds);
    if (frame < kFirstNoteFrame) {
      leave(LeftOut::kBeforeStart);
      continue;
    }
    candidates.push_back({frame, n.fret, n.sustain, 0});
  }
  // Notes at different times can fall in one frame, so the order of time alone does not put equal
  // lanes together, which the merge below relies on.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Placed& a, const Placed& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.lane < b.lane;
  });
  std::vector<Placed> kept;
  std::array<int, play::kLaneCount> free_from;
  free_from.fill(kFirstNoteFrame);
  std::array<int, play::kLaneCount> last_frame;
  last_frame.fill(-1);
  for (const Placed& c : candidates) {
    if (last_frame[c.lane] == c.frame) {
      // The same fret in the same frame, just kept (the order puts them side by
      // side): one note, held as long as the longer.
      kept.back().sustain = std::max(kept.back().sustain, c.sustain);
      leave(LeftOut::kMerged);
      continue;
    }
    // Only a kept note moves free_from, so a dropped one does not block those after it. If the gap
    // were 10 frames, notes at 100, 109 and 111 would keep 100 and 111.
    if (c.frame < free_from[c.lane]) {
      leave(LeftOut::kFretBusy);
      continue;
    }
    kept.push_back(c);
    last_frame[c.lane] = c.frame;
    free_from[c.lane] = c.frame + kLaneGapFrames;
  }
  return kept;
}

// Trails from the sustains, each ending in time for the next note of its lane.
void lay_trails(std::vector<Placed>& notes, ConvertedChart* out) {
  std::array<int, play::kLaneCount> next_frame;
  next_frame.fill(-1);
  // Walked backwards so that next_frame already holds the following note of the lane, or -1 when
  // there is none.
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    Placed& n = *it;
    int segments = 0;
    if (n.sustain >= kLongNoteSeconds) {
      segments = static_cast<int>(std::floor(n.sustain * play::kUnitsPerSecond / play::kTrailSpacing));
      if (next_frame[n.lane] >= 0) {
        // If the gap were 10 frames and a segment took 4, a note at frame 40 with the next at 100
        // would have room for (100 - 10 - 40) / 4, rounded down to 12 segments.
        const int room =
            static_cast<int>(std::floor((next_frame[n.lane] - kAfterTrailFrames - n.frame) / kFramesPerSegment));
        if (room < segments) {
          segments = std::max(0, room);
          ++out->shortened_trails;
        }
      }
    }
    // A trail cut below the minimum becomes a tap note, yet still counts as shortened.
    n.segments = segments >= kMinTrailSegments ? segments : 0;
    next_frame[n.lane] = n.frame;
  }
}

double end_marker_x(double last_x, const ConvertOptions& options) {
  double lead = kEndMarkerLeadSeconds * play::kUnitsPerSecond;
  if (options.music_end_seconds) {
    const double music_end_x = play::x_of_frame(0) + *options.music_end_seconds * play::kUnitsPerSecond;
    // Halfway to the end of the music when that is nearer: with 0.6 s left, the marker comes 0.3 s
    // after the last note or trail. The minimum is applied afterwards, so it wins even when the
    // music has already ended.
    lead = std::min(lead, (music_end_x - last_x) / 2);
  }
  lead = std::max(lead, kMinEndMarkerLeadFrames * play::kRigSpeed);
  // On a frame's place, as every note is.
  return last_x + play::kRigSpeed * std::ceil(lead / play::kRigSpeed);
}

void place(const std::vector<Placed>& notes, const ConvertOptions& options, bool objects_too, ConvertedChart* out) {
  struct Object {
    double x, y;
    std::string_view kind;
  };
  std::vector<Object> objects;
  double last_x = play::x_of_frame(0);
  // Ordered by frame, as perfect_score() needs its hits in the order they are taken.
  std::map<int, int> hits_at;
  for (const Placed& n : notes) {
    const play::LaneNames& names = play::kLanes[n.lane];
    const double x = play::x_of_frame(n.frame), y = play::kLaneY[n.lane];
    if (objects_too) {
      objects.push_back({x, y, n.segments > 0 ? names.long_note : names.tap_note});
      for (int k = 1; k <= n.segments; ++k) objects.push_back({x + k * play::kTrailSpacing, y, names.trail});
    }
    ++hits_at[n.frame];
    out->notes += 1;
    out->long_notes += n.segments > 0;
    out->trails += n.segments;
    // A long trail can reach past later notes in other lanes, so the furthest end is kept, not the
    // last one.
    last_x = std::max(last_x, x + n.segments * play::kTrailSpacing);
  }
  // The trail segments of one note interleave with the notes after it, so the objects need sorting
  // again by x.
  std::stable_sort(objects.begin(), objects.end(),
                   [](const Object& a, const Object& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  out->objects.reserve(objects.size() + 1);
  for (const Object& o : objects) out->objects.push_back({std::string(o.kind), o.x, o.y});
  out->end_x = end_marker_x(last_x, options);
  // Can be appended after the sort because end_x lies beyond every object.
  if (objects_too) out->objects.push_back({"obj_pindah_room", out->end_x, play::kLaneY[play::kYellow]});
  std::vector<int> per_frame;
  for (const auto& [frame, hits] : hits_at) per_frame.push_back(hits);
  out->perfect_score = perfect_score(per_frame, out->trails);
}

ConvertedChart run(const std::vector<SourceNote>& notes, const ConvertOptions& options, bool objects_too) {
  ConvertedChart out;
  out.read = static_cast<int>(notes.size());
  std::vector<Placed> kept = playable(notes, options, &out);
  lay_trails(kept, &out);
  place(kept, options, objects_too, &out);
  return out;
}

}  // namespace

int ConvertedChart::left_out_total() const {
  int total = 0;
  for (int n : left_out) total += n;
  return total;
}

ConvertedChart convert(const std::vector<SourceNote>& notes, const ConvertOptions& options) {
  return run(notes, options, true);
}

ConvertedChart convert_counts(const std::vector<SourceNote>& notes, const ConvertOptions& options) {
  return run(notes, options, false);
}

double perfect_score(const std::vector<int>& hits_per_frame, int trails) {
  double score = play::kNoteScore * trails;
  int combo = 0, paid = 0;
  for (int hits : hits_per_frame) {
    score += play::kNoteScore * hits;
    combo += hits;
    // If a milestone stood at 10, a chord taking the combo from 9 to 11 would miss it, and as paid
    // then stays put, the later ones would go unpaid too.
    if (paid < play::kMilestoneCount && combo == play::milestone_combo(paid + 1))
      score += play::milestone_bonus(++paid);
  }
  return score;
}

}  // namespace lajur::library
