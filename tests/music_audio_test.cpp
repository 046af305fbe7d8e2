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

// Checks the finished audio files by measurement: each song is decoded, its level, length and
// onsets are computed, and the onsets are compared with the note times worked out from its chart.
// The score files serve two further purposes: rendering each role alone to compare loudness, and
// comparing lead tunes between songs. The list of songs comes from the playable slots of the
// catalogue, so a song added there is tested too. Note matching uses the length of one game frame,
// in seconds.
constexpr double kFrame = 1.0 / play::kFramesPerSecond;

std::string asset_path(const std::string& relative) { return std::string(LAJUR_ASSET_DIR) + "/" + relative; }
std::string score_path(const std::string& name) {
  return std::string(LAJUR_MUSIC_SOURCE_DIR) + "/songs/" + name + ".score";
}

// The lower bound avoids the logarithm of zero: complete silence gives -240 dB instead of minus
// infinity.
double decibels(double level) { return 20.0 * std::log10(std::max(level, 1e-12)); }

// Onset times of a chart's tap and long notes, read from its file.
std::vector<double> chart_note_times(const std::string& path) {
  std::ifstream in(path);
  std::string line, name;
  std::vector<double> times;
  while (std::getline(in, line)) {
    // The last name read applies to the X lines after it, so a chart entry must give its name
    // before its X.
    if (line.rfind("name=", 0) == 0) name = line.substr(5);
    // Notes are names starting with "obj_" or containing "_panjang"; "obj_pindah_room" has the
    // same prefix and is left out.
    if (line.rfind("X=", 0) == 0 && (name.rfind("obj_", 0) == 0 || name.find("_panjang") != std::string::npos) &&
        name != "obj_pindah_room") {
      double x = std::stod(line.substr(2));
      // Turns a position into seconds: the distance past the fret line divided by the distance the
      // rig covers in a second. A note lying kRigSpeed * kFramesPerSecond beyond kFretX gives 1.0.
      times.push_back((x - play::kFretX) / (play::kRigSpeed * play::kFramesPerSecond));
    }
  }
  std::sort(times.begin(), times.end());
  return times;
}

std::vector<std::string> song_names() {
  std::vector<std::string> names;
  for (const core::SongSlot& slot : core::slots()) {
    if (slot.playable()) names.push_back(std::string(slot.music));
  }
  return names;
}

// Averages the two channels, because detect_onsets() takes a single one. Both channels must have
// the same number of samples.
std::vector<float> mono_of(const StereoBuffer& audio) {
  std::vector<float> mono(audio.frames());
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (audio.left[i] + audio.right[i]);
  return mono;
}

// Decoding is shared by the tests of one process (ctest runs each alone).
const DecodedAudio& decoded_song(const std::string& name) {
  // References into a std::map stay valid when entries are added, so callers may keep the result.
  // The cache has no lock: call this from the test's own thread, not from workers.
  static std::map<std::string, DecodedAudio> cache;
  auto found = cache.find(name);
  if (found == cache.end()) found = cache.emplace(name, read_ogg(asset_path("music/" + name + ".ogg"))).first;
  return found->second;
}

class MusicSong : public testing::TestWithParam<std::string> {
 protected:
  // The score is loaded for each test; the decoded audio comes separately from decoded_song().
  void SetUp() override { score_ = load_score(score_path(GetParam())); }
  Song score_;
};

TEST_P(MusicSong, LastsOneAndAHalfToThreeMinutesWithoutClipping) {
  const DecodedAudio& song = decoded_song(GetParam());
  EXPECT_EQ(song.sample_rate, kSampleRate);
  EXPECT_GE(song.seconds(), 90.0);
  EXPECT_LE(song.seconds(), 180.0);
  EXPECT_LT(peak(song.audio), 1.0) << "clips";
  // -30 dB is an average level of about 0.032 of full scale.
  EXPECT_GT(decibels(rms(song.audio)), -30.0) << "nearly silent";
}

TEST_P(MusicSong, ChartNotesFallOnOnsetsHeardInTheMusic) {
  const DecodedAudio& song = decoded_song(GetParam());
  std::vector<double> onsets = detect_onsets(mono_of(song.audio), song.sample_rate);
  std::vector<double> note_times = chart_note_times(asset_path("charts/" + GetParam() + ".ini"));
  ASSERT_FALSE(note_times.empty());
  double on_beat = matched_fraction(note_times, onsets, kFrame);
  EXPECT_GE(on_beat, 0.9);
  // The detector must not hear onsets everywhere: between the grid of
  // sixteenths, the same notes find far fewer.
  double sixteenth = 15.0 / score_.tempo;
  std::vector<double> off_grid;
  for (double t : note_times) off_grid.push_back(t + sixteenth / 2.0);
  double between = matched_fraction(off_grid, onsets, kFrame);
  // The limit is relative: if 0.96 of the notes match, less than 0.48 of the shifted ones may.
  EXPECT_LT(between, on_beat * 0.5) << "on the notes " << on_beat << ", between them " << between;
}

TEST_P(MusicSong, EveryPartIsAudibleOnItsOwn) {
  // The parts are mixed linearly, so the roles alone add up to the mix.
  const std::vector<Role> roles = {Role::kDrums, Role::kBass, Role::kChords, Role::kLead};
  // Sized before the threads start, so each worker writes to its own element and nothing moves in
  // memory; no lock is needed.
  std::vector<StereoBuffer> rendered(roles.size());
  std::vector<std::thread> workers;
  for (size_t i = 0; i < roles.size(); ++i) {
    // The index is captured by value because the loop changes it while the worker runs.
    workers.emplace_back([&, i] { rendered[i] = mix_song(score_, {roles[i]}); });
  }
  for (std::thread& worker : workers) worker.join();
  std::map<Role, double> role_rms;
  StereoBuffer sum;
  for (size_t r = 0; r < roles.size(); ++r) {
    StereoBuffer& alone = rendered[r];
    // The level must be measured before the first buffer is moved into `sum` below.
    role_rms[roles[r]] = rms(alone);
    if (sum.frames() == 0) {
      sum = std::move(alone);
      continue;
    }
    // Adds sample by sample over the length of the first part, so every role must render at least
    // that many frames.
    for (size_t i = 0; i < sum.frames(); ++i) {
      sum.left[i] += alone.left[i];
      sum.right[i] += alone.right[i];
    }
  }
  double mix = decibels(rms(sum));
  for (const auto& [role, level] : role_rms) {
    // 20 dB is a factor of ten, so each part must reach more than a tenth of the level of the mix.
    EXPECT_GT(decibels(level), mix - 20.0) << "the " << role_name(role) << " part is buried";
    EXPECT_LE(decibels(level), mix + 20.0);
  }
}

// The song's name becomes the test's name, and GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(EverySong, MusicSong, testing::ValuesIn(song_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(MusicSongs, AreEquallyLoud) {
  std::vector<std::string> names = song_names();
  std::vector<double> levels(names.size());
  std::vector<std::thread> workers;
  for (size_t i = 0; i < names.size(); ++i) {
    // Workers decode directly with read_ogg() instead of the shared cache, which is not made for
    // several threads. Each fills its own place in `levels`.
    workers.emplace_back(
        [&, i] { levels[i] = decibels(rms(read_ogg(asset_path("music/" + names[i] + ".ogg")).audio)); });
  }
  for (std::thread& worker : workers) worker.join();
  auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
  // 3 dB is a factor of about 1.4 in level. The iterators' distance from the start finds the
  // matching song names, as both vectors have the same order.
  EXPECT_LE(*loudest - *quietest, 3.0) << names[loudest - levels.begin()] << " against "
                                       << names[quietest - levels.begin()];
}

// The lead as steps between notes: pitch interval and length ratio, so a
// tune and its transposition look alike.
std::set<std::vector<int>> lead_phrases(const Song& song) {
  // Needs at least one lead part in the song; only the first one is looked at.
  const Part* lead = song.parts_of(Role::kLead).front();
  std::vector<std::pair<int, int>> steps;
  for (size_t i = 1; i < lead->notes.size(); ++i) {
    const Note& a = lead->notes[i - 1];
    const Note& b = lead->notes[i];
    // The length ratio is kept in quarters and rounded to a whole number: equal lengths give 4, a
    // quarter note followed by an eighth gives 2.
    steps.push_back({b.pitch - a.pitch, static_cast<int>(std::lround(4.0 * b.length / a.length))});
  }
  constexpr size_t kSteps = 4;  // five notes in a row
  std::set<std::vector<int>> phrases;
  // Slides one step at a time, so phrases overlap. Adding on the left avoids subtracting from an
  // unsigned size; with fewer than four steps the set stays empty.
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

// The result is a share of `a`, so the order of arguments matters: with 5 phrases in common, a set
// of 10 against one of 40 gives 0.5, the other way round 0.125.
double shared_fraction(const std::set<std::vector<int>>& a, const std::set<std::vector<int>>& b) {
  if (a.empty()) return 0.0;
  size_t shared = 0;
  for (const auto& phrase : a) shared += b.count(phrase);
  return double(shared) / double(a.size());
}

TEST(MusicSongs, DifferInTempoKeyAndTune) {
  std::vector<std::string> names = song_names();
  std::vector<Song> scores;
  for (const std::string& name : names) scores.push_back(load_score(score_path(name)));
  for (size_t i = 0; i < scores.size(); ++i) {
    // Starts at i + 1 so that each pair is compared once and no song with itself.
    for (size_t j = i + 1; j < scores.size(); ++j) {
      const Song& a = scores[i];
      const Song& b = scores[j];
      // Two songs may share a tempo or a key, but not both.
      EXPECT_FALSE(a.tempo == b.tempo && a.key == b.key) << names[i] << " and " << names[j];
      auto pa = lead_phrases(a), pb = lead_phrases(b);
      // Takes the larger share of both directions, so a short tune contained in a long one is
      // still noticed.
      double shared = std::max(shared_fraction(pa, pb), shared_fraction(pb, pa));
      EXPECT_LE(shared, 0.25) << names[i] << " and " << names[j] << " share " << shared << " of their lead";
    }
  }
}

TEST(MusicSharing, IdenticalTunesAreCaught) {
  // The comparison itself must see a copied tune, even moved to another key.
  const char* base =
      "tempo 100\ninstrument l square\npattern t l\n  C5:q D5:e E5 G5:q E5 D5:h C5:q A4:q G4:q. A4:e C5:w r:h\nend\n"
      "section s\n  l: t%s\nend\nform s\n";
  // The placeholder in the score text receives either nothing or "^5", so the two songs differ
  // only in the shift of the pattern.
  char first[512], second[512];
  std::snprintf(first, sizeof first, base, "");
  std::snprintf(second, sizeof second, base, "^5");
  auto a = lead_phrases(parse_score(first, "a.score"));
  auto b = lead_phrases(parse_score(second, "b.score"));
  // An empty set would give a share of 0 and hide the cause, so this is checked first.
  ASSERT_FALSE(a.empty());
  EXPECT_DOUBLE_EQ(shared_fraction(a, b), 1.0);
}

// The name is both the sound's file name and the test's name; the limits include their end values.
struct EffectCase {
  const char* name;
  double shortest, longest;  // seconds
};

class MusicEffects : public testing::TestWithParam<EffectCase> {};

TEST_P(MusicEffects, PlayCleanlyForTheirLength) {
  DecodedAudio effect = read_ogg(asset_path(std::string("sounds/") + GetParam().name + ".ogg"));
  EXPECT_GE(effect.seconds(), GetParam().shortest);
  EXPECT_LE(effect.seconds(), GetParam().longest);
  EXPECT_LT(peak(effect.audio), 1.0);
  // The same level limits as for the songs: the peak below 1.0 and the average above -30 dB.
  EXPECT_GT(decibels(rms(effect.audio)), -30.0);
}

INSTANTIATE_TEST_SUITE_P(EverySound, MusicEffects,
                         testing::Values(EffectCase{"button_sound", 0.05, 0.6}, EffectCase{"pemberitahuan", 0.5, 3.0},
                                         EffectCase{"start1", 0.4, 2.5}, EffectCase{"start2", 0.4, 2.5},
                                         EffectCase{"start3", 0.4, 2.5}, EffectCase{"combo_combo", 0.4, 3.0},
                                         EffectCase{"flame", 2.0, 4.0}),
                         [](const testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

}  // namespace
