// What a real front end's run function (the desktop's, the web's) and the
// game's session hand each other, in the manner of sokol's app descriptors:
// the backend owns the window or page, the loop, the sound and the device
// and calls the callbacks; the session owns the game and answers them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/house_device.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/frame_clock.hpp"
#include "platform/engine/music_follow.hpp"
#include "platform/engine/room.hpp"
#include "platform/sound/sound.hpp"

namespace lajur {

// The backend's services, up before the game is built on them.
struct FrontEndServices {
  Sound& sound;
  HouseDevice& device;
  // Told of every saved file replaced (the web keeps it past the page); may be empty.
  std::function<void(const std::string& name)> file_written;
};

// What one logic frame leaves to show.
struct FramePicture {
  const Draw* draw = nullptr;
  View view;
  bool renders_3d = false;
  std::string_view room;      // the room it was drawn in
  bool room_entered = false;  // it was that room's first frame
};

// A logic frame that ran: the wall time after it, and the time it was due
// (a frame run early to catch up stands for the time it was due).
struct FrameTime {
  long frame = 0;
  double now = 0, due = 0;
};

struct FrontEndCallbacks {
  // Builds the game on the services; a problem's text ends the run (exit code 2).
  std::function<std::string(const FrontEndServices&)> init;
  // An input event, as it arrives.
  std::function<void(const InputEvent&)> event;
  // Runs one logic frame.
  std::function<FramePicture()> frame;
  // After each logic frame, once the clock has followed the music; may be empty.
  std::function<void(const FrameTime&)> timed;
  // The game ends (the window closed, the page is leaving, or it asked to
  // quit): its room ends as in a room change.
  std::function<void()> quit;
  // The services go after this: what was built on them must go first. May be empty.
  std::function<void()> cleanup;
};

// The pace of a real front end's loop: logic frames at 60 a second on the
// wall clock, kept with the song's music, and the frame rate the device
// reports (the cost of a logic frame and a picture, smoothed).
class FramePacer {
 public:
  FramePacer(FrameClock::TimeSource now, std::vector<std::string> song_music);

  int frames_due() { return clock_.frames_due(); }
  // Runs one logic frame through the callbacks.
  FramePicture logic_frame(const FrontEndCallbacks& game, const Sound& sound, HouseDevice& device);
  // What the last picture cost.
  void rendered(double seconds) { render_seconds_ = seconds; }
  // True on every fourth picture while `slow_ms` asks for slow ones (the music-sync benchmark).
  bool slow_picture_due(double slow_ms) { return slow_ms > 0 && ++pictures_ % 4 == 0; }
  long frames_run() const { return frames_; }
  double now() const { return clock_.now(); }

 private:
  FrameClock clock_;
  MusicFollower music_;
  long frames_ = 0, pictures_ = 0;
  double render_seconds_ = 0, average_cost_ = 0;
};

}  // namespace lajur
