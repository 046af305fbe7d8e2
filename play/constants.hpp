// Play constants: every number of the track rig and the hit rules that the
// rules themselves leave open. Rooms, the chart generator, the recording room
// and the tests read them from here; nothing else repeats them.
#pragma once

#include <array>

namespace lajur::play {

// One frame of the fixed 60 Hz loop; the rig moves this far per frame.
inline constexpr double kFramesPerSecond = 60.0;
inline constexpr double kRigSpeed = 2.0;
// The camera is given a little more and loses it to friction.
inline constexpr double kCameraSpeed = 2.2;
inline constexpr double kCameraFriction = 0.2;

enum Lane : int { kGreen, kRed, kYellow, kBlue, kOrange, kLaneCount };

// Frets stand side by side across y, green (small y) to orange.
inline constexpr double kFretX = 64.0;
inline constexpr double kGreenLaneY = 100.0;
inline constexpr double kLaneSpacing = 6.0;
inline constexpr std::array<double, kLaneCount> kLaneY = {
    kGreenLaneY, kGreenLaneY + kLaneSpacing, kGreenLaneY + 2 * kLaneSpacing, kGreenLaneY + 3 * kLaneSpacing,
    kGreenLaneY + 4 * kLaneSpacing};
inline constexpr double kTrackCentreY = kLaneY[kYellow];

// Camera behind the frets, looking along +x over them.
inline constexpr double kCameraBehindFrets = 38.5;
inline constexpr double kCameraX = kFretX - kCameraBehindFrets;

// The activation window stands ahead of the frets; notes become visible
// 70 units ahead of it, so this sets how far down the highway notes show.
inline constexpr double kWindowAhead = 160.0;
inline constexpr double kWindowX = kFretX + kWindowAhead;

// The miss line trails the frets far enough that no note reaches it while
// a fret can still take it.
inline constexpr double kMissLineBehind = 14.0;
inline constexpr double kMissLineX = kFretX - kMissLineBehind;

// The floor object; its quad starts 12.5 units ahead of it.
inline constexpr double kFloorX = 0.0;
inline constexpr double kFloorY = kTrackCentreY + 2.0;

struct Box {
  double x1, y1, x2, y2;  // relative to the instance's position
};

// Notes and frets are drawn 3 units behind their x, so their visual centre
// along x is x - 0.5; the boxes share that centre, so "the fret reaches the
// note" means equal x. Fret half-width + note half-width = 9 gives a window
// of 4 frames either side at 2 units per frame.
inline constexpr Box kNoteBox = {-4.5, -2.5, 3.5, 2.5};
inline constexpr Box kFretBox = {-5.5, -2.5, 4.5, 2.5};
inline constexpr Box kTrailBox = {-1.0, -0.5, 1.0, 0.5};
inline constexpr Box kMissLineBox = {-1.0, -20.0, 1.0, 20.0};
inline constexpr Box kWindowBox = {-1.0, -20.0, 1.0, 20.0};
inline constexpr Box kEndMarkerBox = {-1.0, -20.0, 1.0, 20.0};

// Frames a fret spends flashing after a tap-note hit (its animation length).
inline constexpr int kFlashFrames = 6;
// Trail segments of a long note lie this far apart along x.
inline constexpr double kTrailSpacing = 4.0;

// Frames from the fret reaching a note (centres aligned) to the last frame
// a fresh press still takes it, and the first frame it can be taken early.
inline constexpr int kLateFrames = 4;
inline constexpr int kEarlyFrames = 4;

// Wide enough for a full song (three minutes at 2 units per frame) and slack;
// the layouts of rooms with a track take it as {song_room_width}.
inline constexpr double kSongRoomWidth = 24000.0;

}  // namespace lajur::play
