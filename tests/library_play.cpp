/*
 * Writes the chart text into a temporary data folder as the chart file of slot 0, then steps a
 * headless game with the bot on until the result room appears or the frame budget runs out. Score
 * and counts are read from the game's globals afterwards, so they describe a whole run only when
 * `finished` is true. The perfect-play check compares them with a score worked out separately from
 * the same text.
 */
#include "tests/library_play.hpp"

#include <gtest/gtest.h>

#include "core/catalogue.hpp"
#include "platform/ini/ini.hpp"
#include "play/chart_placement.hpp"
#include "tests/chart_score.hpp"
#include "tests/library_fixtures.hpp"
#include "tests/test_support.hpp"

namespace lajur::test {

namespace {

constexpr int kSlot = 0;
// The intro before the rig runs, and a little after the end marker.
constexpr int kIntroFrames = 320, kSlackFrames = 120;

double end_marker_x(const std::string& text) {
  double x = 0;
  for (const PlacedInstance& p : ini::read_placed(ini::Document::parse(text)))
    if (p.kind == "obj_pindah_room") x = p.x;
  return x;
}

}  // namespace

std::string chart_text(const std::vector<PlacedInstance>& objects) {
  const Parsed<ini::Document> doc = ini::placed_document(objects);
  return doc ? doc->serialize() : std::string();
}

PlayOutcome play_chart_file(const std::string& text) {
  const core::SongSlot& slot = core::slot(kSlot);
  TempDir dir;
  write_file(dir.path() / "charts" / std::string(slot.chart_file), text);
  // Frames for the rig to travel from the fret line to the end marker, with the intro and slack
  // added. It is an upper bound: the loop stops sooner once the result room is there.
  const int frames =
      kIntroFrames + static_cast<int>((end_marker_x(text) - play::kFretX) / play::kRigSpeed) + kSlackFrames;
  app::HeadlessGame game(dir.str());
  PlayOutcome out;
  if (!game.start(slot.song_room)) return out;
  game.set_autoplay(true);
  for (int f = 0; f < frames && !out.finished; ++f) {
    game.step();
    out.finished = game.world().room().name == slot.result_room;
  }
  out.score = game.globals().score[kSlot];
  out.hits = static_cast<int>(game.globals().dapat);
  out.misses = static_cast<int>(game.globals().tinggal);
  return out;
}

void expect_perfect_play(const std::string& text, int notes) {
  const PlayOutcome played = play_chart_file(text);
  ASSERT_TRUE(played.finished);
  EXPECT_EQ(played.misses, 0);
  EXPECT_EQ(played.hits, notes);
  EXPECT_EQ(played.score, perfect_score_of_chart(text));
}

}  // namespace lajur::test
