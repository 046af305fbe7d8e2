// The auto-chart against human charters, on real songs nobody here wrote
// (Debian's fretsonfire-songs-sectoid and -muldjord, installed by the test
// set-up), and against our own songs' scores. The analysis alone hears each
// song's stems mixed; the expert chart only judges the result. Eight songs
// take minutes under the sanitizers, so these run in the plain build.
#include "tests/autochart_songs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "library/analysis/analysis.hpp"
#include "library/analysis/ogg_decode.hpp"
#include "tests/autochart_play.hpp"
#if LAJUR_HAVE_MUSIC
#include "assetgen/music/chart.hpp"
#include "assetgen/music/score.hpp"
#endif

namespace lajur {
namespace {

namespace an = lajur::analysis;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// F1 within 50 ms over the eight songs (distinct note times, a chord once)
// reached 0.720; the floor leaves a small margin for other machines' floats.
constexpr double kRealSongFloor = 0.70;
constexpr size_t kTestSongs = 8;
// Our own songs against the moments of their leads and drums as played,
// within one frame: precision 0.854 and recall 0.860 reached (0.873 and
// 0.843 before swing and humanised parts moved notes off the straight grid).
constexpr double kBuiltinPrecisionFloor = 0.85, kBuiltinRecallFloor = 0.82;

// Sulit's count of distinct note times against the expert chart's. Two
// expert charts part ways with what the mix lets one hear: armygeddon's keeps
// nearly every sixteenth of the guitar, buried 8 dB under the drums, and
// chaos_god's charts its tremolo and blast beats as eighths and holds.
constexpr double kCountBand = 0.25;
struct CountException {
  const char* song;
  double low, high;
};
constexpr CountException kCountExceptions[] = {{"armygeddon", 0.65, 1.25}, {"chaos_god", 0.75, 1.5}};

struct Analysed {
  test::RealSong song;
  std::vector<double> expert;
  std::unique_ptr<an::SongAnalysis> analysis;
};

Analysed analyse(const test::RealSong& song) {
  Analysed a{song, {}, nullptr};
  std::string error;
  std::vector<double> times;
  for (const auto& n : test::expert_notes(song, &error)) times.push_back(n.time);
  EXPECT_FALSE(times.empty()) << song.name << ": " << error;
  a.expert = test::distinct_times(times);
  an::MonoSignal signal = test::mix_stems(song.dir, &error);
  EXPECT_FALSE(signal.samples.empty()) << error;
  a.analysis = std::make_unique<an::SongAnalysis>(std::move(signal));
  a.analysis->run();
  return a;
}

std::vector<double> sulit_times(const an::SongAnalysis& analysis) {
  std::vector<double> t;
  for (const an::NoteEvent& n : analysis.result().levels[an::kSulit]) t.push_back(n.time);
  return test::distinct_times(t);
}

std::vector<test::RealSong> test_songs() {
  std::vector<test::RealSong> songs = test::find_real_songs(test::kInstalledSongs);
  EXPECT_EQ(songs.size(), kTestSongs) << "the test songs are missing: scripts/install-deps installs "
                                         "fretsonfire-songs-sectoid and fretsonfire-songs-muldjord";
  return songs;
}

TEST(AutoChartRealSongs, SulitAgreesWithTheExpertChartsAboveTheFloor) {
  if (kSanitized) GTEST_SKIP() << "eight songs take minutes under the sanitizers; the plain build runs this";
  test::Agreement all;
  for (const test::RealSong& song : test_songs()) {
    Analysed a = analyse(song);
    test::Agreement one = test::agreement(sulit_times(*a.analysis), a.expert, 0.050);
    std::printf("%-24s P %.3f R %.3f F %.3f\n", song.name.c_str(), one.precision(), one.recall(), one.f1());
    all += one;
  }
  std::printf("%-24s P %.3f R %.3f F %.3f\n", "overall", all.precision(), all.recall(), all.f1());
  EXPECT_GE(all.f1(), kRealSongFloor);
}

class AutoChartRealSong : public testing::TestWithParam<const char*> {};

TEST_P(AutoChartRealSong, SulitIsAboutAsDenseAsTheExpertAndTheBotPlaysEveryLevel) {
  if (kSanitized) GTEST_SKIP() << "a whole song takes minutes under the sanitizers; the plain build runs this";
  std::vector<test::RealSong> songs = test_songs();
  auto it = std::find_if(songs.begin(), songs.end(), [](const test::RealSong& s) { return s.name == GetParam(); });
  ASSERT_NE(it, songs.end()) << GetParam();
  Analysed a = analyse(*it);
  double ratio = double(sulit_times(*a.analysis).size()) / double(a.expert.size());
  double low = 1 - kCountBand, high = 1 + kCountBand;
  for (const CountException& e : kCountExceptions)
    if (it->name == e.song) low = e.low, high = e.high;
  EXPECT_GE(ratio, low);
  EXPECT_LE(ratio, high);
  test::expect_every_level_played_perfectly(a.analysis->result());
}

INSTANTIATE_TEST_SUITE_P(Songs, AutoChartRealSong,
                         testing::Values("Escape from chaosland", "Feelings", "Metal madness", "War of freedom",
                                         "armygeddon", "chaos_god", "internal_degeneration", "mutilated_mime"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

#if LAJUR_HAVE_MUSIC
TEST(AutoChartBuiltinSongs, SulitLandsOnTheScoresNoteStartsWithinAFrame) {
  if (kSanitized) GTEST_SKIP() << "nine songs take minutes under the sanitizers; the plain build runs this";
  namespace fs = std::filesystem;
  test::Agreement all;
  int songs = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(LAJUR_MUSIC_SOURCE_DIR) / "songs")) {
    if (entry.path().extension() != ".score") continue;
    fs::path ogg = fs::path(LAJUR_MUSIC_ASSET_DIR) / "music" / (entry.path().stem().string() + ".ogg");
    an::Downmix mix;
    std::string error;
    ASSERT_TRUE(an::add_ogg_stem(ogg.string(), mix, &error)) << error;
    an::SongAnalysis analysis(mix.take());
    analysis.run();
    std::vector<double> expected = test::distinct_times(
        music::chartable_onsets(music::load_score(entry.path().string()), music::Onsets::kLeadAndDrumMoments));
    all += test::agreement(sulit_times(analysis), expected, 1.0 / 60);
    ++songs;
  }
  EXPECT_EQ(songs, 9);
  EXPECT_GE(all.precision(), kBuiltinPrecisionFloor);
  EXPECT_GE(all.recall(), kBuiltinRecallFloor);
}
#endif

}  // namespace
}  // namespace lajur
