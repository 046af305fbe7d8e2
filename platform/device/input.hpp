// Input state as the game sees it during a frame: keys (keyboard, controller
// and touch keys alike), fingers on the touch space, the mouse wheel and the
// system-suspension report.
// Backends queue raw events at any time; begin_frame() applies them, so every
// change belongs to exactly one frame. A key or finger that goes down and up
// within one frame counts as down in that frame and up in the next, so a
// quick tap always holds its fret for at least one frame.
//
// An event may say when it happened, in frames before the frame that applies
// it (from the device's own timestamp): a press is then timed to a fraction
// of a frame, not to the frame that saw it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/device/key.hpp"
#include "platform/draw/screen.hpp"

namespace lajur {

struct TouchKey {
  double x, y, w, h;
  Key key;
};

// A device key that also stands for another code while it is down (a
// player's own key for a game's code, a controller button for a menu key).
struct KeyAlias {
  Key from, to;
  bool operator==(const KeyAlias&) const = default;
};

struct Finger {
  int id = 0;
  double x = 0, y = 0;     // touch space
  bool went_down = false;  // in this frame
  bool went_up = false;    // in this frame; the finger is gone next frame
  double at = 0;           // when its event of this frame happened, in frames from this frame (0 without one)
};

// One input event as a backend reports it (touch positions in screen units).
struct InputEvent {
  enum class Type { KeyDown, KeyUp, TouchDown, TouchMove, TouchUp, Suspend, LetGo, Wheel };
  Type type = Type::KeyDown;
  Key key = Key::Space;
  int finger = 0;
  double x = 0, y = 0;       // a wheel's steps in y, positive towards the player (scrolling down)
  double frames_before = 0;  // how long before the frame that applies it it happened (0: not known)
};

class Input {
 public:
  // Events, in arrival order (touch positions in screen units, 640 x 960).
  // `before`: frames before the frame that applies it, when the device says.
  void key_down(Key k, double before = 0) { queue_.push_back({Ev::KeyDown, key_index(k), 0, 0, before}); }
  void key_up(Key k, double before = 0) { queue_.push_back({Ev::KeyUp, key_index(k), 0, 0, before}); }
  void touch_down(int id, double x, double y, double before = 0) {
    queue_.push_back({Ev::TouchDown, id, x, y, before});
  }
  void touch_move(int id, double x, double y, double before = 0) {
    queue_.push_back({Ev::TouchMove, id, x, y, before});
  }
  void touch_up(int id, double before = 0) { queue_.push_back({Ev::TouchUp, id, 0, 0, before}); }
  void suspend() { suspend_pending_ = true; }
  void wheel(double steps) { wheel_pending_ += steps; }
  void release_all();  // focus lost: let go of every key and finger
  void take(const InputEvent& e);

  void begin_frame();

  bool down(Key k) const { return now_[key_index(k)]; }
  bool pressed(Key k) const { return now_[key_index(k)] && !before_[key_index(k)]; }
  bool released(Key k) const { return !now_[key_index(k)] && before_[key_index(k)]; }
  bool any_down() const { return any_down_; }
  // The keys down, gone down and gone up in this frame.
  const KeySet& down_keys() const { return down_set_; }
  const KeySet& pressed_keys() const { return pressed_set_; }
  const KeySet& released_keys() const { return released_set_; }
  bool suspended() const { return suspended_; }
  // The keys a device itself pressed in this frame (no alias, no touch key).
  const KeySet& device_pressed_keys() const { return device_pressed_set_; }
  // The wheel's steps in this frame, positive towards the player.
  double wheel_steps() const { return wheel_; }

  // Aliases last until replaced; a room change keeps them.
  void set_aliases(std::vector<KeyAlias> aliases) { aliases_ = std::move(aliases); }
  const std::vector<KeyAlias>& aliases() const { return aliases_; }
  // When a key pressed in this frame went down, in frames from this frame
  // (negative: before it); 0 when its event did not say.
  double pressed_at(Key k) const { return pressed_at_[key_index(k)]; }

  // Touch keys last until cleared (a room change clears them).
  void set_touch_space(double w, double h);
  int add_touch_key(double x, double y, double w, double h, Key key);
  void clear_touch_keys();
  const std::vector<TouchKey>& touch_keys() const { return touch_keys_; }

  const std::vector<Finger>& fingers() const { return fingers_; }
  // The first finger: the one that went down while no other finger counted as first.
  const Finger* first_finger() const;

 private:
  enum class Ev { KeyDown, KeyUp, TouchDown, TouchMove, TouchUp };
  struct Event {
    Ev type;
    int code;
    double x, y;
    double before;  // frames before the frame that applies it
  };
  void apply(const Event& e);
  void refresh_keys();

  std::vector<Event> queue_, carry_;
  std::array<bool, kKeyCount> keyboard_{};
  std::array<bool, kKeyCount> keyboard_before_{};
  std::array<bool, kKeyCount> now_{}, before_{};
  std::array<double, kKeyCount> key_at_{}, pressed_at_{};  // frames from this frame
  bool any_down_ = false;
  KeySet down_set_, pressed_set_, released_set_, device_pressed_set_;
  std::vector<KeyAlias> aliases_;
  bool suspend_pending_ = false, suspended_ = false;
  double wheel_pending_ = 0, wheel_ = 0;
  double space_w_ = screen::kWidth, space_h_ = screen::kHeight;
  std::vector<TouchKey> touch_keys_;
  std::vector<Finger> fingers_;
  std::optional<int> first_id_;
};

// A backend's end of the game's input: Input's own calls, handed on as
// events to wherever the front end sends them (the game's Input, or its
// session, which may note them on the way).
class InputFeed {
 public:
  using Sink = std::function<void(const InputEvent&)>;
  explicit InputFeed(Sink sink) : sink_(std::move(sink)) {}
  explicit InputFeed(Input& input) : sink_([&input](const InputEvent& e) { input.take(e); }) {}

  void key_down(Key k, double before = 0) { sink_({InputEvent::Type::KeyDown, k, 0, 0, 0, before}); }
  void key_up(Key k, double before = 0) { sink_({InputEvent::Type::KeyUp, k, 0, 0, 0, before}); }
  void touch_down(int id, double x, double y, double before = 0) {
    sink_({InputEvent::Type::TouchDown, Key::Space, id, x, y, before});
  }
  void touch_move(int id, double x, double y, double before = 0) {
    sink_({InputEvent::Type::TouchMove, Key::Space, id, x, y, before});
  }
  void touch_up(int id, double before = 0) { sink_({InputEvent::Type::TouchUp, Key::Space, id, 0, 0, before}); }
  void suspend() { sink_({InputEvent::Type::Suspend}); }
  void release_all() { sink_({InputEvent::Type::LetGo}); }
  void wheel(double steps) { sink_({InputEvent::Type::Wheel, Key::Space, 0, 0, steps}); }

 private:
  Sink sink_;
};

}  // namespace lajur
