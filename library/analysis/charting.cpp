#include "library/analysis/charting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "play/chart_placement.hpp"
#include "play/constants.hpp"
#include "play/lane_book.hpp"

namespace lajur::analysis {
namespace {

// A slot becomes a Sulit note when the model gives it at least this chance.
constexpr double kSulitChance = 0.5;

struct LevelRule {
  int lanes;             // lanes in use, from green
  double share;          // most notes kept, as a share of Sulit's
  double spacing_steps;  // fewest grid steps between notes
  double spacing_seconds;
  double chord_share;  // of the level's notes, the strongest accents
};
constexpr std::array<LevelRule, kLevelCount> kLevelRules = {{
    {3, 0.35, 4, 0.30, 0.0},
    {4, 0.6, 2, 0.15, 0.03},
    {5, 1.0, 1, 0.0, 0.06},
}};
// A chord sits on one of the stronger places of the bar.
constexpr double kChordMeter = -0.25;

// The sound of a note is the semitone spectrum of some frames after its attack.
constexpr int kBodyFirst = 3, kBodyFrames = 6;
// Harmonics weighed into the pitch of a sound, and the candidates' range.
constexpr std::array<int, 5> kHarmonicSemitones = {0, 12, 19, 24, 28};
constexpr int kPitchCandidates = kSemitoneBands - 28;
// Pitches are placed on lanes against the range within this many seconds.
constexpr double kContourSeconds = 4.0;
constexpr double kNarrowestRange = 2.0;  // semitones
// Two notes sound the same when their pitches are this close (semitones) and
// their spectra correlate at least this well.
constexpr double kSamePitch = 0.75;
constexpr double kSameSound = 0.9;

// A note holds while its spectrum stays this close to its attack's, for at
// least the shortest hold, and ends this long before the next note.
constexpr double kHoldSimilarity = 0.75;
constexpr double kShortestHold = 0.3;
// Frames after a hold before its lane takes a note, and a frame for rounding.
constexpr double kHoldRelease = (play::kFramesAfterHold + 2) / play::kFramesPerSecond;
constexpr int kHoldSmoothing = 4;
constexpr double kHoldBreakSeconds = 0.1;
constexpr double kHoldDrop = 1.4;  // log magnitude, about 12 dB
constexpr double kLongestHold = 4.0;

using Spectrum = std::array<double, kSemitoneBands>;

// What of a frame stands above its median band: the partials of what sounds,
// with the broadband wash of drums and noise mostly left out.
Spectrum partials(const float* bands) {
  std::array<float, kSemitoneBands> sorted;
  std::copy(bands, bands + kSemitoneBands, sorted.begin());
  std::nth_element(sorted.begin(), sorted.begin() + kSemitoneBands / 2, sorted.end());
  float median = sorted[kSemitoneBands / 2];
  Spectrum s;
  for (int b = 0; b < kSemitoneBands; ++b) s[b] = std::max(0.0f, bands[b] - median);
  return s;
}

double correlation(const Spectrum& a, const Spectrum& b) {
  double dot = 0, na = 0, nb = 0;
  for (int i = 0; i < kSemitoneBands; ++i) dot += a[i] * b[i], na += a[i] * a[i], nb += b[i] * b[i];
  return dot / (std::sqrt(na * nb) + 1e-12);
}

struct Pick {
  const Slot* slot;
  Spectrum body;
  double level = 0;  // mean log magnitude of the body
  double pitch = 0;  // semitones above 80 Hz
  double hold = 0;   // seconds its sound lasts
};

// The log of the frame's summed magnitude.
double level_of(const float* bands) {
  double sum = 0;
  for (int b = 0; b < kSemitoneBands; ++b) sum += std::expm1(double(bands[b]));
  return std::log(sum + 1e-9);
}

// The strongest pitch by harmonic sum, refined between semitones.
double pitch_of(const Spectrum& body) {
  std::array<double, kPitchCandidates> salience{};
  for (int p = 0; p < kPitchCandidates; ++p) {
    double weight = 1;
    for (int h : kHarmonicSemitones) salience[p] += weight * body[p + h], weight *= 0.8;
  }
  int best = static_cast<int>(std::max_element(salience.begin(), salience.end()) - salience.begin());
  if (best == 0 || best == kPitchCandidates - 1) return best;
  double a = salience[best - 1], b = salience[best], c = salience[best + 1], bend = a - 2 * b + c;
  return best + (bend < 0 ? 0.5 * (a - c) / bend : 0.0);
}

Pick pick_at(const SpectralCurves& curves, const Slot& slot) {
  Pick pick{&slot, {}};
  long long last = static_cast<long long>(curves.frames()) - 1;
  for (int k = kBodyFirst; k < kBodyFirst + kBodyFrames; ++k) {
    const float* bands = curves.semitone_frame(static_cast<size_t>(std::min(last, slot.frame + k)));
    Spectrum s = partials(bands);
    for (int b = 0; b < kSemitoneBands; ++b) pick.body[b] += s[b] / kBodyFrames;
    pick.level += level_of(bands) / kBodyFrames;
  }
  pick.pitch = pitch_of(pick.body);
  return pick;
}

// How long the sound of a note lasts: until its spectrum stays unlike the
// attack's, or its level stays well below it, for a while (a drum hit over
// a held chord is a short dip, not its end).
double hold_of(const SpectralCurves& curves, const Pick& pick, double until) {
  long long start = pick.slot->frame + kBodyFirst + kBodyFrames;
  double reach = std::min(kLongestHold, until - pick.slot->time);
  long long end =
      std::min(static_cast<long long>(curves.frames()) - 1, pick.slot->frame + std::llround(reach * curves.frame_rate));
  long long tolerated = std::llround(kHoldBreakSeconds * curves.frame_rate);
  double similar = 1.0, loud = pick.level;
  long long fading_since = -1, f = start;
  for (; f <= end; ++f) {
    const float* bands = curves.semitone_frame(static_cast<size_t>(f));
    similar += (correlation(pick.body, partials(bands)) - similar) / kHoldSmoothing;
    loud += (level_of(bands) - loud) / kHoldSmoothing;
    if (similar >= kHoldSimilarity && loud >= pick.level - kHoldDrop) {
      fading_since = -1;
    } else if (fading_since < 0) {
      fading_since = f;
    } else if (f - fading_since >= tolerated) {
      break;
    }
  }
  long long last = fading_since >= 0 ? fading_since : f;
  return std::max(0.0, double(last - pick.slot->frame) / curves.frame_rate);
}

// The level's notes: the likeliest first, none closer than the level allows.
std::vector<const Pick*> level_picks(const std::vector<Pick>& picks, const LevelRule& rule, double tatum) {
  std::vector<const Pick*> kept;
  if (rule.share >= 1.0) {
    for (const Pick& p : picks) kept.push_back(&p);
    return kept;
  }
  double spacing = std::max(rule.spacing_seconds, rule.spacing_steps * tatum) - 1e-6;
  size_t budget = static_cast<size_t>(std::lround(rule.share * double(picks.size())));
  std::vector<size_t> order(picks.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return picks[a].slot->chance > picks[b].slot->chance; });
  std::vector<double> times;  // kept, ascending
  for (size_t i : order) {
    if (kept.size() >= budget) break;
    double t = picks[i].slot->time;
    auto it = std::lower_bound(times.begin(), times.end(), t);
    if (it != times.end() && *it - t < spacing) continue;
    if (it != times.begin() && t - *(it - 1) < spacing) continue;
    times.insert(it, t);
    kept.push_back(&picks[i]);
  }
  std::sort(kept.begin(), kept.end(), [](const Pick* a, const Pick* b) { return a->slot->time < b->slot->time; });
  return kept;
}

bool same_sound(const Pick& a, const Pick& b) {
  return std::abs(a.pitch - b.pitch) <= kSamePitch && correlation(a.body, b.body) >= kSameSound;
}

// Lanes wanted by the melody's contour, before any lane is found busy.
std::vector<int> contour_lanes(const std::vector<const Pick*>& picks, int lanes) {
  std::vector<int> wanted(picks.size(), lanes / 2);
  size_t lo_edge = 0, hi_edge = 0;
  for (size_t i = 0; i < picks.size(); ++i) {
    double t = picks[i]->slot->time;
    while (picks[lo_edge]->slot->time < t - kContourSeconds) ++lo_edge;
    while (hi_edge < picks.size() && picks[hi_edge]->slot->time <= t + kContourSeconds) ++hi_edge;
    double lo = picks[i]->pitch, hi = lo;
    for (size_t j = lo_edge; j < hi_edge; ++j) lo = std::min(lo, picks[j]->pitch), hi = std::max(hi, picks[j]->pitch);
    if (i > 0 && same_sound(*picks[i], *picks[i - 1])) {
      wanted[i] = wanted[i - 1];
    } else if (hi - lo >= kNarrowestRange) {
      wanted[i] = static_cast<int>(std::lround((lanes - 1) * (picks[i]->pitch - lo) / (hi - lo)));
    } else if (i > 0) {
      wanted[i] = wanted[i - 1];
    }
  }
  return wanted;
}

// The free lane for a note: the wanted one if its fret can take the note at
// all, else the nearest to it (ties towards `lean`), roomier ones first; -1
// if none.
int nearest_free(const play::LaneBook& book, int wanted, int frame, int lanes, int lean, int avoid) {
  if (wanted != avoid && book.free_at(wanted, frame)) return wanted;
  for (int gap : {play::kRoomyPressFrames, play::kFreshPressFrames}) {
    for (int distance = 0; distance < lanes; ++distance) {
      for (int sign : {lean, -lean}) {
        int lane = wanted + sign * distance;
        if (lane >= 0 && lane < lanes && lane != avoid && book.free_at(lane, frame, gap)) return lane;
      }
    }
  }
  return -1;
}

double chord_attack_floor(const std::vector<const Pick*>& picks, double share) {
  if (share <= 0 || picks.empty()) return 1e30;
  std::vector<float> attacks;
  for (const Pick* p : picks) attacks.push_back(p->slot->features[kAttack]);
  size_t rank = std::min(attacks.size() - 1, static_cast<size_t>(double(attacks.size()) * share));
  std::nth_element(attacks.begin(), attacks.end() - 1 - static_cast<long long>(rank), attacks.end());
  return attacks[attacks.size() - 1 - rank];
}

std::vector<NoteEvent> place_level(const std::vector<const Pick*>& picks, const LevelRule& rule) {
  std::vector<int> wanted = contour_lanes(picks, rule.lanes);
  double chord_floor = chord_attack_floor(picks, rule.chord_share);
  play::LaneBook book;
  std::vector<NoteEvent> notes;
  int previous = rule.lanes / 2;
  for (size_t i = 0; i < picks.size(); ++i) {
    const Pick& pick = *picks[i];
    int frame = play::frame_of_seconds(pick.slot->time);
    int lean = wanted[i] >= previous ? 1 : -1;
    int lane = nearest_free(book, wanted[i], frame, rule.lanes, lean, -1);
    if (lane < 0) continue;
    double next = i + 1 < picks.size() ? picks[i + 1]->slot->time : 1e30;
    double sustain = std::min(pick.hold, next - pick.slot->time - kHoldRelease);
    if (sustain < kShortestHold) sustain = 0;
    NoteEvent note{pick.slot->time, lane, sustain};
    auto book_note = [&](const NoteEvent& n) {
      if (n.sustain > 0) {
        book.hold(n.lane, play::frame_of_seconds(n.time + n.sustain) + 1);
      } else {
        book.tap(n.lane, frame);
      }
    };
    book_note(note);
    notes.push_back(note);
    previous = lane;
    bool accent = pick.slot->features[kAttack] >= chord_floor && pick.slot->features[kMeter] >= kChordMeter;
    if (accent) {
      int partner_wanted = lane <= rule.lanes / 2 ? lane + 2 : lane - 2;
      int partner = nearest_free(book, std::clamp(partner_wanted, 0, rule.lanes - 1), frame, rule.lanes, 1, lane);
      if (partner >= 0) {
        NoteEvent chord{note.time, partner, 0};
        book_note(chord);
        notes.push_back(chord);
      }
    }
  }
  std::stable_sort(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) {
    return a.time < b.time || (a.time == b.time && a.lane < b.lane);
  });
  return notes;
}

}  // namespace

// Sulit's notes are every slot the model finds likely. A note's sound is
// followed up to the next one at most: another attack ends a hold.
struct ChartWriter::State {
  const SpectralCurves& curves;
  const BeatGrid& grid;
  std::vector<Pick> picks;
  size_t held = 0;
  AutoChart chart;
};

ChartWriter::ChartWriter(const SpectralCurves& curves, const BeatGrid& grid, const std::vector<Slot>& slots)
    : state_(std::make_unique<State>(State{curves, grid, {}, 0, {}})) {
  for (const Slot& slot : slots)
    if (slot.chance >= kSulitChance) state_->picks.push_back(pick_at(curves, slot));
  state_->chart.beat_seconds = grid.beat_seconds;
  state_->chart.tatum_seconds = grid.tatum_seconds;
}

ChartWriter::~ChartWriter() = default;

size_t ChartWriter::total_items() const { return state_->picks.size() + 1; }
size_t ChartWriter::done_items() const { return state_->held + (done_ ? 1 : 0); }

bool ChartWriter::step(size_t items) {
  State& s = *state_;
  for (size_t end = std::min(s.picks.size(), s.held + items); s.held < end; ++s.held) {
    Pick& pick = s.picks[s.held];
    double next = s.held + 1 < s.picks.size() ? s.picks[s.held + 1].slot->time : pick.slot->time + kLongestHold;
    pick.hold = hold_of(s.curves, pick, next);
  }
  if (s.held < s.picks.size()) return true;
  if (!done_) {
    for (int level = 0; level < kLevelCount; ++level) {
      const LevelRule& rule = kLevelRules[level];
      s.chart.levels[level] = place_level(level_picks(s.picks, rule, s.grid.tatum_seconds), rule);
    }
    done_ = true;
  }
  return false;
}

AutoChart ChartWriter::take() { return std::move(state_->chart); }

AutoChart write_charts(const SpectralCurves& curves, const BeatGrid& grid, const std::vector<Slot>& slots) {
  ChartWriter writer(curves, grid, slots);
  while (writer.step(1u << 20)) {
  }
  return writer.take();
}

}  // namespace lajur::analysis
