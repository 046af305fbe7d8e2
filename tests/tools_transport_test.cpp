// The recording room and its transport controller: what the room holds, which
// key wins over the running update, rewinding, the backwards run and the music.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/catalogue.hpp"
#include "play/constants.hpp"
#include "tests/tools_fixture.hpp"

namespace lajur {
namespace {

using test::RecordingFixture;

// Checks what the recording room holds and how its transport answers keys, by comparing positions
// before and after a counted number of frames. The camera, the idle frets and the activation
// window form one group that moves 2 units a frame and has to stay together. The flag jalan is 0
// while running and 1 while stopped. Sound events belong to a single frame, so tests on the music
// read them between advance_frame and finish_frame.
constexpr int kGarudaSlot = 7;

std::vector<headless::SoundEvent> events_of(app::HeadlessGame& game, std::string_view sound) {
  std::vector<headless::SoundEvent> out;
  for (const auto& e : game.sound().events)
    if (e.sound == sound) out.push_back(e);
  return out;
}

TEST(ToolsRoom, HoldsTheRigWithoutMoverOrMissLineAndTheRecordedSongsOverlay) {
  RecordingFixture room({.music = "garuda_pancasila"});
  for (const char* present : {"obj_player", "obj_lantai", "object46", "percobaan_2", "control_percobaan", "obj_hud",
                              "back_scorehijau", "back_combohijau", "draw_combo", "draw_tinggal", "draw_dapat"})
    EXPECT_EQ(room.count(present), 1) << present;
  for (const play::LaneNames& l : play::kLanes) EXPECT_EQ(room.count(l.idle_fret), 1) << l.idle_fret;
  // The song room's mover and miss line must be absent, as must control_tombol, which appears only
  // after M, and the prototypes, which have to be asked for.
  for (const char* absent : {"batas_akhir", "diujung_jalan2", "control_tombol", "check_fps", "rig_rekam", "tes_kuning"})
    EXPECT_EQ(room.count(absent), 0) << absent;
  EXPECT_EQ(room.count(core::slot(kGarudaSlot).score_readout), 1);
  // Slot 5 is the one scored when no music is named, so its readout here would mean that the
  // choice was ignored.
  EXPECT_EQ(room.count(core::slot(5).score_readout), 0);
  for (int s = 0; s < core::kSlotCount; ++s) EXPECT_EQ(room.g().active[s], s == kGarudaSlot ? 1 : 0) << "slot " << s;
  // The lane keys can be touched, as in a song room.
  const auto& keys = room.game().input().touch_keys();
  EXPECT_TRUE(std::any_of(keys.begin(), keys.end(),
                          [](const TouchKey& k) { return k.key == play::kLanes[play::kYellow].key; }));
}

TEST(ToolsRoom, UnknownMusicIsRefusedAndTheChoiceStays) {
  test::GameFixture fixture;
  app::Session& session = fixture.game().session();
  ASSERT_EQ(session.set_recording_music("satu_nusa"), "");
  // "flame" is a sound the game plays but not a song to record. The refusal has to name it and
  // offer a valid name, while an accepted choice returns an empty string.
  const std::string problem = session.set_recording_music("flame");
  EXPECT_NE(problem.find("'flame'"), std::string::npos) << problem;
  EXPECT_NE(problem.find("garuda_pancasila"), std::string::npos) << problem;
  EXPECT_EQ(session.recording_music(), "satu_nusa");
}

// Which handler wins: the running update over Up and Down, the keys while stopped.
struct PrecedenceCase {
  const char* name;
  bool stopped;
  // Empty means that no key is pressed.
  std::optional<Key> held;
  double moved;  // by every transport member over ten frames
};
void PrintTo(const PrecedenceCase& c, std::ostream* os) { *os << c.name; }

class ToolsPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(ToolsPrecedence, TenFramesMoveTheTransportGroupAsTheRulesSay) {
  const PrecedenceCase& c = GetParam();
  RecordingFixture room;
  if (c.stopped) room.stop();
  Instance& fret = room.fret(play::kBlue);
  Instance& camera = room.camera();
  Instance& window = room.window();
  // Read after the stop, so the frames spent on stopping do not count towards the ten.
  const double fret_x = fret.x, camera_x = camera.x, window_x = window.x;
  if (c.held) room.press(*c.held);
  room.step(10);
  EXPECT_DOUBLE_EQ(fret.x - fret_x, c.moved);
  EXPECT_DOUBLE_EQ(camera.x - camera_x, c.moved);
  EXPECT_DOUBLE_EQ(window.x - window_x, c.moved);
}

// Ten frames at 2 give 20. While running, Down does not reverse the group and Up does not add a
// second speed, which would give 40. Once stopped, the arrows alone decide, and K does not start a
// standing group.
INSTANTIATE_TEST_SUITE_P(Tools, ToolsPrecedence,
                         ::testing::Values(PrecedenceCase{"RunningNoKey", false, std::nullopt, 20},
                                           PrecedenceCase{"RunningDownStillForwards", false, Key::Down, 20},
                                           PrecedenceCase{"RunningUp", false, Key::Up, 20},
                                           PrecedenceCase{"StoppedNoKeyStands", true, std::nullopt, 0},
                                           PrecedenceCase{"StoppedDownRunsBackwards", true, Key::Down, -20},
                                           PrecedenceCase{"StoppedUpRunsForwards", true, Key::Up, 20},
                                           PrecedenceCase{"StoppedOtherKeyStands", true, key_of('K'), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class ToolsTransport : public ::testing::Test {
 protected:
  RecordingFixture room;
};

TEST_F(ToolsTransport, ReleasingEveryKeyStopsInThatFrameAnotherKeyKeepsTheSpeeds) {
  room.stop();
  Instance& fret = room.fret(play::kGreen);
  room.hold(Key::Down, 5);
  const double after_down = fret.x;
  // The release is taken in this frame, which must already add nothing.
  room.step();
  EXPECT_DOUBLE_EQ(fret.x, after_down);

  room.hold(Key::Down, 3);
  room.press(key_of('K'));  // Down goes up and K down in one frame: no frame without a key
  room.step(4);
  // Three frames of Down give 6, then four frames with K down give 8: K cannot start the group but
  // keeps it from stopping.
  EXPECT_DOUBLE_EQ(fret.x, after_down - 6 - 8);
  room.release(key_of('K'));
  room.step(3);
  EXPECT_DOUBLE_EQ(fret.x, after_down - 6 - 8);
}

TEST_F(ToolsTransport, RunningBackwardsTurnsCameraAndFretsRoundUntilAForwardRun) {
  room.stop();
  room.hold(Key::Down, 2);
  Instance& camera = room.camera();
  Instance& fret = room.fret(play::kYellow);
  EXPECT_EQ(camera.direction, 180);
  EXPECT_EQ(fret.direction, 180);
  EXPECT_EQ(room.window().direction, 180);
  room.step(5);  // standing keeps the direction
  EXPECT_EQ(fret.direction, 180);

  // The camera looks along -x and the fret is drawn turned about its offset place.
  const Draw& d = room.game().draw();
  const auto& cmds = d.commands();
  const auto eye = std::find_if(cmds.begin(), cmds.end(), [](const DrawCmd& c) { return c.op == DrawOp::Perspective; });
  ASSERT_NE(eye, cmds.end());
  // The difference between the point looked at and the eye along x: -1 is backwards.
  EXPECT_FLOAT_EQ(eye->a[3] - eye->a[0], -1);
  // A turn of 180 about a place 3 units below the fret's x, compared as floats because the
  // commands store floats.
  EXPECT_TRUE(std::any_of(cmds.begin(), cmds.end(), [&](const DrawCmd& c) {
    return c.op == DrawOp::Transform && c.a[0] == 180 && c.a[1] == static_cast<float>(fret.x - 3) &&
           c.a[2] == static_cast<float>(fret.y);
  }));

  // One forward frame is enough to turn both back.
  room.hold(Key::Up, 1);
  EXPECT_EQ(camera.direction, 0);
  EXPECT_EQ(fret.direction, 0);
}

TEST_F(ToolsTransport, ZStopsOnlyTheTransportGroupAHeldFretRunsOn) {
  room.tap(key_of('M'));
  room.press(key_of('A'));
  room.step();
  Instance& held = room.first(play::kLanes[play::kGreen].held_fret);
  room.press(key_of('Z'));
  room.step();
  // Read after Z's own frame, so the five frames measured are all with the transport stopped.
  const double held_x = held.x, idle_x = room.fret(play::kRed).x;
  room.step(5);
  EXPECT_EQ(room.g().jalan, 1);
  // The held fret is outside the transport group and keeps its 2 units a frame, 10 in five, while
  // the idle red one stands.
  EXPECT_DOUBLE_EQ(held.x - held_x, 10);
  EXPECT_DOUBLE_EQ(room.fret(play::kRed).x, idle_x);
}

TEST(ToolsRewind, XRewindsToThePlacedXRunsAndStartsTheMusicInOneFrame) {
  RecordingFixture room({.music = "garuda_pancasila", .ccm = {0, 0, 1, 0, 0}});
  // The camera is 1 unit behind its placed X after the first frame. The rewind further down must
  // still land on the placed X plus 2, so it cannot go back to this shifted position.
  EXPECT_DOUBLE_EQ(room.camera().x, play::kCameraX - 3 + 2);  // the step's setback, then one frame's run
  room.step(20);
  room.stop();
  room.press(key_of('X'));
  room.game().advance_frame();
  const auto played = events_of(room.game(), "garuda_pancasila");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].event, "play");  // once, not looped
  room.game().finish_frame();
  // X was pressed while stopped, so the flag was cleared in the same frame that rewound the group
  // and started the music.
  EXPECT_EQ(room.g().jalan, 0);
  // Back at the start, then the frame's run.
  EXPECT_DOUBLE_EQ(room.camera().x, play::kCameraX + 2);
  EXPECT_DOUBLE_EQ(room.window().x, play::kWindowX + 2);
  for (int lane = 0; lane < play::kLaneCount; ++lane) EXPECT_DOUBLE_EQ(room.fret(lane).x, play::kFretX + 2);
}

TEST_F(ToolsTransport, SpaceRewindsAndLeavesThePauseFlagAndTheMusic) {
  room.step(30);
  room.stop();
  room.hold(Key::Up, 4);
  room.step();  // every key up: the group stands again
  room.press(Key::Space);
  room.game().advance_frame();
  EXPECT_TRUE(room.game().sound().events.empty());
  room.game().finish_frame();
  EXPECT_EQ(room.g().jalan, 1);
  // Exactly the placed X, without the 2 units a run would add: Space leaves the group standing.
  EXPECT_DOUBLE_EQ(room.fret(play::kOrange).x, play::kFretX);
  EXPECT_DOUBLE_EQ(room.camera().x, play::kCameraX);
  EXPECT_DOUBLE_EQ(room.window().x, play::kWindowX);
}

TEST(ToolsMusic, BStopsTheRecordedMusic) {
  RecordingFixture room({.music = "garuda_pancasila"});
  room.tap(key_of('X'));
  EXPECT_TRUE(room.game().sound().playing("garuda_pancasila"));
  room.press(key_of('B'));
  room.game().advance_frame();
  const auto events = events_of(room.game(), "garuda_pancasila");
  // The play event belonged to X's frame, so the stop has to be the only one here.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "stop");
  room.game().finish_frame();
  EXPECT_FALSE(room.game().sound().playing("garuda_pancasila"));
}

}  // namespace
}  // namespace lajur
