// The camera's lens: the numbers of the perspective projection that the
// camera's look-at leaves open. Chosen with the camera's place behind the
// frets and the lanes' spacing (play/constants.hpp) so that each fret shows
// under its lane's colour flash at every fret distance step.
#pragma once

#include "platform/draw/draw.hpp"
#include "platform/draw/screen.hpp"

namespace lajur::play {

// Vertical field of view in degrees, over the whole portrait game area.
inline constexpr double kFieldOfViewY = 70.0;
// The game area's own width over height, so the highway is not distorted.
inline constexpr double kAspect = screen::kWidth / screen::kHeight;
// Clipping planes, in room units along the view direction: the near plane
// sits well in front of the frets, the far one past the farthest visible note.
inline constexpr double kNearPlane = 1.0;
inline constexpr double kFarPlane = 2000.0;

inline constexpr Lens kLens{kFieldOfViewY, kAspect, kNearPlane, kFarPlane};

// The lefty flip mirrors the highway left to right about the screen's
// middle, where the camera looks; everything in the scene goes with it.
constexpr Lens lens(bool mirrored) {
  Lens l = kLens;
  if (mirrored) l.aspect = -l.aspect;
  return l;
}

}  // namespace lajur::play
