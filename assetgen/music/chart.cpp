#include "assetgen/music/chart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "play/chart_placement.hpp"
#include "play/constants.hpp"
#include "play/lane_book.hpp"
#include "play/lanes.hpp"
#include "play/scoring.hpp"

namespace lajur::music {
namespace {

using play::kLaneCount;

using play::kUnitsPerSecond;
constexpr int kMinTrailSegments = 3;
// Notes start once the activation window and the view ahead of it have
// passed the track's start, and stop a little before the music does.
constexpr double kFirstNoteSeconds = (play::kWindowAhead + 70.0) / kUnitsPerSecond + 0.3;
constexpr double kEndMarkerLead = 0.5;

struct Candidate {
  double time = 0;
  double held = 0;  // seconds the lead holds it; 0 for drums
  bool lead = false;
  bool low = false;  // low drum
  int strength = 0;  // metric weight: bar start 4 .. off the eighths 0
  int contour_lane = 2;
};

struct Config {
  double min_gap;
  double long_min;
  bool drums;
  bool chords;
  size_t budget = std::numeric_limits<size_t>::max();  // most rows to keep
};

struct PlacedNote {
  int frame = 0;
  int lane = 0;
  int trail_segments = 0;
};

int metric_strength(double beat, int beats_per_bar) {
  double in_bar = std::fmod(beat, beats_per_bar);
  auto on = [&](double grid) { return std::abs(in_bar / grid - std::round(in_bar / grid)) < 1e-6; };
  if (on(beats_per_bar)) return 4;
  if (beats_per_bar % 2 == 0 && on(beats_per_bar / 2.0)) return 3;
  if (on(1.0)) return 2;
  if (on(0.5)) return 1;
  return 0;
}

std::vector<Candidate> lead_candidates(const Song& song) {
  std::vector<Candidate> found;
  const Part* lead = song.parts_of(Role::kLead).front();
  std::vector<const Note*> notes;
  for (const Note& note : lead->notes) {
    // A lead chord is charted by its top note.
    if (!notes.empty() && std::abs(notes.back()->beat - note.beat) < 1e-9) {
      if (note.pitch > notes.back()->pitch) notes.back() = &note;
      continue;
    }
    notes.push_back(&note);
  }
  // Lanes follow the melody within a few seconds around each note.
  for (size_t i = 0; i < notes.size(); ++i) {
    double t = song.seconds_at(notes[i]->beat);
    int lo = notes[i]->pitch, hi = notes[i]->pitch;
    for (const Note* other : notes) {
      if (std::abs(song.seconds_at(other->beat) - t) <= 4.0) {
        lo = std::min(lo, other->pitch);
        hi = std::max(hi, other->pitch);
      }
    }
    Candidate c;
    c.time = t;
    c.held = song.seconds_at(notes[i]->length);
    c.lead = true;
    c.strength = metric_strength(notes[i]->beat, song.beats_per_bar);
    c.contour_lane = hi > lo ? static_cast<int>(std::lround(4.0 * (notes[i]->pitch - lo) / (hi - lo))) : 2;
    found.push_back(c);
  }
  return found;
}

std::vector<Candidate> drum_candidates(const Song& song) {
  std::map<double, Candidate> by_beat;
  for (const Part* part : song.parts_of(Role::kDrums)) {
    for (const Note& note : part->notes) {
      if (!is_chartable_drum(part->instrument.type, note.pitch)) continue;
      auto [it, fresh] = by_beat.try_emplace(note.beat);
      Candidate& c = it->second;
      bool low = is_low_drum(part->instrument.type, note.pitch);
      c.low = fresh ? low : (c.low && low);
      c.time = song.seconds_at(note.beat);
      c.strength = metric_strength(note.beat, song.beats_per_bar);
    }
  }
  std::vector<Candidate> found;
  for (auto& [beat, c] : by_beat) found.push_back(c);
  return found;
}

bool in_window(const Candidate& c, double until) { return c.time >= kFirstNoteSeconds && c.time <= until; }

// The nearest free lane to `wanted`, not `avoid`; -1 when none is free.
int pick_lane(const play::LaneBook& book, int wanted, int frame, int avoid) {
  for (int gap : {play::kRoomyPressFrames, play::kFreshPressFrames}) {
    for (int distance = 0; distance < kLaneCount; ++distance) {
      for (int lane : {wanted + distance, wanted - distance}) {
        if (lane < 0 || lane >= kLaneCount || lane == avoid) continue;
        if (book.free_at(lane, frame, gap)) return lane;
      }
    }
  }
  return -1;
}

int drum_lane(const play::LaneBook& book, const Candidate& c) {
  int a = c.low ? 0 : kLaneCount - 1, b = c.low ? 1 : kLaneCount - 2;
  return book.last_use(a) <= book.last_use(b) ? a : b;
}

struct Row {
  const Candidate* main = nullptr;
  const Candidate* partner = nullptr;  // a drum sounding with a lead note
};

uint32_t bit_reversed(uint32_t value) {
  uint32_t result = 0;
  for (int bit = 0; bit < 32; ++bit) result |= ((value >> bit) & 1u) << (31 - bit);
  return result;
}

std::vector<Row> select_rows(const std::vector<Candidate>& pool, const Config& config) {
  std::vector<const Candidate*> order;
  for (const Candidate& c : pool) order.push_back(&c);
  auto rank = [&](const Candidate* c) {
    return c->strength + (c->lead ? 2 : 0) + (c->held >= config.long_min ? 1 : 0);
  };
  // Within one rank, a bit-reversed order spreads a partial level evenly
  // over the song instead of filling its start first.
  std::vector<uint32_t> spread(order.size());
  for (size_t i = 0; i < order.size(); ++i) spread[i] = bit_reversed(static_cast<uint32_t>(i));
  std::vector<size_t> index(order.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
    int ra = rank(order[a]), rb = rank(order[b]);
    return ra != rb ? ra > rb : spread[a] < spread[b];
  });
  std::map<double, Row> rows;
  for (size_t i : index) {
    const Candidate* c = order[i];
    if (rows.size() >= config.budget) break;
    auto near = rows.lower_bound(c->time - config.min_gap + 1e-9);
    bool blocked = near != rows.end() && near->first < c->time + config.min_gap - 1e-9;
    if (!blocked) {
      rows[c->time] = Row{c, nullptr};
      continue;
    }
    bool same_time = std::abs(near->first - c->time) < 1e-9;
    if (config.chords && same_time && !c->lead && near->second.main->lead && !near->second.partner) {
      near->second.partner = c;
    }
  }
  std::vector<Row> ordered;
  for (auto& [time, row] : rows) ordered.push_back(row);
  return ordered;
}

std::vector<std::vector<PlacedNote>> place_rows(const std::vector<Row>& rows, const Config& config) {
  play::LaneBook book;
  std::vector<std::vector<PlacedNote>> placed;
  int hits_so_far = 0;
  for (const Row& row : rows) {
    const Candidate& c = *row.main;
    int frame = play::frame_of_seconds(c.time);
    std::vector<PlacedNote> notes;
    int lane = pick_lane(book, c.lead ? c.contour_lane : drum_lane(book, c), frame, -1);
    if (lane < 0) continue;
    PlacedNote first{frame, lane, 0};
    if (c.lead && c.held >= config.long_min) {
      double hold_seconds = c.held - std::min(0.12, 0.25 * c.held);
      int segments = static_cast<int>(std::floor(hold_seconds * kUnitsPerSecond / play::kTrailSpacing));
      if (segments >= kMinTrailSegments) first.trail_segments = segments;
    }
    notes.push_back(first);
    // A chord must not step over a milestone count: two hits in one frame
    // would skip the bonus and every later one of the run.
    bool chord_allowed = row.partner && (hits_so_far + 1) % play::kMilestoneStep != 0;
    if (chord_allowed) {
      int partner_lane = pick_lane(book, drum_lane(book, *row.partner), frame, lane);
      if (partner_lane >= 0) notes.push_back(PlacedNote{frame, partner_lane, 0});
    }
    for (const PlacedNote& note : notes) {
      if (note.trail_segments > 0) {
        double end_x = play::x_of_frame(frame) + note.trail_segments * play::kTrailSpacing;
        book.hold(note.lane, static_cast<int>(std::ceil((end_x - play::kFretX) / play::kRigSpeed)));
      } else {
        book.tap(note.lane, frame);
      }
    }
    hits_so_far += static_cast<int>(notes.size());
    placed.push_back(std::move(notes));
  }
  return placed;
}

Chart build_chart(const std::vector<std::vector<PlacedNote>>& rows, double music_end_seconds) {
  Chart chart;
  double last_x = play::kFretX;
  for (const auto& row : rows) {
    for (const PlacedNote& note : row) {
      const auto& names = play::kLanes[note.lane];
      double x = play::x_of_frame(note.frame);
      double y = play::kLaneY[note.lane];
      chart.objects.push_back({std::string(note.trail_segments > 0 ? names.long_note : names.tap_note), x, y});
      for (int k = 1; k <= note.trail_segments; ++k) {
        chart.objects.push_back({std::string(names.trail), x + k * play::kTrailSpacing, y});
      }
      chart.hits += 1;
      chart.long_notes += note.trail_segments > 0 ? 1 : 0;
      chart.trails += note.trail_segments;
      last_x = std::max(last_x, x + note.trail_segments * play::kTrailSpacing);
    }
  }
  std::stable_sort(chart.objects.begin(), chart.objects.end(), [](const PlacedInstance& a, const PlacedInstance& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  double music_end_x = play::kFretX + kUnitsPerSecond * music_end_seconds;
  double marker_x = std::min(last_x + kEndMarkerLead * kUnitsPerSecond, (last_x + music_end_x) / 2.0);
  marker_x = play::kFretX + play::kRigSpeed * std::ceil((marker_x - play::kFretX) / play::kRigSpeed);
  chart.objects.push_back({std::string(kEndMarkerName), marker_x, play::kLaneY[play::kYellow]});
  chart.perfect_score = perfect_score(chart.hits, chart.trails);
  return chart;
}

bool every_lane_used(const Chart& chart) {
  std::set<double> ys;
  for (const PlacedInstance& object : chart.objects) {
    if (object.kind != kEndMarkerName) ys.insert(object.y);
  }
  return ys.size() == kLaneCount;
}

// Easier kinds of chart first: the lead alone, wide gaps, no chords.
std::vector<Config> configs() {
  std::vector<Config> all;
  for (bool drums : {false, true}) {
    for (bool chords : {false, true}) {
      if (chords && !drums) continue;
      for (double gap : {0.45, 0.3, 0.2, 0.15, 0.1}) {
        for (double long_min : {1e9, 2.0, 1.6, 1.0, 0.7, 0.5, 0.35})
          all.push_back(Config{gap, long_min, drums, chords});
      }
    }
  }
  return all;
}

constexpr Config kDemoConfig{0.45, 1e9, false, false};

// Lower is better: near the band's middle, trails a fair share of the
// points rather than all of them, and the easier kinds of chart first.
double chart_cost(const Chart& chart, const Config& config, double target) {
  double ratio = chart.perfect_score / target;
  double distance = std::abs(ratio - 1.0);
  // Outside the comfortable middle of the band only as a last resort.
  if (distance > 0.1) return 10.0 + distance;
  double trail_share = double(chart.trails) / std::max(1, chart.hits + chart.trails);
  // A chart of nothing but long notes plays poorly, however much it scores.
  double long_share = double(chart.long_notes) / std::max(1, chart.hits);
  return distance + std::abs(trail_share - 0.45) + std::max(0.0, long_share - 0.3) + (config.drums ? 0.08 : 0.0) +
         (config.chords ? 0.08 : 0.0) + (0.45 - config.min_gap) * 0.2;
}

}  // namespace

double perfect_score(int hits, int trails) { return play::perfect_score(hits, trails); }

std::vector<double> chartable_onsets(const Song& song) {
  std::vector<double> times;
  for (const auto& c : lead_candidates(song)) times.push_back(c.time);
  for (const auto& c : drum_candidates(song)) times.push_back(c.time);
  std::sort(times.begin(), times.end());
  return times;
}

Chart generate_chart(const Song& song, const ChartRequest& request) {
  require_song_parts(song);
  double music_end = song.duration_seconds();
  double until = std::min(request.until_seconds, song.seconds_at(song.length_beats) - 1.0);
  std::vector<Candidate> leads, with_drums;
  for (const Candidate& c : lead_candidates(song)) {
    if (in_window(c, until)) leads.push_back(c);
  }
  with_drums = leads;
  for (const Candidate& c : drum_candidates(song)) {
    if (in_window(c, until)) with_drums.push_back(c);
  }
  std::sort(with_drums.begin(), with_drums.end(),
            [](const Candidate& a, const Candidate& b) { return a.time < b.time; });
  double target = request.third_star * (kBandLow + kBandHigh) / 2.0;
  auto chart_for = [&](const Config& config) {
    return build_chart(place_rows(select_rows(config.drums ? with_drums : leads, config), config), music_end);
  };
  Chart best;
  double best_cost = std::numeric_limits<double>::infinity();
  auto consider = [&](Chart chart, const Config& config) {
    if (!every_lane_used(chart)) return;
    double cost = request.third_star > 0 ? chart_cost(chart, config, target) : 0.0;
    if (cost < best_cost) {
      best_cost = cost;
      best = std::move(chart);
    }
  };
  if (request.third_star <= 0) consider(chart_for(kDemoConfig), kDemoConfig);
  for (Config config : request.third_star > 0 ? configs() : std::vector<Config>{}) {
    if (chart_for(config).perfect_score < target * kBandLow / 1.3) continue;
    // The score grows with the number of rows kept: halve towards the target.
    size_t low = 1, high = (config.drums ? with_drums : leads).size();
    while (low < high) {
      config.budget = (low + high) / 2;
      if (chart_for(config).perfect_score < target) low = config.budget + 1;
      else high = config.budget;
    }
    for (size_t budget : {low, low > 1 ? low - 1 : low}) {
      config.budget = budget;
      consider(chart_for(config), config);
    }
  }
  if (best.objects.empty()) throw ScoreError(song.file + ":1: no chart uses every lane");
  if (request.third_star > 0) {
    double ratio = best.perfect_score / request.third_star;
    if (ratio < kBandLow || ratio > kBandHigh) {
      char message[200];
      std::snprintf(message, sizeof message, ":1: the nearest chart scores %.0f, %.2f times the third star %.0f",
                    best.perfect_score, ratio, request.third_star);
      throw ScoreError(song.file + message);
    }
  }
  return best;
}

std::string chart_ini(const Chart& chart) {
  const Parsed<ini::Document> doc = ini::placed_document(chart.objects);
  if (!doc) throw ScoreError(doc.error());
  return doc->serialize();
}

}  // namespace lajur::music
