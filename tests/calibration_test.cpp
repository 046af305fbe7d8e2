// The latency calibration driven headless: taps at a known offset from our
// clicks (timed within their frames, as a device's timestamps would time
// them) give that offset, outliers are dropped, the offsets are stored in
// their own file and read back, and a song played with an audio offset
// takes presses that come that much late at the notes' centres.
#include "core/calibration.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/assets.hpp"
#include "core/catalogue.hpp"
#include "core/saved_files.hpp"
#include "core/timing.hpp"
#include "menus/calibration.hpp"
#include "menus/calibration_parts.hpp"
#include "platform/headless/script.hpp"
#include "platform/ini/ini.hpp"
#include "platform/ini/placed.hpp"
#include "play/chart_placement.hpp"
#include "play/lanes.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

using Phase = core::CalibrationScreen::Phase;
// One frame in milliseconds, to turn offsets in milliseconds into the frames that click times are
// counted in.
constexpr double kFrame = 1000.0 / 60;

// Runs the game headless and taps at chosen moments. Time is counted in frames: a tap is worked
// out as a fractional frame, the game steps up to the next whole one, and the input is told how
// far back the tap really was.
class Calibration : public ::testing::Test {
 protected:
  test::GameFixture fixture;
  // `game` and `world` refer into `fixture`, so it has to be declared, and with that built, before
  // them.
  app::HeadlessGame& game = fixture.game();
  World& world = game.world();
  core::CalibrationScreen& screen() { return game.globals().calibrating; }

  void enter(const char* room = menus::kCalibrationRoom) {
    // The start values go in before the room starts, so entering again within one test begins from
    // the same state.
    game.globals().give_start_values();
    ASSERT_TRUE(game.start(room));
  }
  double now() const { return static_cast<double>(fixture_world().frame()); }
  const World& fixture_world() const { return const_cast<Calibration*>(this)->world; }
  // Taps click k `offset_ms` after it sounds, by a key or a finger, timed within its frame.
  void tap(int k, double offset_ms, bool by_finger = false) {
    // With the music begun at frame 0, click 0 sounds at 144; an offset of 23 ms is 1.38 frames,
    // so the tap belongs at 145.38. The game steps to frame 146 and reports the tap as 0.62 frames
    // old. Calls must come in the order of their moments, since the game can't step back.
    const double at = core::TapTiming(static_cast<double>(screen().music_frame)).click_time(k) + offset_ms / kFrame;
    while (now() < at) game.step();
    if (by_finger) game.input().touch_down(3, 320, 480, now() - at);
    else game.input().key_down(key_of('J'), now() - at);
    // The press needs a frame of its own before the release, or both would reach the game in the
    // same step.
    game.step();
    if (by_finger) game.input().touch_up(3);
    else game.input().key_up(key_of('J'));
  }
  // A tap on a button of the room, in touch space.
  void touch(double x, double y) {
    // One frame with the finger down and two after it lifts, so that a button can act and a change
    // of room can take place before the test looks.
    game.input().touch_down(5, x, y);
    game.step();
    game.input().touch_up(5);
    game.step(2);
  }
  std::string file_text() {
    // A missing file reads as an empty string, so a search in it fails with an ordinary message.
    std::ifstream in(game.files().root() / std::string(core::kCalibrationFile));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(Calibration, TapsAtAKnownOffsetFromTheClicksGiveThatOffset) {
  for (const double offset : {23.0, -17.4, 0.0, 61.0, 4.2}) {
    // A fresh game for each offset, so no taps or stored values carry over from the one before.
    test::GameFixture f;
    app::HeadlessGame& g = f.game();
    g.globals().give_start_values();
    ASSERT_TRUE(g.start(menus::kCalibrationRoom));
    g.step();
    core::CalibrationScreen& c = g.globals().calibrating;
    ASSERT_EQ(c.phase, Phase::Tapping);
    const core::TapTiming clicks(static_cast<double>(c.music_frame));
    // The phase leaves Tapping once enough taps are in, so the loop normally ends well before the
    // clicks do.
    for (int k = 0; c.phase == Phase::Tapping && k < core::kClickCount; ++k) {
      // A negative offset puts the tap before its click: -17.4 ms is -1.04 frames, so for a click
      // at frame 144 it belongs at 142.96 and is given at 143.
      const double at = clicks.click_time(k) + offset / kFrame;
      while (static_cast<double>(g.world().frame()) < at) g.step();
      // Taps by the keyboard and the screen alike.
      if (k % 2) g.input().touch_down(1, 100, 800, static_cast<double>(g.world().frame()) - at);
      else g.input().key_down(key_of('A'), static_cast<double>(g.world().frame()) - at);
      g.step();
      g.input().touch_up(1);
      g.input().key_up(key_of('A'));
    }
    ASSERT_EQ(c.phase, Phase::Result) << offset;
    // Taps counted by whole frames could be off by up to 16.7 ms; agreement to a millionth shows
    // that the time within the frame is used.
    EXPECT_NEAR(c.taps.result().mean_ms, offset, 1e-6) << offset;
    EXPECT_NEAR(c.taps.result().spread_ms, 0, 1e-3) << offset;
    EXPECT_EQ(c.taps.taps(), core::kTapsWanted) << "it ends at the 16th tap";
    // The measured mean keeps its fraction but the offset offered is a whole number: -17.4 becomes
    // -17 and 4.2 becomes 4.
    EXPECT_EQ(c.audio_ms, std::round(offset));
    EXPECT_FALSE(g.sound().playing(core::kClickTrack)) << "the clicks stop with the result";
  }
}

// The runner's own scripts, with taps timed within their frames by @E.
TEST_F(Calibration, AScriptsTapsTimedWithinTheirFramesGiveTheirOffset) {
  test::TempDir dir;
  std::string script;
  for (int k = 0; k < 16; ++k) {
    // The first click is at frame 144 and the rest are 36 apart. 31 ms is 1.86 frames, so the
    // first tap belongs at 145.86 and is written as a press at frame 146, 0.14 frames old.
    const double at = 144 + 36 * k + 31 / kFrame;  // 31 ms after each click
    const long frame = static_cast<long>(std::ceil(at));
    script += std::to_string(frame) + " press SPACE @" + std::to_string(frame - at) + "\n" + std::to_string(frame + 2) +
              " release SPACE\n";
  }
  std::ofstream(dir.str() + "/taps.txt") << script;
  // This one runs the program itself, with its own reading of the script. The last release comes
  // at frame 688, well before the dump at 799.
  const test::RunResult r =
      test::run_lajur({"--headless", "--room", menus::kCalibrationRoom, "--frames", "800", "--dump", "799", "--script",
                       dir.str() + "/taps.txt", "--data-dir", dir.str()});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_NE(r.lines[0].find("\"text\":\"Offset audio: +31 ms\""), std::string::npos) << r.lines[0];
}

TEST_F(Calibration, OutliersAreDroppedAndCountedAndNoClickIsTakenTwice) {
  enter();
  game.step();
  const double wild[] = {150, -120, 95};
  std::vector<double> steady;
  for (int k = 0; screen().phase == Phase::Tapping && k < core::kClickCount; ++k) {
    const bool outlier = k == 2 || k == 7 || k == 11;
    // The steady taps alternate between 19 and 21 ms; clicks 2, 7 and 11 get 95, -120 and 95 ms.
    const double offset = outlier ? wild[k % 3] : 20 + (k % 2 ? 1 : -1);
    tap(k, offset);
    // Keeps the test's own list of the good taps, from which the expected mean and spread are
    // worked out.
    if (!outlier) steady.push_back(offset);
    if (k == 5) tap(k, 60);  // a second tap for the same click is not counted
  }
  ASSERT_EQ(screen().phase, Phase::Result);
  const core::SteadyOffsets r = screen().taps.result();
  // Dropped taps don't count towards the number wanted, so it takes 19 clicks to keep 16.
  EXPECT_EQ(r.dropped, 3u);
  EXPECT_EQ(r.kept, core::kTapsWanted);
  ASSERT_EQ(steady.size(), 16u);
  double mean = 0, squares = 0;
  for (double o : steady) mean += o / 16;
  // The spread is the standard deviation divided by the full count, not by one less. Nine taps at
  // 19 and seven at 21 give a mean of 19.875 and a spread of 0.99, shown as 20 and 1.
  for (double o : steady) squares += (o - mean) * (o - mean) / 16;
  EXPECT_NEAR(r.mean_ms, mean, 1e-6);
  EXPECT_NEAR(r.spread_ms, std::sqrt(squares), 1e-6);
  EXPECT_EQ(screen().audio_ms, 20);
  // The drawn text is read between advance_frame and finish_frame, while the frame's commands are
  // there to look through.
  game.advance_frame();
  bool said = false;
  for (const DrawCmd& c : game.draw().commands())
    if (c.op == DrawOp::Text && game.draw().text_of(c) == "Sebaran 1 ms, 3 ketukan dibuang") said = true;
  game.finish_frame();
  EXPECT_TRUE(said);
}

TEST(TapTiming, OnlyTapsNearAClickCount) {
  // With the music begun at frame 100, click 0 is at 244; a beat is 36 frames, so a tap may be up
  // to 18 from its click.
  const core::TapTiming clicks(100);
  EXPECT_DOUBLE_EQ(clicks.click_time(0), 100 + 144);
  EXPECT_DOUBLE_EQ(clicks.click_time(1) - clicks.click_time(0), 36);
  core::TapTiming t(100);
  EXPECT_FALSE(t.tap(100 + 144 - 19)) << "more than half a beat before the first click";
  EXPECT_TRUE(t.tap(100 + 144 - 17)) << "just within half a beat";
  EXPECT_FALSE(t.tap(clicks.click_time(core::kClickCount - 1) + 19)) << "after the last";
  // The clicks are not over until the last one's half beat has fully passed, so a late tap on it
  // can still count.
  EXPECT_FALSE(t.over(clicks.click_time(core::kClickCount - 1) + 18));
  EXPECT_TRUE(t.over(clicks.click_time(core::kClickCount - 1) + 18.5));
}

TEST_F(Calibration, TooFewTapsWhenTheClicksRunOutAskForAnotherGo) {
  enter();
  game.step();
  // Five taps are short of the sixteen wanted. The rest of the clicks then run out untapped, and
  // the limit of 3000 frames keeps a screen that never gives up from hanging the test.
  for (int k = 0; k < 5; ++k) tap(k, 10);
  while (screen().phase == Phase::Tapping && world.frame() < 3000) game.step();
  EXPECT_EQ(screen().phase, Phase::TooFew);
  touch(175, 670);  // ULANGI
  EXPECT_EQ(world.room().name, menus::kCalibrationRoom);
  EXPECT_EQ(screen().phase, Phase::Tapping) << "the clicks start again";
}

TEST_F(Calibration, AcceptingStoresBothOffsetsAndTheHighwayPartSavesTheDisplayOffset) {
  enter();
  game.step();
  for (int k = 0; screen().phase == Phase::Tapping; ++k) tap(k, 42);
  // The nudges act on the measured value: 42 + 1 - 10 = 33.
  touch(395, 550);  // +1
  touch(95, 550);   // -10
  EXPECT_EQ(screen().audio_ms, 33);
  // Nudging changes only the screen's value; nothing may reach the disk before the offset is
  // accepted.
  EXPECT_FALSE(std::filesystem::exists(game.files().root() / std::string(core::kCalibrationFile)));
  touch(465, 670);  // TERIMA
  // The display offset is still 0 here, as its own room comes next.
  EXPECT_EQ(game.globals().calibration, (core::Calibration{33, 0}));
  EXPECT_NE(file_text().find("audio_ms=33"), std::string::npos) << file_text();
  EXPECT_EQ(world.room().name, menus::kDisplayCalibrationRoom);

  game.step(5);
  touch(545, (112 + 15) * 2);  // +10
  touch(395, (112 + 15) * 2);  // +1
  EXPECT_EQ(screen().display_ms, 11);
  touch(320, (148 + 15) * 2);  // SIMPAN
  EXPECT_EQ(world.room().name, "room_setting");
  EXPECT_EQ(game.globals().calibration, (core::Calibration{33, 11}));
  // Reads the file back as well, since the value in memory alone would not show that it was saved,
  // nor that the audio offset survived the second save.
  EXPECT_EQ(core::read_calibration(world), (core::Calibration{33, 11}));
  EXPECT_FALSE(game.sound().playing(core::kClickTrack));
}

TEST_F(Calibration, TheSettingsScreenLeadsToIt) {
  enter("room_setting");
  game.step(2);
  touch(470, 780);  // KALIBRASI, right of KONTROL
  EXPECT_EQ(world.room().name, menus::kCalibrationRoom);
}

// A player on the keyboard or a controller: the focus goes over the buttons
// shown, and Enter on the first of the result's (the biggest step down) nudges.
TEST_F(Calibration, TheFocusGoesOverTheButtonsShownOnly) {
  enter();
  game.step(2);
  core::FocusItems items;
  menus::calibration::shown_buttons(world, items);
  EXPECT_TRUE(items.empty()) << "nothing to choose while the taps are counted";
  // Sixteen equal taps of 30 ms, so none is dropped and the result comes up with the last one.
  for (int k = 0; k < 16; ++k) tap(k, 30);
  ASSERT_EQ(screen().phase, core::CalibrationScreen::Phase::Result);
  menus::calibration::shown_buttons(world, items);
  EXPECT_EQ(items.size(), 6u) << "four nudges, retry and accept";
  // No direction key is pressed first: the focus already rests on the first button, which takes
  // off 10, from 30 to 20.
  game.input().key_down(Key::Enter);
  game.step();
  game.input().key_up(Key::Enter);
  game.step();
  EXPECT_NEAR(screen().audio_ms, 20, 1e-9);
}

TEST_F(Calibration, TheBackKeyLeadsToTheSettingsAndStoresNothing) {
  // Either room can be left halfway, so both must stop the clicks and write nothing.
  for (const char* room : {menus::kCalibrationRoom, menus::kDisplayCalibrationRoom}) {
    enter(room);
    game.step(30);
    game.input().key_down(Key::Back);
    game.step(2);
    game.input().key_up(Key::Back);
    EXPECT_EQ(world.room().name, "room_setting") << room;
    EXPECT_FALSE(game.sound().playing(core::kClickTrack)) << room;
  }
  EXPECT_TRUE(game.files_written().empty());
  EXPECT_FALSE(std::filesystem::exists(game.files().root() / std::string(core::kCalibrationFile)));
}

TEST_F(Calibration, ClicksThatCannotBeHadSaySoInsteadOfWaiting) {
  // Set before the room is entered, so that it starts out waiting for its click track.
  game.sound().set_availability(core::kClickTrack, Availability::kLoading);
  enter();
  game.step(100);
  EXPECT_EQ(screen().phase, Phase::Loading);
  EXPECT_FALSE(game.sound().playing(core::kClickTrack));
  game.sound().set_availability(core::kClickTrack, Availability::kMissing);
  game.step();
  EXPECT_EQ(screen().phase, Phase::Unavailable);
  // The message stays even when the track turns up later; a tap then must not start a count.
  game.sound().set_availability(core::kClickTrack, Availability::kReady);
  game.input().key_down(key_of('A'));
  game.step(3);
  EXPECT_EQ(screen().phase, Phase::Unavailable) << "a tap is no way past the message";
}

TEST_F(Calibration, TheSavedFileRoundTripsAndKeepsWithinADevicesReach) {
  struct Case {
    const char* text;
    core::Calibration read;
  };
  // Values out of range are held to the nearest limit, and text that is no number, or an empty
  // file, reads as no offset.
  const Case cases[] = {
      {"[kalibrasi]\naudio_ms=23.5\ndisplay_ms=-12\n", {23.5, -12}},
      {"[kalibrasi]\naudio_ms=9000\ndisplay_ms=-9000\n", {core::kMostOffsetMs, -core::kMostOffsetMs}},
      {"[kalibrasi]\naudio_ms=lots\n", {0, 0}},
      {"", {0, 0}},
  };
  enter("room_setting");
  for (const Case& c : cases) {
    std::ofstream(game.files().root() / std::string(core::kCalibrationFile)) << c.text;
    EXPECT_EQ(core::read_calibration(world), c.read) << c.text;
  }
  // A negative and a fractional value have to come back exactly, and the temporary file must not
  // be left beside the saved one.
  core::write_calibration(world, {-7, 18.25});
  EXPECT_EQ(core::read_calibration(world), (core::Calibration{-7, 18.25}));
  EXPECT_FALSE(std::filesystem::exists(game.files().root() / (std::string(core::kCalibrationFile) + ".tmp")));
}

// [SECTION] Playing with an offset

// Presses `late_ms` after each tap or long note of Garuda Pancasila's chart
// is heard (its frame from the chart's placement rule), held over its trail.
std::vector<headless::ScriptAction> presses_after_the_music(double late_ms) {
  const std::string path = core::asset_dir() + "/charts/" + std::string(core::slot(7).chart_file);
  const auto text = ini::read_whole_file(path);
  EXPECT_TRUE(text) << path;
  // If the chart can't be read, the check above has already failed the test and an empty document
  // gives no presses, instead of a crash.
  const std::vector<PlacedInstance> placed = ini::read_placed(ini::Document::parse(text ? *text : ""));
  std::vector<headless::ScriptAction> actions;
  // The frame at which the song's music starts in its room; every note's time below is counted
  // from it.
  constexpr long kMusicFrame = 319;
  // Distance from the fret divided by the notes' speed gives the frames until a note reaches it.
  auto heard = [](const PlacedInstance& p) { return (p.x - play::kFretX) / play::kRigSpeed; };
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    const play::LaneNames& l = play::kLanes[lane];
    std::vector<std::pair<double, double>> notes;  // heard, and held until its trail's last segment
    for (const PlacedInstance& p : placed)
      if (p.kind == l.tap_note || p.kind == l.long_note) notes.push_back({heard(p), heard(p)});
    std::sort(notes.begin(), notes.end());
    for (const PlacedInstance& p : placed) {
      if (p.kind != l.trail) continue;
      // Finds the last note at or before a trail segment. The 1e18 sorts after any real end, so a
      // note at the very same time still counts as its head; a segment with no note before it is
      // left out.
      auto head = std::upper_bound(notes.begin(), notes.end(), std::make_pair(heard(p), 1e18));
      if (head != notes.begin()) std::prev(head)->second = std::max(std::prev(head)->second, heard(p));
    }
    for (size_t i = 0; i < notes.size(); ++i) {
      const double at = kMusicFrame + notes[i].first + late_ms / kFrame;
      const long frame = static_cast<long>(std::ceil(at));
      // The key stays down two frames past the last segment, but comes up at least one frame
      // before the lane's next press. With 50 ms, which is 3 frames, a tap heard at 100 is pressed
      // at 422 and let go at 424, or at 423 if the next is heard at 102.
      long release = static_cast<long>(std::ceil(kMusicFrame + notes[i].second + late_ms / kFrame)) + 2;
      if (i + 1 < notes.size())
        release =
            std::min(release, static_cast<long>(std::ceil(kMusicFrame + notes[i + 1].first + late_ms / kFrame)) - 1);
      headless::ScriptAction down{.frame = frame, .type = headless::ScriptAction::Press, .key = l.key};
      down.before = static_cast<double>(frame) - at;
      actions.push_back(down);
      // However close the next note is, the release comes at least a frame after its own press.
      actions.push_back({.frame = std::max(release, frame + 1), .type = headless::ScriptAction::Release, .key = l.key});
    }
  }
  // The actions were made lane by lane but are played by frame. A stable sort keeps the order they
  // were made in within a frame.
  std::stable_sort(actions.begin(), actions.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
  return actions;
}

core::TimingSummary play_garuda(double audio_offset_ms, double late_ms) {
  test::GameFixture f;
  app::HeadlessGame& g = f.game();
  g.globals().give_start_values();
  // The offset has to be in place before the room starts, so that the whole song is played with
  // it.
  g.globals().calibration.audio_ms = audio_offset_ms;
  EXPECT_TRUE(g.start("room_garuda"));
  const std::vector<headless::ScriptAction> actions = presses_after_the_music(late_ms);
  size_t next = 0;
  do {
    // Takes only the actions of the current frame, so they must be in ascending order; one for a
    // frame already gone would hold up all after it.
    for (; next < actions.size() && actions[next].frame == g.world().frame(); ++next) g.apply(actions[next]);
    g.step();
  } while (g.world().room().name == "room_garuda" && g.world().frame() < 20000);
  // Tells a song played to its end from one cut off by the frame limit.
  EXPECT_EQ(g.world().room().name, "berakhir_garuda");
  return core::summarise(g.globals().timing);
}

TEST(PlayingWithAnOffset, PressesAsLateAsTheAudioOffsetAreAllOnTime) {
  // Offset and lateness are equal and cancel out, so the mean falls on the notes' centres.
  const core::TimingSummary calibrated = play_garuda(50, 50);
  EXPECT_GT(calibrated.hits, 300);
  EXPECT_EQ(calibrated.hits, calibrated.notes_passed) << "every note taken";
  EXPECT_EQ(calibrated.on_time, calibrated.hits);
  EXPECT_NEAR(calibrated.steady.mean_ms, 0, 1e-6);
  // The same presses without the offset are all late, by those 50 ms.
  const core::TimingSummary uncalibrated = play_garuda(0, 50);
  // 50 ms late is still close enough to take every note, so the offset changes how the hits are
  // judged and not how many there are.
  EXPECT_EQ(uncalibrated.hits, calibrated.hits);
  EXPECT_EQ(uncalibrated.late, uncalibrated.hits);
  EXPECT_NEAR(uncalibrated.steady.mean_ms, 50, 1e-6);
}

}  // namespace
}  // namespace lajur
