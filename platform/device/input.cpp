/*
 * Turns events queued at any moment into key and finger state that holds for a whole frame.
 * begin_frame() drops the fingers lifted earlier, replays held-over events ahead of new ones, and
 * holds back those that would hide a press or release. refresh_keys() then merges keyboard,
 * aliases and touch keys and compares the result with the previous frame. Suspension and wheel
 * steps skip the queue and wait in pending fields.
 */
#include "platform/device/input.hpp"

#include <algorithm>

#include "platform/draw/screen.hpp"

namespace lajur {

// Queues ordinary releases instead of clearing the state, so the game still sees the keys and
// fingers go up.
void Input::release_all() {
  for (int k = 0; k < kKeyCount; ++k)
    if (keyboard_[k]) queue_.push_back({Ev::KeyUp, k, 0, 0, 0});
  for (const auto& f : fingers_)
    if (!f.went_up) queue_.push_back({Ev::TouchUp, f.id, 0, 0, 0});
}

void Input::take(const InputEvent& e) {
  using T = InputEvent::Type;
  switch (e.type) {
    case T::KeyDown: key_down(e.key, e.frames_before); break;
    case T::KeyUp: key_up(e.key, e.frames_before); break;
    case T::TouchDown: touch_down(e.finger, e.x, e.y, e.frames_before); break;
    case T::TouchMove: touch_move(e.finger, e.x, e.y, e.frames_before); break;
    case T::TouchUp: touch_up(e.finger, e.frames_before); break;
    case T::Suspend: suspend(); break;
    case T::LetGo: release_all(); break;
    case T::Wheel: wheel(e.y); break;
  }
}

void Input::begin_frame() {
  // Fingers lifted last frame are gone now.
  fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.went_up; }),
                 fingers_.end());
  for (auto& f : fingers_) {
    f.went_down = false;
    f.at = 0;
  }
  // When the first finger has gone the place stays empty until another touch down; fingers already
  // resting are not promoted.
  if (first_id_ && std::none_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == *first_id_; }))
    first_id_.reset();

  std::vector<Event> events;
  // The swap leaves carry_ empty for the loop below to refill. Held-over events stay ahead of the
  // new ones, which keeps each key's events in order.
  events.swap(carry_);
  // What waited a frame happened a frame further before this one.
  for (Event& e : events) e.before += 1;
  events.insert(events.end(), queue_.begin(), queue_.end());
  queue_.clear();

  // A release of something that went down in this same batch waits a frame,
  // and so does a press of something released in it (else the frame would
  // see it held throughout), together with everything that follows for
  // that key or finger.
  std::vector<std::pair<bool, int>> downs, ups, deferred;
  // The touch flag is part of the match because a finger id and a key index can be the same
  // number.
  auto is = [](const std::vector<std::pair<bool, int>>& v, bool touch, int code) {
    return std::find(v.begin(), v.end(), std::make_pair(touch, code)) != v.end();
  };
  // For down, up, down of one key in a batch, the first down is applied and the other two are
  // carried. The next frame applies the up and carries the last down, which the third frame
  // applies.
  for (const Event& e : events) {
    const bool touch = e.type == Ev::TouchDown || e.type == Ev::TouchMove || e.type == Ev::TouchUp;
    if (is(deferred, touch, e.code)) {
      carry_.push_back(e);
      continue;
    }
    const bool up = e.type == Ev::KeyUp || e.type == Ev::TouchUp;
    const bool down = e.type == Ev::KeyDown || e.type == Ev::TouchDown;
    if ((up && is(downs, touch, e.code)) || (down && is(ups, touch, e.code))) {
      deferred.emplace_back(touch, e.code);
      carry_.push_back(e);
      continue;
    }
    if (down) downs.emplace_back(touch, e.code);
    if (up) ups.emplace_back(touch, e.code);
    apply(e);
  }

  suspended_ = suspend_pending_;
  suspend_pending_ = false;
  wheel_ = wheel_pending_;
  wheel_pending_ = 0;
  refresh_keys();
}

void Input::apply(const Event& e) {
  // Scales screen units to the touch space: in a space twice as wide as the screen, x = 100
  // becomes 200.
  const double sx = space_w_ / screen::kWidth, sy = space_h_ / screen::kHeight;
  // A finger lifted in this frame no longer matches, so a late move or second up for its id
  // changes nothing.
  auto find = [&](int id) {
    return std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id && !f.went_up; });
  };
  switch (e.type) {
    case Ev::KeyDown:
      if (e.code >= 0 && e.code < kKeyCount) {
        keyboard_[e.code] = true;
        // The sign flips: a press 0.25 frames before the frame is kept as -0.25, so the smaller
        // value is the earlier one.
        key_at_[e.code] = -e.before;
      }
      break;
    case Ev::KeyUp:
      if (e.code >= 0 && e.code < kKeyCount) keyboard_[e.code] = false;
      break;
    case Ev::TouchDown: {
      auto it = find(e.code);
      if (it != fingers_.end()) {  // a repeated down acts as a move
        it->x = e.x * sx;
        it->y = e.y * sy;
        it->at = -e.before;
        break;
      }
      fingers_.push_back({e.code, e.x * sx, e.y * sy, true, false, -e.before});
      if (!first_id_) first_id_ = e.code;
      break;
    }
    case Ev::TouchMove: {
      auto it = find(e.code);
      if (it != fingers_.end()) {
        it->x = e.x * sx;
        it->y = e.y * sy;
        it->at = -e.before;
      }
      break;
    }
    case Ev::TouchUp: {
      auto it = find(e.code);
      // Only marked here, so the finger can still be read during this frame; the next
      // begin_frame() removes it.
      if (it != fingers_.end()) it->went_up = true;
      break;
    }
  }
}

void Input::refresh_keys() {
  before_ = now_;
  now_ = keyboard_;
  pressed_at_ = key_at_;
  // A key held by keys (its own, an alias) went down when the first of them
  // did; a finger on its touch key counts only when no key holds it.
  for (const KeyAlias& a : aliases_) {
    const int from = key_index(a.from), to = key_index(a.to);
    // Reads the keyboard and not the merged state, so aliases do not chain: with A to B and B to
    // C, pressing A holds A and B but not C.
    if (!keyboard_[from]) continue;
    if (!now_[to] || key_at_[from] < pressed_at_[to]) pressed_at_[to] = key_at_[from];
    now_[to] = true;
  }
  // Copied before fingers are added, so two fingers on one touch key can compete for the earliest
  // time while a key held by keys keeps its own.
  const std::array<bool, kKeyCount> by_keys = now_;
  for (const Finger& f : fingers_) {
    if (f.went_up) continue;
    for (const TouchKey& t : touch_keys_) {
      // The right and bottom edges are excluded, so a finger on the border of two adjoining touch
      // keys holds just one.
      if (!(f.x >= t.x && f.x < t.x + t.w && f.y >= t.y && f.y < t.y + t.h)) continue;
      const int k = key_index(t.key);
      if (!by_keys[k] && (!now_[k] || f.at < pressed_at_[k])) pressed_at_[k] = f.at;
      now_[k] = true;
    }
  }
  any_down_ = std::find(now_.begin(), now_.end(), true) != now_.end();
  down_set_ = pressed_set_ = released_set_ = device_pressed_set_ = KeySet{};
  // Presses and releases come from the merged state: passing a key from keyboard to finger without
  // a gap reports neither. The device set compares the raw keyboard instead.
  for (int k = 0; k < kKeyCount; ++k) {
    const Key key = static_cast<Key>(k);
    if (now_[k]) down_set_.add(key);
    if (now_[k] && !before_[k]) pressed_set_.add(key);
    if (!now_[k] && before_[k]) released_set_.add(key);
    if (keyboard_[k] && !keyboard_before_[k]) device_pressed_set_.add(key);
  }
  keyboard_before_ = keyboard_;
}

void Input::set_touch_space(double w, double h) {
  // A size that is not positive leaves the old space in force. Fingers already down keep their
  // positions until their next event.
  if (w > 0 && h > 0) {
    space_w_ = w;
    space_h_ = h;
  }
}

int Input::add_touch_key(double x, double y, double w, double h, Key key) {
  touch_keys_.push_back({x, y, w, h, key});
  return static_cast<int>(touch_keys_.size()) - 1;
}

void Input::clear_touch_keys() {
  touch_keys_.clear();
  space_w_ = screen::kWidth;
  space_h_ = screen::kHeight;
}

const Finger* Input::first_finger() const {
  if (!first_id_) return nullptr;
  for (const Finger& f : fingers_)
    if (f.id == *first_id_) return &f;
  return nullptr;
}

}  // namespace lajur
