// The page's input events, fed to the game's Input as they arrive: every
// finger of a touch screen on its own (true multi-touch), the mouse as one
// more finger, the keyboard, the browser's back button, and the page being
// hidden, which is the system's suspension. Touches and the mouse come from
// the page's own listeners (pre.js), which keep the fractions of a CSS pixel
// that html5.h's whole numbers would drop.
#pragma once

#include <functional>
#include <map>
#include <set>

#include "platform/device/input.hpp"
#include "platform/device/key.hpp"
#include "platform/draw/screen.hpp"
#include "platform/web/page_input.hpp"

namespace lajur::web {

class PageEvents {
 public:
  explicit PageEvents(InputFeed::Sink sink) : input_(std::move(sink)) {}
  PageEvents(const PageEvents&) = delete;
  PageEvents& operator=(const PageEvents&) = delete;

  enum class Phase { Down, Move, Up };

  // Listens on the window for keys, focus and visibility.
  void attach();
  void set_css_size(double w, double h);
  // Turns an event's own time (the page's clock, in seconds) into how long
  // before the frame that applies it it came, so presses are timed from it.
  void set_event_clock(std::function<double(double at)> frames_before) { frames_before_ = std::move(frames_before); }

  // A finger of the touch screen, by the browser's identifier; a point in CSS
  // pixels of the page; `at_ms` the event's timeStamp (0 when not known).
  void touch(Phase phase, long browser_id, double x, double y, double at_ms = 0);
  // The left mouse button, as one more finger.
  void mouse(Phase phase, double x, double y, double at_ms = 0);

  // The browser's back button, seen by the page's history trick.
  void back_key();
  // A controller's button or direction, as the page read it.
  void pad(Key k, bool down) { key(k, down); }

  // True once after the page was shown again: the game has seen the
  // suspension, so the audio may run again.
  bool take_shown_again();

  // The game cannot be shown for a while (its graphics context was lost):
  // as when the page is hidden, the audio stands and the game is suspended;
  // back() is the page shown again.
  void put_aside();
  void back();

 private:
  void finger_down(long browser_id, double x, double y, double before);
  void finger_move(long browser_id, double x, double y, double before);
  void finger_up(long browser_id, double before);
  void key(Key k, bool down, double before = 0);
  double frames_before(double at_ms) const;
  void let_go(bool suspend);
  TouchPoint touch_point(double x, double y) const;

  friend struct PageEventHandlers;

  InputFeed input_;
  std::function<double(double)> frames_before_;
  double css_w_ = screen::kWidth, css_h_ = screen::kHeight;
  std::map<long, int> fingers_;  // the browser's touch identifier to ours
  int next_finger_ = 1;          // 0 is the mouse
  bool mouse_down_ = false;
  double last_touch_ms_ = -1e9;
  std::set<Key> keys_down_;
  bool hidden_ = false, shown_again_ = false;
};

}  // namespace lajur::web
