// What the auto-chart benchmark and its floor test share: the real test
// songs (Debian's fretsonfire song packages), their stems mixed for the
// analysis, their expert charts' note times, and how note times are matched.
#pragma once

#include <string>
#include <vector>

#include "library/analysis/analysis.hpp"

namespace lajur::test {

inline constexpr const char* kInstalledSongs = "/usr/share/games/fretsonfire/data/songs";

struct RealSong {
  std::string name;  // the folder's name
  std::string dir;
};

// Every folder under `root` (two levels at most) that has a notes.mid, by name.
std::vector<RealSong> find_real_songs(const std::string& root);

// The song's OGG stems summed; empty with `error` set when none decodes.
analysis::MonoSignal mix_stems(const std::string& dir, std::string* error);

struct ExpertNote {
  double time = 0;
  int lane = 0;
  double sustain = 0;
};
// The expert notes of the folder's notes.mid as the game reads them, by time.
std::vector<ExpertNote> expert_notes(const RealSong& song, std::string* error);

// Distinct times of notes, ascending (a chord counts once).
std::vector<double> distinct_times(const std::vector<double>& times);

struct Agreement {
  size_t found = 0, expected = 0, matched = 0;
  double precision() const { return found ? double(matched) / double(found) : 0.0; }
  double recall() const { return expected ? double(matched) / double(expected) : 0.0; }
  double f1() const {
    double p = precision(), r = recall();
    return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
  }
  Agreement& operator+=(const Agreement& o) {
    found += o.found, expected += o.expected, matched += o.matched;
    return *this;
  }
};
// Each time pairs with at most one of the other list within `tolerance`
// seconds; both lists ascending.
Agreement agreement(const std::vector<double>& found, const std::vector<double>& expected, double tolerance);

}  // namespace lajur::test
