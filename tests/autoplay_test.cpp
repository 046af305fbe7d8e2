// End to end: a chart of a few hundred mixed notes, played by the bot and by
// nobody, ends with the score the rules give.
#include <gtest/gtest.h>

#include "play/rig.hpp"
#include "tests/chart_maker.hpp"
#include "tests/play_fixture.hpp"

namespace lajur {
namespace {

using test::PlayFixture;

int place_chart(PlayFixture& p, const std::vector<test::ChartNote>& chart) {
  int trails = 0;
  for (const test::ChartNote& n : chart) {
    if (n.is_long) p.long_note(n.lane, n.ahead, n.trail);
    else p.tap(n.lane, n.ahead);
    trails += n.trail;
  }
  // Like a loaded chart: asleep until the activation window reaches it.
  p.world().sleep_all(play::rig_kinds().chart);
  return trails;
}

double last_note(const std::vector<test::ChartNote>& chart) {
  double far = 0;
  for (const auto& n : chart) far = std::max(far, n.ahead + n.trail * play::kTrailSpacing);
  return far;
}

TEST(Autoplay, TheBotPlaysAMixedChartPerfectly) {
  const auto chart = test::make_chart({.notes = 400});
  PlayFixture p;
  p.game().set_autoplay(true);
  place_chart(p, chart);
  p.step(static_cast<int>(last_note(chart) / 2) + 60);
  EXPECT_EQ(p.g().tinggal, 0);
  EXPECT_EQ(p.g().dapat, 400);
  EXPECT_EQ(p.g().combo, 400);
  EXPECT_EQ(p.score(), test::perfect_score(chart));
  EXPECT_EQ(p.world().count(p.world().kind_id("family_tap_note")), 0);
  EXPECT_EQ(p.world().sleeping_count(), 0u);
}

TEST(Autoplay, WithNoInputEveryNoteIsAMiss) {
  const auto chart = test::make_chart({.notes = 400});
  PlayFixture p;
  place_chart(p, chart);
  p.step(static_cast<int>(last_note(chart) / 2) + 60);
  EXPECT_EQ(p.g().tinggal, 400);
  EXPECT_EQ(p.g().dapat, 0);
  EXPECT_EQ(p.score(), 0);
  int left = 0;
  p.world().each_in(play::rig_kinds().chart, [&](Instance&) { ++left; });
  EXPECT_EQ(left, 0);  // trail segments vanished at the miss line
  EXPECT_EQ(p.world().sleeping_count(), 0u);
}

TEST(Autoplay, SwitchedOffMidwayItLetsGoAndMisses) {
  const auto chart = test::make_chart({.notes = 100, .long_share = 0, .chord_share = 0});
  PlayFixture p;
  p.game().set_autoplay(true);
  place_chart(p, chart);
  p.step(static_cast<int>(chart[49].ahead / 2) + 2);
  const double hits = p.g().dapat;
  EXPECT_GE(hits, 49);
  p.game().set_autoplay(false);
  p.step(static_cast<int>(last_note(chart) / 2) + 60);
  EXPECT_EQ(p.g().dapat + p.g().tinggal, 100);
  EXPECT_LE(p.g().dapat, hits + 1);
}

}  // namespace
}  // namespace lajur
