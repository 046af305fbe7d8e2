#include "assetgen/music/chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "assetgen/music/chart_events.hpp"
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
// The share of the notes the search asks to be long, where the song holds enough.
constexpr double kLongShareWanted = 0.06;
constexpr int kLongestRun = 24;

struct Config {
  double min_gap;    // seconds between rows in the densest section
  double long_min;   // seconds a lead note holds to become a long note
  double hold_most;  // seconds a trail lasts at most
  double density;    // rows a second in the densest section
  bool chords;
};

// [SECTION] choosing the rows

struct Row {
  const ChartEvent* main = nullptr;
  const ChartEvent* partner = nullptr;  // the second note of a chord
  bool chord = false;
  bool held = false;
};

bool is_lead(const ChartEvent& e) { return e.source == EventSource::kLead; }

// What a player should meet first: the strong beats, the melody (the
// start of its phrases most), what the band accents, what the lead holds;
// the bass and the chords fill in where a section asks for more.
double priority(const ChartEvent& e, const Config& config) {
  double p = e.strength + std::min(e.accent, 2.0);
  switch (e.source) {
    case EventSource::kLead: p += e.phrase_start ? 5.0 : 4.0; break;
    case EventSource::kDrums: break;
    case EventSource::kBass:
    case EventSource::kChords: p -= 1.0; break;
  }
  if (is_lead(e) && e.held >= config.long_min) p += 1.0;
  return p;
}

uint32_t bit_reversed(uint32_t value) {
  uint32_t result = 0;
  for (int bit = 0; bit < 32; ++bit) result |= ((value >> bit) & 1u) << (31 - bit);
  return result;
}

// A section's events, the most important first; within one importance a
// bit-reversed order spreads a section's share evenly over it.
struct SectionPlan {
  std::vector<const ChartEvent*> events;
  double seconds = 0;
  SectionShape shape;
};

std::vector<SectionPlan> plan_sections(const Song& song, const std::vector<ChartEvent>& pool, const Config& config) {
  std::vector<SectionPlan> plans(std::max<size_t>(1, song.sections.size()));
  for (size_t i = 0; i < song.sections.size(); ++i) {
    const SectionSpan& s = song.sections[i];
    plans[i].seconds = song.seconds_at(s.beat + s.length_beats) - song.seconds_at(s.beat);
    plans[i].shape = shape_of(s.name);
  }
  for (const ChartEvent& e : pool) plans[std::max(0, e.section)].events.push_back(&e);
  for (SectionPlan& plan : plans) {
    struct Ranked {
      double rank;
      uint32_t spread;
      const ChartEvent* event;
    };
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < plan.events.size(); ++i) {
      ranked.push_back({priority(*plan.events[i], config), bit_reversed(static_cast<uint32_t>(i)), plan.events[i]});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
      return a.rank != b.rank ? a.rank > b.rank : a.spread < b.spread;
    });
    for (size_t i = 0; i < ranked.size(); ++i) plan.events[i] = ranked[i].event;
  }
  return plans;
}

// Each section follows its melody wherever a fresh press allows, then fills
// up to its share of rows with the rest, the most important first.
std::map<double, Row> choose_in(const SectionPlan& plan, const Config& config, bool gentle) {
  double density = gentle ? 0.7 + 0.3 * plan.shape.density : plan.shape.density;
  size_t quota = static_cast<size_t>(std::lround(config.density * density * plan.seconds));
  // Quieter sections space the rest wider; the melody keeps its own pace.
  double gap = config.min_gap / std::max(density, 0.2),
         lead_gap = config.min_gap / std::pow(std::max(density, 0.2), 0.25);
  std::map<double, Row> rows;
  for (bool melody : {true, false}) {
    for (const ChartEvent* e : plan.events) {
      if (is_lead(*e) != melody) continue;
      double apart = melody ? lead_gap : gap;
      auto near = rows.lower_bound(e->time - apart + 1e-9);
      bool blocked = near != rows.end() && near->first < e->time + apart - 1e-9;
      if (!blocked) {
        if (!melody && rows.size() >= quota) continue;
        rows[e->time] = Row{e, nullptr, false, melody && e->held >= config.long_min};
        continue;
      }
      // What sounds with a row's note may give its chord a second lane.
      bool same_time = std::abs(near->first - e->time) < 1e-9;
      if (same_time && e->source != near->second.main->source && !near->second.partner) near->second.partner = e;
    }
  }
  return rows;
}

// The accents of a section become its chords, as many as its shape asks.
void mark_chords(std::map<double, Row>& rows, const SectionShape& shape, const Config& config) {
  if (!config.chords || shape.chords <= 0) return;
  std::vector<Row*> by_accent;
  for (auto& [time, row] : rows) by_accent.push_back(&row);
  std::stable_sort(by_accent.begin(), by_accent.end(), [](const Row* a, const Row* b) {
    double sa = a->main->accent + 0.25 * a->main->strength, sb = b->main->accent + 0.25 * b->main->strength;
    return sa > sb;
  });
  size_t wanted = static_cast<size_t>(std::lround(shape.chords * double(rows.size())));
  for (size_t i = 0; i < std::min(wanted, by_accent.size()); ++i) {
    if (by_accent[i]->main->accent >= 1.0) by_accent[i]->chord = true;
  }
}

// One rhythm goes on for kLongestRun rows at most (within a frame, as the
// humanised parts stray): then a row is left out, a breath in the run.
std::vector<Row> with_breaths(const std::vector<Row>& rows) {
  std::vector<Row> kept;
  int run = 1, first_gap = 0;
  for (const Row& row : rows) {
    if (kept.empty()) {
      kept.push_back(row);
      continue;
    }
    int gap = play::frame_of_seconds(row.main->time) - play::frame_of_seconds(kept.back().main->time);
    if (run > 1 && std::abs(gap - first_gap) <= 1) {
      if (run == kLongestRun) {
        run = 1;
        continue;
      }
      ++run;
    } else {
      run = 2;
      first_gap = gap;
    }
    kept.push_back(row);
  }
  return kept;
}

std::vector<Row> select_rows(const std::vector<SectionPlan>& plans, const Config& config, bool gentle) {
  std::vector<Row> ordered;
  for (const SectionPlan& plan : plans) {
    std::map<double, Row> rows = choose_in(plan, config, gentle);
    mark_chords(rows, plan.shape, config);
    for (auto& [time, row] : rows) ordered.push_back(row);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Row& a, const Row& b) { return a.main->time < b.main->time; });
  // Where sections meet, two rows may come too close: the earlier stays.
  std::vector<Row> kept;
  for (const Row& row : ordered) {
    if (!kept.empty() && row.main->time - kept.back().main->time < config.min_gap * 0.5) continue;
    kept.push_back(row);
  }
  return with_breaths(kept);
}

// [SECTION] lanes

struct PlacedNote {
  int frame = 0;
  int lane = 0;
  int trail_segments = 0;
};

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

// Low drums and the bass to the left, high drums to the right, chords in
// the middle; of each pair, the lane rested longer.
int lane_for(const play::LaneBook& book, const ChartEvent& e) {
  if (is_lead(e)) return e.contour_lane;
  int a = e.low ? 0 : kLaneCount - 1, b = e.low ? 1 : kLaneCount - 2;
  if (e.source == EventSource::kChords) a = 2, b = 3;
  return book.last_use(a) <= book.last_use(b) ? a : b;
}

// A chord's second note stands apart from the first, on the other side.
int chord_lane(const play::LaneBook& book, const Row& row, int first, int frame) {
  int wanted = row.partner ? lane_for(book, *row.partner) : (first >= 2 ? first - 2 : first + 2);
  if (std::abs(wanted - first) < 2) wanted = first >= 2 ? first - 2 : first + 2;
  return pick_lane(book, wanted, frame, first);
}

int segments_of(double held, double most) {
  double hold_seconds = std::min(held - std::min(0.12, 0.25 * held), most);
  int segments = static_cast<int>(std::floor(hold_seconds * kUnitsPerSecond / play::kTrailSpacing));
  return segments >= kMinTrailSegments ? segments : 0;
}

std::vector<std::vector<PlacedNote>> place_rows(const std::vector<Row>& rows, const Config& config) {
  play::LaneBook book;
  std::vector<std::vector<PlacedNote>> placed;
  int hits_so_far = 0;
  for (const Row& row : rows) {
    const ChartEvent& e = *row.main;
    int frame = play::frame_of_seconds(e.time);
    int lane = pick_lane(book, lane_for(book, e), frame, -1);
    if (lane < 0) continue;
    std::vector<PlacedNote> notes{PlacedNote{frame, lane, row.held ? segments_of(e.held, config.hold_most) : 0}};
    // A chord must not step over a milestone count: two hits in one frame
    // would skip the bonus and every later one of the run.
    bool chord_allowed = row.chord && (hits_so_far + 1) % play::kMilestoneStep != 0;
    if (chord_allowed) {
      int second = chord_lane(book, row, lane, frame);
      if (second >= 0) notes.push_back(PlacedNote{frame, second, 0});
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

// [SECTION] the chart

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

// [SECTION] the search

// Easier kinds of chart first: wide gaps; the gentle song has no chords.
std::vector<Config> configs(bool gentle) {
  std::vector<Config> all;
  for (double gap : gentle ? std::vector<double>{0.6, 0.45} : std::vector<double>{0.45, 0.3, 0.22, 0.16}) {
    for (double long_min : {2.0, 1.2, 0.9, 0.7, 0.5}) {
      for (double hold_most : {0.3, 0.5, 0.8, 1.5, 3.0}) all.push_back(Config{gap, long_min, hold_most, 0, !gentle});
    }
  }
  return all;
}

constexpr Config kDemoConfig{0.45, 1e9, 0, 1.2, false};

// How a chart spreads its notes: the choruses' rows a second over the
// verses', the most common gap between rows as a share of all, and how much
// the count of notes changes from one 10 s stretch to the next.
struct Shape {
  double chorus_over_verse = 1, same_gap = 0, variation = 0;
};

Shape shape_of_rows(const Song& song, const std::vector<std::vector<PlacedNote>>& rows) {
  Shape shape;
  if (rows.size() < 2) return shape;
  std::vector<double> times;
  for (const auto& row : rows) times.push_back(row.front().frame / play::kFramesPerSecond);
  double in_chorus = 0, chorus_seconds = 0, in_verse = 0, verse_seconds = 0;
  for (const SectionSpan& s : song.sections) {
    double from = song.seconds_at(s.beat), to = song.seconds_at(s.beat + s.length_beats);
    double count = double(std::count_if(times.begin(), times.end(), [&](double t) { return t >= from && t < to; }));
    std::string_view kind = shape_of(s.name).kind;
    if (kind == "chorus") in_chorus += count, chorus_seconds += to - from;
    if (kind == "verse") in_verse += count, verse_seconds += to - from;
  }
  if (in_verse > 0 && chorus_seconds > 0)
    shape.chorus_over_verse = (in_chorus / chorus_seconds) / (in_verse / verse_seconds);
  std::map<int, int> gaps;
  for (size_t i = 1; i < rows.size(); ++i) ++gaps[rows[i].front().frame - rows[i - 1].front().frame];
  int most = 0;
  for (const auto& [gap, count] : gaps) most = std::max(most, count);
  shape.same_gap = double(most) / double(rows.size() - 1);
  std::vector<double> windows(static_cast<size_t>((times.back() - times.front()) / 10.0), 0.0);
  for (double t : times) {
    size_t w = static_cast<size_t>((t - times.front()) / 10.0);
    if (w < windows.size()) windows[w] += 1;
  }
  if (!windows.empty()) {
    double mean = 0, spread = 0;
    for (double w : windows) mean += w / double(windows.size());
    for (double w : windows) spread += (w - mean) * (w - mean) / double(windows.size());
    shape.variation = mean > 0 ? std::sqrt(spread) / mean : 0;
  }
  return shape;
}

// Lower is better: near the band's middle, a fair share of long notes that
// score a fair share of the points, a shape that follows the song, and the
// easier kinds of chart first.
double chart_cost(const Chart& chart, const Shape& shape, const Config& config, double target, bool gentle) {
  double ratio = chart.perfect_score / target;
  double distance = std::abs(ratio - 1.0);
  // Outside the comfortable middle of the band only as a last resort.
  if (distance > 0.1) return 10.0 + distance;
  double trail_share = double(chart.trails) / std::max(1, chart.hits + chart.trails);
  double long_share = double(chart.long_notes) / std::max(1, chart.hits);
  double cost = distance + std::max(0.0, trail_share - 0.55) + std::max(0.0, long_share - 0.3);
  if (!gentle) cost += 4.0 * std::max(0.0, kLongShareWanted - long_share) + (long_share < 0.05 ? 1.0 : 0.0);
  cost += 0.8 * std::max(0.0, 1.25 - shape.chorus_over_verse) + std::max(0.0, shape.same_gap - 0.5) +
          0.5 * std::max(0.0, 0.25 - shape.variation);
  return cost + (0.45 - config.min_gap) * 0.4;
}

}  // namespace

double perfect_score(int hits, int trails) { return play::perfect_score(hits, trails); }

std::vector<double> chartable_onsets(const Song& song, Onsets which) {
  std::vector<double> times;
  std::map<long, double> moments;  // score position in 96ths of a beat: earliest played time
  for (const ChartEvent& e : chart_events(song)) {
    if (which == Onsets::kEveryPart) {
      times.push_back(e.time);
    } else if (e.source == EventSource::kLead || e.source == EventSource::kDrums) {
      auto [it, fresh] = moments.try_emplace(std::lround(e.beat * 96.0), e.time);
      if (!fresh) it->second = std::min(it->second, e.time);
    }
  }
  for (const auto& [position, time] : moments) times.push_back(time);
  std::sort(times.begin(), times.end());
  return times;
}

Chart generate_chart(const Song& song, const ChartRequest& request) {
  require_song_parts(song);
  double music_end = song.duration_seconds();
  double until = std::min(request.until_seconds, song.seconds_at(song.length_beats) - 1.0);
  std::vector<ChartEvent> pool;
  for (const ChartEvent& e : chart_events(song)) {
    if (e.time >= kFirstNoteSeconds && e.time <= until) pool.push_back(e);
  }
  bool gentle = song.gentle_chart;
  auto rows_for = [&](const Config& config, const std::vector<SectionPlan>& plans) {
    return place_rows(select_rows(plans, config, gentle), config);
  };
  if (request.third_star <= 0) {
    Chart demo = build_chart(rows_for(kDemoConfig, plan_sections(song, pool, kDemoConfig)), music_end);
    if (!every_lane_used(demo)) throw ScoreError(song.file + ":1: no chart uses every lane");
    return demo;
  }
  double target = request.third_star * (kBandLow + kBandHigh) / 2.0;
  Chart best;
  double best_cost = std::numeric_limits<double>::infinity();
  for (Config config : configs(gentle)) {
    const std::vector<SectionPlan> plans = plan_sections(song, pool, config);
    // The score grows with the density asked for: halve towards the target.
    double low = 0.05, high = 1.0 / config.min_gap;
    for (int step = 0; step < 11; ++step) {
      config.density = (low + high) / 2.0;
      (build_chart(rows_for(config, plans), music_end).perfect_score < target ? low : high) = config.density;
    }
    for (double density : {low, high}) {
      config.density = density;
      auto rows = rows_for(config, plans);
      Chart chart = build_chart(rows, music_end);
      if (!every_lane_used(chart)) continue;
      double cost = chart_cost(chart, shape_of_rows(song, rows), config, target, gentle);
      if (cost < best_cost) {
        best_cost = cost;
        best = std::move(chart);
      }
    }
  }
  if (best.objects.empty()) throw ScoreError(song.file + ":1: no chart uses every lane");
  double ratio = best.perfect_score / request.third_star;
  if (ratio < kBandLow || ratio > kBandHigh) {
    char message[200];
    std::snprintf(message, sizeof message, ":1: the nearest chart scores %.0f, %.2f times the third star %.0f",
                  best.perfect_score, ratio, request.third_star);
    throw ScoreError(song.file + message);
  }
  return best;
}

std::string chart_ini(const Chart& chart) {
  const Parsed<ini::Document> doc = ini::placed_document(chart.objects);
  if (!doc) throw ScoreError(doc.error());
  return doc->serialize();
}

}  // namespace lajur::music
