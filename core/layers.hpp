// Drawing order of the whole game as depths: larger depths draw first. The
// camera's projection comes first, then the 3D track, then the overlay from
// its background up to the pause overlay.
#pragma once

namespace lajur::core {

enum Depth : int {
  kDepthCamera = 1000,
  kDepthFloor = 10,
  kDepthTrack = 0,
  kDepthFlame = -10,  // additive, after the opaque track
  kDepthOverlayBack = -100,
  kDepthHitEffect = -105,
  kDepthPanel = -110,
  kDepthReadout = -120,
  kDepthMilestone = -130,
  kDepthDebug = -140,
  kDepthLoading = -200,
  kDepthLoadingText = -210,
  kDepthPause = -300,
  kDepthPauseButtons = -310,
  // 2D rooms
  kDepthRoomBack = 500,
  kDepthRoomItem = 0,
  kDepthRoomRowFocus = -45,  // the song list's ring: over its rows, under its texts
  kDepthRoomText = -50,
  kDepthRoomHeader = -60,  // a still header over a scrolling room
  kDepthRoomFocus = -70,   // the focus ring over everything
};

}  // namespace lajur::core
