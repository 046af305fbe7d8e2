// Checks every generated chart against the rules of play, reading the chart
// files as the game would and computing their perfect score on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assetgen/music/chart.hpp"
#include "assetgen/music/score.hpp"
#include "core/catalogue.hpp"
#include "play/constants.hpp"

namespace {

using namespace lajur;
namespace pc = lajur::play;

// The rig moves kRigSpeed units each frame, so this turns an X distance into seconds and back.
constexpr double kUnitsPerSecond = pc::kRigSpeed * pc::kFramesPerSecond;

enum class Kind { kTap, kLong, kTrail, kEnd };

// An entry whose name is unknown keeps the defaults, a tap in lane -1, so a lane must not index an
// array before the name has been checked.
struct Entry {
  int index = -1;
  std::string name;
  double x = 0, y = 0;
  Kind kind = Kind::kTap;
  int lane = -1;
};

// Sections sharing a number merge into one entry, while section_numbers keeps each occurrence.
// That is how a duplicate can still be detected after the merge.
struct ChartFile {
  std::vector<int> section_numbers;  // in file order
  std::vector<std::string> bad_sections;
  std::vector<Entry> entries;
};

const std::map<std::string, std::pair<Kind, int>>& known_names() {
  static const std::map<std::string, std::pair<Kind, int>> names = {
      {"obj_green", {Kind::kTap, 0}},        {"obj_red", {Kind::kTap, 1}},         {"obj_yellow", {Kind::kTap, 2}},
      {"obj_blue", {Kind::kTap, 3}},         {"obj_orange", {Kind::kTap, 4}},      {"hijau_panjang", {Kind::kLong, 0}},
      {"merah_panjang", {Kind::kLong, 1}},   {"kuning_panjang", {Kind::kLong, 2}}, {"biru_panjang", {Kind::kLong, 3}},
      {"orange_panjang", {Kind::kLong, 4}},  {"garis_hijau", {Kind::kTrail, 0}},   {"garis_merah", {Kind::kTrail, 1}},
      {"garis_kuning", {Kind::kTrail, 2}},   {"garis_biru", {Kind::kTrail, 3}},    {"garis_orange", {Kind::kTrail, 4}},
      {"obj_pindah_room", {Kind::kEnd, -1}},
  };
  return names;
}

// A plain reading of the chart file: "[instance_N]" then name, X and Y.
ChartFile read_chart(const std::string& path) {
  ChartFile chart;
  std::ifstream in(path);
  std::string line;
  // Points into by_index. Map elements stay put when others are inserted, so the pointer remains
  // valid while the file is read.
  Entry* current = nullptr;
  std::map<int, Entry> by_index;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::string name = line.substr(1, line.find(']') - 1);
      // The prefix "instance_" is 9 characters long, so a name of exactly that size carries no
      // number.
      if (name.rfind("instance_", 0) != 0 || name.size() == 9) {
        chart.bad_sections.push_back(name);
        // Without this reset, the keys under a bad section would overwrite the entry read before
        // it.
        current = nullptr;
        continue;
      }
      int number = std::stoi(name.substr(9));
      chart.section_numbers.push_back(number);
      current = &by_index[number];
      current->index = number;
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "name") current->name = value;
    if (key == "X") current->x = std::stod(value);
    if (key == "Y") current->y = std::stod(value);
  }
  // Names are resolved only after the whole file is read, so the order of the keys within a
  // section does not matter. Entries come out by ascending number, not in file order.
  for (auto& [number, entry] : by_index) {
    auto known = known_names().find(entry.name);
    if (known != known_names().end()) {
      entry.kind = known->second.first;
      entry.lane = known->second.second;
    }
    chart.entries.push_back(entry);
  }
  return chart;
}

struct ChartCase {
  std::string chart_file;  // as the catalogue names it
  std::string score_file;  // the source its notes came from
  double third_star = 0;   // 0 for the tenth slot's short chart
};

// gtest finds this by argument lookup and prints the file name for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const ChartCase& c, std::ostream* out) { *out << c.chart_file; }

std::vector<ChartCase> chart_cases() {
  std::vector<ChartCase> cases;
  for (const core::SongSlot& slot : core::slots()) {
    if (slot.playable()) {
      cases.push_back({std::string(slot.chart_file), std::string(slot.music), slot.star_thresholds[2]});
    } else {
      // The tenth slot's chart is the opening of the warm-up song.
      cases.push_back({std::string(slot.chart_file), std::string(core::slot(0).music), 0});
    }
  }
  return cases;
}

// Time zero is when a note stands at kFretX; one placed kUnitsPerSecond beyond it is due at 1 s.
double time_of(double x) { return (x - pc::kFretX) / kUnitsPerSecond; }

class ChartRules : public testing::TestWithParam<ChartCase> {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may assume a chart with
  // entries. Trail segments go into neither list and have to be read from chart_.entries.
  void SetUp() override {
    chart_ = read_chart(std::string(LAJUR_ASSET_DIR) + "/charts/" + GetParam().chart_file);
    ASSERT_FALSE(chart_.entries.empty()) << GetParam().chart_file << " is missing or empty";
    song_ = music::load_score(std::string(LAJUR_MUSIC_SOURCE_DIR) + "/songs/" + GetParam().score_file + ".score");
    for (const Entry& e : chart_.entries) {
      if (e.kind == Kind::kTap || e.kind == Kind::kLong) notes_.push_back(e);
      if (e.kind == Kind::kEnd) markers_.push_back(e);
    }
    std::sort(notes_.begin(), notes_.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
  }

  // Long notes with the trail segments that follow them, per lane.
  struct Hold {
    // X of the long note and of its last trail segment; the two are equal while no segment has
    // been joined on.
    double head, end;
    int lane;
  };
  // Walks each lane in order of X, opening a hold at a long note and stretching it with each
  // segment exactly one spacing further on. The checks inside are EXPECT, since ASSERT cannot be
  // used in a function that returns a value.
  std::vector<Hold> holds() const {
    std::vector<Hold> found;
    for (int lane = 0; lane < pc::kLaneCount; ++lane) {
      std::vector<Entry> in_lane;
      for (const Entry& e : chart_.entries) {
        if (e.lane == lane) in_lane.push_back(e);
      }
      std::sort(in_lane.begin(), in_lane.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
      for (const Entry& e : in_lane) {
        if (e.kind == Kind::kLong) found.push_back({e.x, e.x, lane});
        if (e.kind == Kind::kTrail) {
          // The list spans all lanes, so the lane is compared too: a stray segment at the start of
          // one lane must not extend the last hold of the lane before.
          bool continues = !found.empty() && found.back().lane == lane &&
                           std::abs(e.x - found.back().end - pc::kTrailSpacing) < 1e-9;
          EXPECT_TRUE(continues) << "trail segment at x " << e.x << " follows no long note or gap-free trail";
          // The end stays put after a gap, so with one segment missing, the later ones of that
          // trail are reported as well.
          if (continues) found.back().end = e.x;
        }
      }
    }
    return found;
  }

  ChartFile chart_;
  music::Song song_;
  std::vector<Entry> notes_;
  std::vector<Entry> markers_;
};

TEST_P(ChartRules, NamesPositionsAndNumbering) {
  EXPECT_TRUE(chart_.bad_sections.empty()) << "sections not named instance_N: " << chart_.bad_sections.size();
  std::vector<int> numbers = chart_.section_numbers;
  std::sort(numbers.begin(), numbers.end());
  // Sorted numbers must equal their positions, which catches gaps and duplicates alike: 0, 1, 1, 2
  // fails at position 2.
  for (size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<int>(i)) << "numbering gap";
  std::set<int> lanes_used;
  for (const Entry& e : chart_.entries) {
    // This must be fatal and come before the Y check, because an unknown name has lane -1 and
    // would index kLaneY out of range.
    ASSERT_TRUE(known_names().count(e.name)) << "unknown name '" << e.name << "' in instance_" << e.index;
    // The end marker has no lane of its own and is expected at the height of the yellow one.
    double want_y = e.kind == Kind::kEnd ? pc::kLaneY[pc::kYellow] : pc::kLaneY[e.lane];
    EXPECT_EQ(e.y, want_y) << e.name << " in instance_" << e.index;
    if (e.kind == Kind::kTap || e.kind == Kind::kLong) {
      // A whole number of frames means the note meets the fret exactly on a frame. At 2 units a
      // frame, a note 7 units past the fret would give 3.5 and fail.
      double frames = (e.x - pc::kFretX) / pc::kRigSpeed;
      EXPECT_EQ(frames, std::round(frames)) << e.name << " at x " << e.x << " lies between frames";
      EXPECT_GT(e.x, pc::kFretX + pc::kWindowAhead) << "a note the activation window has already passed";
      lanes_used.insert(e.lane);
    }
  }
  EXPECT_EQ(lanes_used.size(), static_cast<size_t>(pc::kLaneCount)) << "not every lane is used";
}

TEST_P(ChartRules, NotesSitOnOnsetsOfTheSource) {
  std::vector<double> onsets = music::chartable_onsets(song_);
  for (const Entry& note : notes_) {
    double t = time_of(note.x);
    // Needs onsets in ascending order. This finds the first onset no earlier than one frame before
    // the note; if even that one lies more than a frame after it, no other can match.
    auto it = std::lower_bound(onsets.begin(), onsets.end(), t - 1.0 / pc::kFramesPerSecond);
    bool near = it != onsets.end() && *it <= t + 1.0 / pc::kFramesPerSecond;
    EXPECT_TRUE(near) << note.name << " at " << t << " s has no onset of the score within a frame";
  }
}

TEST_P(ChartRules, LanesLeaveTimeForAFreshPress) {
  const double minimum_gap = 2.0 * (pc::kFlashFrames + 1);
  std::vector<Hold> held = holds();
  for (int lane = 0; lane < pc::kLaneCount; ++lane) {
    std::vector<double> xs;
    // notes_ is sorted by X, so each lane's list is too, and comparing neighbours covers every
    // pair.
    for (const Entry& e : notes_) {
      if (e.lane == lane) xs.push_back(e.x);
    }
    for (size_t i = 1; i < xs.size(); ++i) {
      EXPECT_GE(xs[i] - xs[i - 1], minimum_gap) << "lane " << lane << " at x " << xs[i];
    }
  }
  for (const Hold& hold : held) {
    for (const Entry& e : notes_) {
      // Skipping notes up to and including the head leaves out the long note itself, which is also
      // in notes_.
      if (e.lane != hold.lane || e.x <= hold.head) continue;
      // A few frames after the trail's end before the next note of the lane.
      EXPECT_GT(e.x, hold.end + 3 * pc::kRigSpeed) << "note inside the hold of lane " << hold.lane << " at x " << e.x;
    }
  }
}

TEST_P(ChartRules, ChordsAreTwoLanesAndKeepTheMilestones) {
  // Notes form a chord only when their X values are exactly equal, the same test the scoring
  // helpers use for one frame.
  std::map<double, std::vector<int>> rows;
  for (const Entry& e : notes_) rows[e.x].push_back(e.lane);
  int hits_before = 0;
  for (const auto& [x, lanes] : rows) {
    EXPECT_LE(lanes.size(), 2u) << "chord of " << lanes.size() << " at x " << x;
    if (lanes.size() == 2) {
      EXPECT_NE(lanes[0], lanes[1]) << "two notes of one lane at x " << x;
      // With 19 hits before it, a chord takes the combo from 19 to 21 and never stands on 20. With
      // 18 before it, the chord lands on 20 and is allowed.
      EXPECT_NE((hits_before + 1) % 20, 0) << "chord at x " << x << " steps over a milestone";
    }
    hits_before += static_cast<int>(lanes.size());
  }
}

TEST_P(ChartRules, EndMarkerFollowsTheLastNoteWithinTheMusic) {
  // Fatal, because the checks below read markers_[0].
  ASSERT_EQ(markers_.size(), 1u);
  double last_x = 0;
  for (const Entry& e : chart_.entries) {
    // Trail segments count here too, so the marker must also lie beyond the end of a closing long
    // note.
    if (e.kind != Kind::kEnd) last_x = std::max(last_x, e.x);
  }
  EXPECT_GT(markers_[0].x, last_x);
  // The short chart is paired with the full warm-up score, so its marker is not compared with that
  // song's length.
  if (GetParam().third_star > 0) {
    EXPECT_LT(time_of(markers_[0].x), song_.duration_seconds());
  }
}

TEST_P(ChartRules, PerfectScoreLiesInTheBandOfTheThirdStar) {
  if (GetParam().third_star <= 0) GTEST_SKIP() << "the tenth slot has no stars";
  int hits = static_cast<int>(notes_.size());
  int trails = static_cast<int>(std::count_if(chart_.entries.begin(), chart_.entries.end(),
                                              [](const Entry& e) { return e.kind == Kind::kTrail; }));
  // One unbroken run: each full twenty hits, up to 260, pays 1000 per milestone number.
  double score = 70.0 * (hits + trails);
  // Segments earn 70 but do not raise the combo: 45 hits and 10 segments give 55 * 70 = 3850, plus
  // 1000 and 2000 for 20 and 40, so 6850. Counting every milestone up to the hit total relies on
  // no chord stepping over one.
  for (int k = 1; k <= 13 && 20 * k <= hits; ++k) score += 1000.0 * k;
  EXPECT_GE(score, 1.1 * GetParam().third_star) << hits << " hits, " << trails << " trails";
  EXPECT_LE(score, 1.5 * GetParam().third_star) << hits << " hits, " << trails << " trails";
}

INSTANTIATE_TEST_SUITE_P(EveryChart, ChartRules, testing::ValuesIn(chart_cases()),
                         [](const testing::TestParamInfo<ChartCase>& info) {
                           // gtest accepts only letters, digits and underscores in a case name, so
                           // the name is cut at the first dot.
                           std::string name = info.param.chart_file;
                           return name.substr(0, name.find('.'));
                         });

// The score computed by the generator agrees with the rule on the edges of
// the milestones.
TEST(ChartScore, MilestonesPayOncePerTwentyUpTo260) {
  // 19 and 20 hits sit on either side of the first milestone. At 260 all thirteen are paid, 1000 *
  // (1 + 2 + ... + 13) = 91000, and 400 hits add no more.
  struct Case {
    int hits, trails;
    double expected;
  } cases[] = {
      {19, 0, 19 * 70},           {20, 0, 20 * 70 + 1000},     {40, 5, 45 * 70 + 3000},
      {260, 0, 260 * 70 + 91000}, {400, 10, 410 * 70 + 91000},
  };
  for (const Case& c : cases) EXPECT_EQ(music::perfect_score(c.hits, c.trails), c.expected) << c.hits;
}

}  // namespace
