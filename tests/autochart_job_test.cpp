// Charting a song from its sound a slice at a time, as the game does between
// frames: on a real song's stems (30 s of a song nobody here wrote, cut by
// ffmpeg), the charts are those of the analysis in one go, the progress
// moves, the result is cached once per audio and read back, and a song that
// cannot be charted says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "library/analysis/ogg_decode.hpp"
#include "library/auto_chart_cache.hpp"
#include "library/auto_chart_job.hpp"
#include "tests/autochart_songs.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

namespace fs = std::filesystem;
using library::AutoChartJob;

const fs::path kSong = fs::path(test::kInstalledSongs) / "muldjord" / "chaos_god";

bool have_tools() { return fs::exists(kSong / "song.ogg") && std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// The first `seconds` of a stem of the test song, as an OGG file of its own.
fs::path cut(const fs::path& dir, const std::string& stem, double from, double seconds, const std::string& name) {
  const fs::path out = dir / name;
  const std::string command = "ffmpeg -v error -y -ss " + std::to_string(from) + " -t " + std::to_string(seconds) +
                              " -i '" + (kSong / stem).string() + "' -c:a libvorbis '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

struct Stems {
  test::TempDir dir;
  std::vector<std::string> files;
  Stems() {
    for (const char* stem : {"song.ogg", "guitar.ogg"}) files.push_back(cut(dir.path(), stem, 40, 30, stem).string());
  }
};

void expect_same_charts(const analysis::AutoChart& a, const analysis::AutoChart& b) {
  for (int level = 0; level < analysis::kLevelCount; ++level) {
    ASSERT_EQ(a.levels[level].size(), b.levels[level].size()) << analysis::kLevelNames[level];
    for (size_t i = 0; i < a.levels[level].size(); ++i) {
      EXPECT_EQ(a.levels[level][i].time, b.levels[level][i].time);
      EXPECT_EQ(a.levels[level][i].lane, b.levels[level][i].lane);
      EXPECT_EQ(a.levels[level][i].sustain, b.levels[level][i].sustain);
    }
  }
}

TEST(AutoChartJob, InSlicesTheChartsOfTheAnalysisInOneGoWithItsProgressMoving) {
  if (!have_tools()) GTEST_SKIP() << "the test songs or ffmpeg (scripts/install-deps --test) are not installed";
  Stems stems;
  analysis::Downmix mix;
  std::string error;
  for (const std::string& f : stems.files) ASSERT_TRUE(analysis::add_ogg_stem(f, mix, &error)) << error;
  analysis::SongAnalysis whole(mix.take());
  whole.run();

  test::TempDir data;
  ini::DiskFileStore store(data.path());
  AutoChartJob job(stems.files, analysis::open_ogg, store);
  std::vector<double> seen{job.progress()};
  std::set<AutoChartJob::State> states;
  int slices = 0;
  while (job.step(300)) {
    seen.push_back(job.progress());
    states.insert(job.state());
    ++slices;
  }
  ASSERT_EQ(job.state(), AutoChartJob::State::kDone) << job.reason();
  expect_same_charts(job.charts(), whole.result());
  EXPECT_FALSE(job.from_cache());
  EXPECT_TRUE(job.cached());
  EXPECT_EQ(states, (std::set<AutoChartJob::State>{AutoChartJob::State::kReading, AutoChartJob::State::kDecoding,
                                                   AutoChartJob::State::kAnalysing}));

  // The bar starts empty, never goes back, fills, and moves in small steps.
  EXPECT_EQ(seen.front(), 0.0);
  EXPECT_EQ(job.progress(), 1.0);
  double largest_jump = 0;
  for (size_t i = 1; i < seen.size(); ++i) {
    ASSERT_GE(seen[i], seen[i - 1]) << "slice " << i;
    largest_jump = std::max(largest_jump, seen[i] - seen[i - 1]);
  }
  EXPECT_GT(slices, 50);
  EXPECT_GE(std::set<double>(seen.begin(), seen.end()).size(), 50u);
  EXPECT_LT(largest_jump, 0.1);
}

TEST(AutoChartJob, CachedOncePerAudioWhateverItsNameAndRebuiltWhenUnreadable) {
  if (!have_tools()) GTEST_SKIP() << "the test songs or ffmpeg (scripts/install-deps --test) are not installed";
  Stems stems;
  test::TempDir data;
  ini::DiskFileStore store(data.path());
  AutoChartJob first(stems.files, analysis::open_ogg, store);
  first.run();
  ASSERT_EQ(first.state(), AutoChartJob::State::kDone) << first.reason();
  const fs::path file = data.path() / library::auto_chart_file(first.key());
  ASSERT_TRUE(fs::is_regular_file(file));

  // The same audio under other names: read from the cache in one slice, without decoding.
  std::vector<std::string> renamed;
  for (size_t i = 0; i < stems.files.size(); ++i) {
    renamed.push_back((stems.dir.path() / ("lain_" + std::to_string(i) + ".ogg")).string());
    fs::copy_file(stems.files[i], renamed.back());
  }
  int opened = 0;
  auto counting = [&opened](const std::string& path, std::string* error) {
    ++opened;
    return analysis::open_ogg(path, error);
  };
  AutoChartJob again(renamed, counting, store);
  EXPECT_TRUE(again.step(1));  // a stem a slice
  EXPECT_FALSE(again.step(1));
  EXPECT_TRUE(again.from_cache());
  EXPECT_EQ(again.key(), first.key());
  EXPECT_EQ(opened, 0);
  expect_same_charts(again.charts(), first.charts());

  // Other audio, or the stems in another order, is another song.
  AutoChartJob swapped({stems.files[1], stems.files[0]}, analysis::open_ogg, store);
  swapped.step(1);
  swapped.step(1);
  EXPECT_NE(swapped.key(), first.key());
  EXPECT_FALSE(swapped.from_cache());

  // A cache file that cannot be read is analysed anew and replaced.
  std::ofstream(file, std::ios::trunc) << "[otomatis]\nversion=1\nlevel_0=rusak";
  AutoChartJob rebuilt(stems.files, counting, store);
  rebuilt.run();
  ASSERT_EQ(rebuilt.state(), AutoChartJob::State::kDone) << rebuilt.reason();
  EXPECT_FALSE(rebuilt.from_cache());
  EXPECT_EQ(opened, 2);
  expect_same_charts(rebuilt.charts(), first.charts());
  ASSERT_TRUE(library::load_auto_chart(store, first.key()));
}

TEST(AutoChartJob, ASongThatCannotBeChartedSaysWhy) {
  test::TempDir dir, data;
  ini::DiskFileStore store(data.path());
  const fs::path text = dir.path() / "bukan.ogg";
  std::ofstream(text) << "not audio at all";
  const fs::path silence = dir.path() / "sunyi.ogg";
  const bool ffmpeg = std::system(("ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=stereo -t 8 -c:a libvorbis '" +
                                   silence.string() + "'")
                                      .c_str()) == 0;
  struct Case {
    const char* what;
    std::vector<std::string> stems;
    const char* reason;
  } cases[] = {
      {"no stems", {}, "tidak ada audio"},
      {"a missing file",
       {(dir.path() / "hilang.ogg").string()},
       "audio tidak bisa dibaca: hilang.ogg tidak bisa dibuka"},
      {"a file that is not audio", {text.string()}, "audio tidak bisa dibaca: bukan.ogg ("},
      {"silence", {silence.string()}, "tidak ada bunyi yang bisa dijadikan not: sunyi.ogg"},
  };
  for (const Case& c : cases) {
    if (!ffmpeg && std::string(c.what) == "silence") continue;
    AutoChartJob job(c.stems, analysis::open_ogg, store);
    job.run();
    EXPECT_EQ(job.state(), AutoChartJob::State::kFailed) << c.what;
    EXPECT_EQ(job.reason().rfind(c.reason, 0), 0u) << c.what << ": " << job.reason();
    EXPECT_EQ(job.progress(), 0.0) << c.what;
    EXPECT_FALSE(job.cached()) << c.what;
  }
  EXPECT_FALSE(fs::exists(data.path() / library::kAutoChartFolder));
}

}  // namespace
}  // namespace lajur
