// How early or late each hit was: a play of a chart of our own in a real
// song room, driven by a script whose presses come a known number of frames
// (and fractions of frames) early and late, read back from the record the
// result room shows and from the dump's "timing" object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/catalogue.hpp"
#include "core/saved_files.hpp"
#include "core/timing.hpp"
#include "platform/headless/script.hpp"
#include "play/chart_placement.hpp"
#include "play/lanes.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

using play::kBlue;
using play::kGreen;
using play::kOrange;
using play::kRed;
using play::kYellow;

constexpr int kGaruda = 7;
// The rig runs from room frame 320: a note f frames of motion ahead is reached in room frame 319 + f.
constexpr int kMusicFrame = 319;
constexpr double kFrame = 1000.0 / 60;

struct Note {
  int lane;
  bool long_note;
  int reached;  // room frame
};

std::string chart_of(const std::vector<Note>& notes, int end_reached) {
  std::string text;
  int n = 0;
  auto add = [&](std::string_view kind, int reached, double y) {
    text += "[instance_" + std::to_string(n++) + "]\nname=" + std::string(kind) +
            "\nX=" + std::to_string(static_cast<int>(play::x_of_frame(reached - kMusicFrame))) +
            "\nY=" + std::to_string(static_cast<int>(y)) + "\n";
  };
  for (const Note& note : notes) {
    const play::LaneNames& l = play::kLanes[note.lane];
    add(note.long_note ? l.long_note : l.tap_note, note.reached, play::kLaneY[note.lane]);
  }
  add("obj_pindah_room", end_reached, play::kTrackCentreY);
  return text;
}

class TimingReadout : public ::testing::Test {
 protected:
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();

  void play(const std::vector<Note>& notes, int end_reached, const std::string& script) {
    const std::filesystem::path charts = game.files().root() / "charts";
    std::filesystem::create_directories(charts);
    std::ofstream(charts / std::string(core::slot(kGaruda).chart_file)) << chart_of(notes, end_reached);
    std::optional<headless::ScriptError> error;
    actions = headless::parse_script(script, &error);
    ASSERT_FALSE(error) << error->line << ": " << error->message;
    game.globals().give_start_values();
    ASSERT_TRUE(game.start("room_garuda"));
  }
  // Runs to the end of `frame` (the game's own number) and returns that frame's dump.
  std::string run_to(long frame) {
    std::string dump;
    while (game.world().frame() <= frame) {
      for (; next < actions.size() && actions[next].frame == game.world().frame(); ++next) game.apply(actions[next]);
      game.advance_frame();
      if (game.world().frame() == frame) dump = game.dump();
      game.finish_frame();
    }
    return dump;
  }

  std::vector<headless::ScriptAction> actions;
  size_t next = 0;
};

TEST_F(TimingReadout, PressesEarlyAndLateGiveTheirOffsetsAndCounts) {
  // Green on time, red 3 frames early, yellow 2 late, a blue long note a
  // quarter of a frame late by its event's own time, an orange note removed by T, a
  // green one missed, and a red one still behind the frets at the end.
  const std::vector<Note> notes = {{kGreen, false, 419}, {kRed, false, 439},    {kYellow, false, 459},
                                   {kBlue, true, 479},   {kOrange, false, 499}, {kGreen, false, 519},
                                   {kRed, false, 555}};
  play(notes, 559,
       "419 press A\n425 release A\n"
       "436 press S\n442 release S\n"
       "461 press D\n467 release D\n"
       "480 press F @0.75\n486 release F\n"
       "499 press T\n500 release T\n");
  const std::string at_red = run_to(436);
  EXPECT_NE(at_red.find("\"hits\":[{\"lane\":1,\"offset_ms\":-50}]"), std::string::npos) << at_red;
  const std::string result = run_to(560);
  ASSERT_EQ(game.world().room().name, "berakhir_garuda");

  const core::TimingRecord& record = game.globals().timing;
  ASSERT_EQ(record.hits.size(), 4u);
  const double expected[] = {0, -3 * kFrame, 2 * kFrame, 0.25 * kFrame};
  const int lanes[] = {kGreen, kRed, kYellow, kBlue};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(record.hits[i].offset_ms, expected[i], 1e-9) << i;
    EXPECT_EQ(record.hits[i].lane, lanes[i]);
  }
  const core::TimingSummary s = core::summarise(record);
  EXPECT_EQ(s.early, 1);
  EXPECT_EQ(s.on_time, 2);
  EXPECT_EQ(s.late, 1);
  // Four hits of seven notes passed: the removed one, the missed one and the
  // one still behind the frets when the song ended count as not hit.
  EXPECT_EQ(s.notes_passed, 7);
  EXPECT_DOUBLE_EQ(s.accuracy, 4.0 / 7);
  EXPECT_NEAR(s.steady.mean_ms, (expected[0] + expected[1] + expected[2] + expected[3]) / 4, 1e-9);
  EXPECT_EQ(s.histogram, (std::array<int, 9>{0, 1, 0, 0, 2, 0, 1, 0, 0}));
  EXPECT_NE(result.find("\"timing\":{\"audio_offset_ms\":0,\"display_offset_ms\":0,\"hits\":[],\"hit_count\":4,"
                        "\"notes_passed\":7,"),
            std::string::npos)
      << result;
  EXPECT_NE(result.find("\"early\":1,\"on_time\":2,\"late\":1,"), std::string::npos);
}

TEST_F(TimingReadout, ARemovedNoteLowersTheAccuracyAndTheNextPlayStartsAfresh) {
  play({{kGreen, false, 419}, {kOrange, false, 439}}, 459, "419 press A\n420 release A\n439 press T\n440 release T\n");
  run_to(460);
  EXPECT_DOUBLE_EQ(core::summarise(game.globals().timing).accuracy, 0.5);
  ASSERT_TRUE(game.start("room_garuda"));
  game.step();
  EXPECT_TRUE(game.globals().timing.hits.empty());
  EXPECT_EQ(core::summarise(game.globals().timing).notes_passed, 0);
}

// A key held down early takes the note as soon as the boxes meet: the
// press, not the hit, is what is timed.
TEST_F(TimingReadout, AKeyHeldDownEarlyIsTimedFromItsPress) {
  play({{kYellow, false, 419}}, 459, "400 press D\n430 release D\n");
  run_to(440);
  ASSERT_EQ(game.globals().timing.hits.size(), 1u);
  EXPECT_NEAR(game.globals().timing.hits[0].offset_ms, -19 * kFrame, 1e-9);
  EXPECT_EQ(game.globals().timing.hits[0].frame, 415);  // the boxes first overlap four frames ahead
}

// [SECTION] The result room's panel and its offer

// Notes every 12 frames, each lane in turn, from room frame 419.
std::vector<Note> steady_notes(int count) {
  std::vector<Note> notes;
  for (int i = 0; i < count; ++i) notes.push_back({i % 5, false, 419 + 12 * i});
  return notes;
}

// Presses `late` frames after each note is reached (negative: early).
std::string presses(const std::vector<Note>& notes, int late) {
  static constexpr char kKeys[] = "ASDFG";
  std::string script;
  for (const Note& n : notes) {
    script += std::to_string(n.reached + late) + " press " + kKeys[n.lane] + "\n";
    script += std::to_string(n.reached + late + 3) + " release " + kKeys[n.lane] + "\n";
  }
  return script;
}

class TimingPanel : public TimingReadout {
 protected:
  // Plays the notes with the presses (at room frames) and runs into the
  // result room until the exit has come.
  std::string play_to_result(const std::vector<Note>& notes, const std::string& script) {
    next = 0;
    const int end = notes.back().reached + 20;
    const long song_start = game.world().frame();
    play(notes, end, script);
    for (headless::ScriptAction& a : actions) a.frame += song_start;
    run_to(song_start + end + 1);
    EXPECT_EQ(game.world().room().name, "berakhir_garuda");
    return run_to(game.world().frame() + 61);
  }
  int buttons() { return game.world().count(game.world().kind_id("terapkan_offset")); }
  void tap_apply() {
    // The button stands at (440, 385) to (610, 435) of the 640 x 480 room.
    game.input().touch_down(0, 525, 820);
    game.step();
    game.input().touch_up(0);
    game.step();
  }
};

bool has_text(const std::string& dump, const std::string& text) {
  return dump.find("{\"text\":\"" + text + "\"") != std::string::npos;
}

TEST_F(TimingPanel, ShowsTheFiguresUnderTheTimingKeyOnly) {
  const std::vector<Note> notes = steady_notes(24);
  const std::string dump = play_to_result(notes, presses(notes, 2));
  const size_t timing = dump.find("\"timing\":");
  ASSERT_NE(timing, std::string::npos);
  const std::string game_part = dump.substr(0, timing), ours = dump.substr(timing);
  for (const char* text : {"AKURASI 100%", "Cepat 0 · Tepat 0 · Lambat 24", "Rata-rata +33 ms · sebaran 0 ms",
                           "Rata-rata 33 ms terlambat. Tambahkan ke kalibrasi?"}) {
    EXPECT_TRUE(has_text(ours, text)) << text << "\n" << ours;
    EXPECT_FALSE(has_text(game_part, text)) << text;
  }
  EXPECT_NE(ours.find("\"histogram\":[0,0,0,0,0,0,24,0,0]"), std::string::npos) << ours;
  EXPECT_EQ(buttons(), 1);
}

TEST_F(TimingPanel, ARoomEnteredWithNoPlayShowsNoAccuracy) {
  game.globals().give_start_values();
  ASSERT_TRUE(game.start("berakhir_garuda"));
  game.step(61);
  game.advance_frame();
  const std::string dump = game.dump();
  game.finish_frame();
  EXPECT_TRUE(has_text(dump, "AKURASI belum ada")) << dump;
  EXPECT_EQ(buttons(), 0);
}

// Two frames late on every note: "Terapkan" adds the mean to the
// calibration and saves it, and the same presses are then on time.
TEST_F(TimingPanel, ApplyingTheMeanMakesTheSamePressesOnTime) {
  const std::vector<Note> notes = steady_notes(24);
  play_to_result(notes, presses(notes, 2));
  game.globals().calibration.display_ms = 7;
  tap_apply();
  EXPECT_EQ(buttons(), 0);
  EXPECT_NEAR(game.globals().calibration.audio_ms, 2 * kFrame, 1e-9);
  EXPECT_TRUE(has_text(game.dump(), "Kalibrasi audio kini +33 ms."));
  const core::Calibration saved = core::read_calibration(game.world());
  EXPECT_NEAR(saved.audio_ms, 2 * kFrame, 1e-6);
  EXPECT_EQ(saved.display_ms, 7);

  play_to_result(notes, presses(notes, 2));
  const core::TimingSummary again = core::summarise(game.globals().timing);
  EXPECT_EQ(again.on_time, 24);
  EXPECT_NEAR(again.steady.mean_ms, 0, 1e-6);
  EXPECT_EQ(buttons(), 0);
}

// From the keyboard (or a controller): the focus moves from the exit to the
// offer, and Enter applies it as a tap does.
TEST_F(TimingPanel, TheFocusReachesTheOfferAndEnterAppliesIt) {
  const std::vector<Note> notes = steady_notes(24);
  play_to_result(notes, presses(notes, 2));
  for (Key k : {Key::Right, Key::Enter}) {
    game.input().key_down(k);
    game.step();
    game.input().key_up(k);
    game.step();
  }
  EXPECT_EQ(game.world().room().name, "berakhir_garuda");
  EXPECT_EQ(buttons(), 0);
  EXPECT_NEAR(game.globals().calibration.audio_ms, 2 * kFrame, 1e-9);
}

// Only a play whose offsets agree, far enough from zero, over enough hits is worth applying.
TEST_F(TimingPanel, NoOfferForAPlayOnTimeScatteredOrTooShort) {
  struct Case {
    const char* what;
    int notes;
    std::vector<int> lateness;  // frames, note by note in turn
  };
  const Case cases[] = {
      {"on time", 24, {0}},
      {"scattered", 24, {-1, 4, 0, 4}},
      {"too few hits", 12, {2}},
  };
  for (const Case& c : cases) {
    const std::vector<Note> notes = steady_notes(c.notes);
    std::string script;
    for (size_t i = 0; i < notes.size(); ++i) {
      const int late = c.lateness[i % c.lateness.size()];
      script += presses({notes[i]}, late);
    }
    const std::string dump = play_to_result(notes, script);
    EXPECT_EQ(buttons(), 0) << c.what;
    EXPECT_NE(dump.find("\"offer_ms\":0,"), std::string::npos) << c.what;
    EXPECT_EQ(dump.find("Tambahkan ke kalibrasi?"), std::string::npos) << c.what;
  }
}

TEST(TimingFigures, OutliersAreDroppedFromTheMeanAndTheOfferNeedsAgreement) {
  std::vector<double> late(20, 30.0);
  late.push_back(200);  // a press that met the wrong note
  const core::SteadyOffsets s = core::steady_offsets(late);
  EXPECT_EQ(s.kept, 20u);
  EXPECT_EQ(s.dropped, 1u);
  EXPECT_DOUBLE_EQ(s.mean_ms, 30);
  core::TimingRecord r;
  for (double o : late) r.hits.push_back({0, 0, o});
  EXPECT_DOUBLE_EQ(core::offset_worth_applying(core::summarise(r)), 30);
  r.hits.resize(19);  // too few once the outlier is gone
  EXPECT_DOUBLE_EQ(core::offset_worth_applying(core::summarise(r)), 0);
}

}  // namespace
}  // namespace lajur
