// Listens to the rendered music and sounds as the game will play them
// (decoded from the OGG files), and checks the songs against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assetgen/music/onsets.hpp"
#include "assetgen/music/score.hpp"
#include "assetgen/music/synth.hpp"
#include "assetgen/music/vorbis_io.hpp"
#include "core/catalogue.hpp"
#include "play/constants.hpp"

namespace {

using namespace lajur;
using namespace lajur::music;

constexpr double kFrame = 1.0 / play::kFramesPerSecond;

std::string assetPath(const std::string& relative) { return std::string(LAJUR_ASSET_DIR) + "/" + relative; }
std::string scorePath(const std::string& name) { return std::string(LAJUR_MUSIC_SOURCE_DIR) + "/songs/" + name + ".score"; }

double decibels(double level) { return 20.0 * std::log10(std::max(level, 1e-12)); }

// Onset times of a chart's tap and long notes, read from its file.
std::vector<double> chartNoteTimes(const std::string& path) {
  std::ifstream in(path);
  std::string line, name;
  std::vector<double> times;
  while (std::getline(in, line)) {
    if (line.rfind("name=", 0) == 0) name = line.substr(5);
    if (line.rfind("X=", 0) == 0 && (name.rfind("obj_", 0) == 0 || name.find("_panjang") != std::string::npos) &&
        name != "obj_pindah_room") {
      double x = std::stod(line.substr(2));
      times.push_back((x - play::kFretX) / (play::kRigSpeed * play::kFramesPerSecond));
    }
  }
  std::sort(times.begin(), times.end());
  return times;
}

struct SongAudio {
  std::string name;
  Song score;
  DecodedAudio decoded;
  std::vector<double> onsets;
  std::vector<double> noteTimes;
  std::map<Role, double> roleRms;  // each role rendered alone
  double rawMixRms = 0;            // all roles, at the same levels
};

std::vector<float> monoOf(const StereoBuffer& audio) {
  std::vector<float> mono(audio.frames());
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (audio.left[i] + audio.right[i]);
  return mono;
}

void analyse(SongAudio& song) {
  song.score = loadScore(scorePath(song.name));
  song.decoded = readOgg(assetPath("music/" + song.name + ".ogg"));
  song.onsets = detectOnsets(monoOf(song.decoded.audio), song.decoded.sampleRate);
  song.noteTimes = chartNoteTimes(assetPath("charts/" + song.name + ".ini"));
  // The parts are mixed linearly, so the roles alone add up to the mix.
  StereoBuffer sum;
  for (Role role : {Role::kDrums, Role::kBass, Role::kChords, Role::kLead}) {
    StereoBuffer alone = mixSong(song.score, {role});
    song.roleRms[role] = rms(alone);
    if (sum.frames() == 0) {
      sum = std::move(alone);
      continue;
    }
    for (size_t i = 0; i < sum.frames(); ++i) {
      sum.left[i] += alone.left[i];
      sum.right[i] += alone.right[i];
    }
  }
  song.rawMixRms = rms(sum);
}

class MusicAudio : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    songs_ = new std::vector<SongAudio>;
    for (const core::SongSlot& slot : core::slots()) {
      if (!slot.playable()) continue;
      songs_->emplace_back();
      songs_->back().name = std::string(slot.music);
    }
    std::vector<std::thread> workers;
    std::vector<std::string> errors(songs_->size());
    for (size_t i = 0; i < songs_->size(); ++i) {
      workers.emplace_back([i, &errors] {
        try {
          analyse((*songs_)[i]);
        } catch (const std::exception& error) {
          errors[i] = error.what();
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    for (const std::string& error : errors) {
      if (!error.empty()) failure_ += error + "\n";
    }
  }
  static void TearDownTestSuite() {
    delete songs_;
    songs_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

  static std::vector<SongAudio>* songs_;
  static std::string failure_;
};
std::vector<SongAudio>* MusicAudio::songs_ = nullptr;
std::string MusicAudio::failure_;

TEST_F(MusicAudio, EachSongLastsOneAndAHalfToThreeMinutes) {
  ASSERT_EQ(songs_->size(), 9u);
  for (const SongAudio& song : *songs_) {
    EXPECT_EQ(song.decoded.sampleRate, kSampleRate) << song.name;
    EXPECT_GE(song.decoded.seconds(), 90.0) << song.name;
    EXPECT_LE(song.decoded.seconds(), 180.0) << song.name;
  }
}

TEST_F(MusicAudio, NoSampleClipsAndSongsAreEquallyLoud) {
  double quietest = 1e9, loudest = -1e9;
  for (const SongAudio& song : *songs_) {
    EXPECT_LT(peak(song.decoded.audio), 1.0) << song.name << " clips";
    double level = decibels(rms(song.decoded.audio));
    EXPECT_GT(level, -30.0) << song.name << " is nearly silent";
    quietest = std::min(quietest, level);
    loudest = std::max(loudest, level);
  }
  EXPECT_LE(loudest - quietest, 3.0) << "loudness differs by " << loudest - quietest << " dB";
}

TEST_F(MusicAudio, ChartNotesFallOnOnsetsHeardInTheMusic) {
  for (const SongAudio& song : *songs_) {
    ASSERT_FALSE(song.noteTimes.empty()) << song.name;
    double onBeat = matchedFraction(song.noteTimes, song.onsets, kFrame);
    EXPECT_GE(onBeat, 0.9) << song.name;
    // The detector must not hear onsets everywhere: between the grid of
    // sixteenths, the same notes find far fewer.
    double sixteenth = 15.0 / song.score.tempo;
    std::vector<double> offGrid;
    for (double t : song.noteTimes) offGrid.push_back(t + sixteenth / 2.0);
    double between = matchedFraction(offGrid, song.onsets, kFrame);
    EXPECT_LT(between, onBeat * 0.5) << song.name << ": on the notes " << onBeat << ", between them " << between;
  }
}

TEST_F(MusicAudio, EveryPartIsAudibleOnItsOwn) {
  for (const SongAudio& song : *songs_) {
    double mix = decibels(song.rawMixRms);
    for (const auto& [role, level] : song.roleRms) {
      EXPECT_GT(decibels(level), mix - 20.0) << song.name << ": the " << roleName(role) << " part is buried";
      EXPECT_LE(decibels(level), mix + 20.0) << song.name;
    }
  }
}

// The lead as steps between notes: pitch interval and length ratio, so a
// tune and its transposition look alike.
std::set<std::vector<int>> leadPhrases(const Song& song) {
  const Part* lead = song.partsOf(Role::kLead).front();
  std::vector<std::pair<int, int>> steps;
  for (size_t i = 1; i < lead->notes.size(); ++i) {
    const Note& a = lead->notes[i - 1];
    const Note& b = lead->notes[i];
    steps.push_back({b.pitch - a.pitch, static_cast<int>(std::lround(4.0 * b.length / a.length))});
  }
  constexpr size_t kSteps = 4;  // five notes in a row
  std::set<std::vector<int>> phrases;
  for (size_t i = 0; i + kSteps <= steps.size(); ++i) {
    std::vector<int> phrase;
    for (size_t k = 0; k < kSteps; ++k) {
      phrase.push_back(steps[i + k].first);
      phrase.push_back(steps[i + k].second);
    }
    phrases.insert(phrase);
  }
  return phrases;
}

double sharedFraction(const std::set<std::vector<int>>& a, const std::set<std::vector<int>>& b) {
  if (a.empty()) return 0.0;
  size_t shared = 0;
  for (const auto& phrase : a) shared += b.count(phrase);
  return double(shared) / double(a.size());
}

TEST_F(MusicAudio, SongsDifferInTempoKeyAndTune) {
  for (size_t i = 0; i < songs_->size(); ++i) {
    for (size_t j = i + 1; j < songs_->size(); ++j) {
      const SongAudio& a = (*songs_)[i];
      const SongAudio& b = (*songs_)[j];
      EXPECT_FALSE(a.score.tempo == b.score.tempo && a.score.key == b.score.key) << a.name << " and " << b.name;
      auto pa = leadPhrases(a.score), pb = leadPhrases(b.score);
      double shared = std::max(sharedFraction(pa, pb), sharedFraction(pb, pa));
      EXPECT_LE(shared, 0.25) << a.name << " and " << b.name << " share " << shared << " of their lead";
    }
  }
}

TEST(MusicSharing, IdenticalTunesAreCaught) {
  // The comparison itself must see a copied tune, even moved to another key.
  const char* base =
      "tempo 100\ninstrument l square\npattern t l\n  C5:q D5:e E5 G5:q E5 D5:h C5:q A4:q G4:q. A4:e C5:w r:h\nend\n"
      "section s\n  l: t%s\nend\nform s\n";
  char first[512], second[512];
  std::snprintf(first, sizeof first, base, "");
  std::snprintf(second, sizeof second, base, "^5");
  auto a = leadPhrases(parseScore(first, "a.score"));
  auto b = leadPhrases(parseScore(second, "b.score"));
  ASSERT_FALSE(a.empty());
  EXPECT_DOUBLE_EQ(sharedFraction(a, b), 1.0);
}

struct EffectCase {
  const char* name;
  double shortest, longest;  // seconds
};

class MusicEffects : public testing::TestWithParam<EffectCase> {};

TEST_P(MusicEffects, PlayCleanlyForTheirLength) {
  DecodedAudio effect = readOgg(assetPath(std::string("sounds/") + GetParam().name + ".ogg"));
  EXPECT_GE(effect.seconds(), GetParam().shortest);
  EXPECT_LE(effect.seconds(), GetParam().longest);
  EXPECT_LT(peak(effect.audio), 1.0);
  EXPECT_GT(decibels(rms(effect.audio)), -30.0);
}

INSTANTIATE_TEST_SUITE_P(EverySound, MusicEffects,
                         testing::Values(EffectCase{"button_sound", 0.05, 0.6}, EffectCase{"pemberitahuan", 0.5, 3.0},
                                         EffectCase{"start1", 0.4, 2.5}, EffectCase{"start2", 0.4, 2.5},
                                         EffectCase{"start3", 0.4, 2.5}, EffectCase{"combo_combo", 0.4, 3.0},
                                         EffectCase{"flame", 2.0, 4.0}),
                         [](const testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

}  // namespace
