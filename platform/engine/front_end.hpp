// What a real front end's run function (the desktop's, the web's) and the
// game's session hand each other, in the manner of sokol's app descriptors:
// the backend owns the window or page, the loop, the sound and the device
// and calls the callbacks; the session owns the game and answers them.
#pragma once

#include <array>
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

// A picture that was shown: told just after its buffer swap.
struct PictureShown {
  long frame = 0;           // the logic frame it shows
  double shown_at = 0;      // wall time, seconds
  double expected_at = 0;   // when it was placed to be shown
  double frames_ahead = 0;  // how many frames of their motion its moving things were placed ahead
  double held_back = 0;     // seconds it was made late on purpose (the music-sync benchmark)
};

// What the player's hardware adds between the game and their senses, which
// no backend can measure: the sound's way from the audio device to the ear
// and the picture's from the buffer swap to the eye. The calibration finds
// them; 0 leaves everything as the backend measures it.
struct OutputLatency {
  double audio_seconds = 0, display_seconds = 0;
};

struct FrontEndCallbacks {
  // Builds the game on the services; a problem's text ends the run (exit code 2).
  std::function<std::string(const FrontEndServices&)> init;
  // An input event, as it arrives.
  std::function<void(const InputEvent&)> event;
  // Runs one logic frame.
  std::function<FramePicture()> frame;
  // After each picture is shown; may be empty.
  std::function<void(const PictureShown&)> shown;
  // The game ends (the window closed, the page is leaving, or it asked to
  // quit): its room ends as in a room change.
  std::function<void()> quit;
  // The services go after this: what was built on them must go first. May be empty.
  std::function<void()> cleanup;
  // The player's latency as calibrated, asked after every logic frame (the
  // calibration may change it while the game runs); may be empty: none.
  std::function<OutputLatency()> latency;
};

// The pace of a real front end's loop: logic frames at 60 a second on the
// wall clock, kept with the song's music, and the frame rate the device
// reports (the cost of a logic frame and a picture, smoothed). It also
// places each picture on the music: what moves is drawn where the music
// clock says it will stand when the picture is shown.
class FramePacer {
 public:
  FramePacer(FrameClock::TimeSource now, std::vector<std::string> song_music);

  int frames_due() { return clock_.frames_due(); }
  // Runs one logic frame through the callbacks.
  FramePicture logic_frame(const FrontEndCallbacks& game, const Sound& sound, HouseDevice& device);
  // The picture of the last logic frame, placed for the moment it is expected on screen.
  const Draw& placed(const FramePicture& picture);
  // What drawing the last picture cost, for the frame rate.
  void rendered(double seconds) { render_seconds_ = seconds; }
  // After the picture's buffer swap, which began at `present_started`: the shown callback is told.
  void shown(const FrontEndCallbacks& game, double present_started);
  // True on every fourth picture while `slow_ms` asks for slow ones (the
  // music-sync benchmark); that picture is then counted as held back.
  bool slow_picture_due(double slow_ms);
  void set_latency(const OutputLatency& latency);
  long frames_run() const { return frames_; }
  double now() const { return clock_.now(); }
  // How long before the next logic frame's moment an event at `wall` came,
  // in frames (negative when that frame runs late, after it).
  double frames_before_next(double wall) const { return (clock_.due_time(frames_) - wall) / clock_.frame_seconds(); }

 private:
  // Seconds from starting a picture to its swap, as most recent pictures took.
  double usual_present_seconds() const;

  FrameClock clock_;
  MusicFollower music_;
  OutputLatency latency_;
  long frames_ = 0, pictures_ = 0;
  double render_seconds_ = 0, average_cost_ = 0;
  double expected_at_ = 0, frames_ahead_ = 0, held_back_ = 0;
  std::array<double, 15> presents_{};  // the latest pictures' start-to-swap seconds
  size_t presents_seen_ = 0;
  Draw placed_;
};

}  // namespace lajur
