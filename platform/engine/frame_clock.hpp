// The frame clock: fixed 60 logic frames per second, locked to an injected
// monotonic time source. When drawing is late it asks for several logic
// frames before the next draw, at most a few at a time, and keeps up to half
// a second of backlog to catch up over the next draws; a longer stall is
// given up, so it cannot spiral. While a song's music plays it is nudged
// towards the music's own position, so the rig stays within a frame of what
// the player hears.
#pragma once

#include <functional>

namespace lajur {

class FrameClock {
 public:
  using TimeSource = std::function<double()>;  // seconds, monotonic

  explicit FrameClock(TimeSource now, double frames_per_second = 60.0, int max_catch_up = 5, int max_backlog = 30);

  // Logic frames due since the last call (0 while it is too early).
  int frames_due();
  // Logic frames run so far; frame n is due at time origin + n / fps.
  long frames_run() const { return frames_run_; }
  double frame_seconds() const { return 1.0 / fps_; }
  double now() const { return now_(); }
  // When logic frame n is due (it may run earlier, to catch up).
  double due_time(long n) const { return origin_ + static_cast<double>(n) / fps_; }
  // The frame, with its fraction, that is due at time t: while it follows
  // the music, where the music stands then, counted in frames.
  double frames_at(double t) const { return (t - origin_) * fps_; }

  // Slaving: `music_time` is where the music is now and `frame_of_music_start`
  // the logic frame in which it started; called once a logic frame. The
  // clock's origin moves a fraction of the way towards agreement each call,
  // keeps pace with a music that runs fast or slow, and jumps when they are
  // far apart.
  void follow_music(double music_time, long frame_of_music_start);
  // Seconds by which the logic frames lead the music (negative: they lag).
  double lead_over_music(double music_time, long frame_of_music_start) const;

 private:
  TimeSource now_;
  double fps_;
  int max_catch_up_;
  int max_backlog_;
  double origin_;     // time at which frame 0 was due
  double drift_ = 0;  // how far the music moves the origin each call, as learnt
  long frames_run_ = 0;
};

}  // namespace lajur
