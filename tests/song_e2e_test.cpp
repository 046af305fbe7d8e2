// Every song from its room to its result: the bot plays the whole chart and
// scores what the chart's notes are worth by the rules; the back key leaves
// the result room and the high score is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/assets.hpp"
#include "core/catalogue.hpp"
#include "platform/ini/ini.hpp"
#include "tests/chart_score.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

double perfect_score_of(const std::string& path) { return test::perfect_score_of_chart(read_text(path)); }

class EverySong : public ::testing::TestWithParam<int> {};

// Plays the song with the bot until its result room, then leaves it with the back key.
void play_through(app::HeadlessGame& g, int slot, bool bot) {
  const core::SongSlot& s = core::slot(slot);
  ASSERT_TRUE(g.start(s.song_room));
  g.set_autoplay(bot);
  for (int frame = 0; frame < 60 * 200 && g.world().room().name != s.result_room; ++frame) g.step();
  ASSERT_EQ(g.world().room().name, s.result_room);
  g.step(60);
  g.input().key_down(Key::Back);
  g.step();
  g.input().key_up(Key::Back);
  g.step(2);
  ASSERT_EQ(g.world().room().name, "list_lagu");
}

TEST_P(EverySong, TheBotScoresThePerfectScoreAndItIsStored) {
  const int slot = GetParam();
  const core::SongSlot& s = core::slot(slot);
  test::TempDir dir;
  const double perfect = perfect_score_of(core::asset_dir() + "/charts/" + std::string(s.chart_file));
  ASSERT_GT(perfect, 0);
  double score = 0;
  {
    app::HeadlessGame g(dir.str());
    play_through(g, slot, true);
    EXPECT_EQ(g.globals().tinggal, 0);
    // The list clears the play's score; the high score keeps it.
    score = g.globals().high_score[slot];
    EXPECT_EQ(score, perfect);
    EXPECT_GE(score, 1.1 * s.star_thresholds[2]) << "a perfect play over the third star";
    EXPECT_LE(score, 1.5 * s.star_thresholds[2]) << "a perfect play over the third star";
    EXPECT_NE(g.dump().find("\"" + std::string(s.high_score) + "\":" + std::to_string(static_cast<long>(perfect))),
              std::string::npos);
    const ini::Document file = ini::Document::parse(read_text(dir.path() / std::string(s.high_score_file)));
    ASSERT_NE(file.get("tes", s.high_score_key), nullptr);
    EXPECT_EQ(*file.get("tes", s.high_score_key), std::to_string(static_cast<long>(perfect)));
  }
  // A second play that scores nothing writes nothing.
  const auto before = std::filesystem::last_write_time(dir.path() / std::string(s.high_score_file));
  app::HeadlessGame g(dir.str());
  play_through(g, slot, false);
  EXPECT_EQ(g.globals().high_score[slot], score);
  EXPECT_EQ(std::filesystem::last_write_time(dir.path() / std::string(s.high_score_file)), before);
}

INSTANTIATE_TEST_SUITE_P(Songs, EverySong, ::testing::Range(0, core::kPlayableCount),
                         [](const auto& info) { return std::string(core::slot(info.param).music); });

TEST(Songs, APlayScoringNothingCreatesNoFile) {
  test::TempDir dir;
  app::HeadlessGame g(dir.str());
  play_through(g, 5, false);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bagimu.ini"));
}

}  // namespace
}  // namespace lajur
