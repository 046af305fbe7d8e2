#include "platform/web/web_events.hpp"

#include <emscripten/html5.h>

#include <algorithm>

#include "platform/web/page_calls.hpp"

namespace lajur::web {

namespace {

constexpr int kMouseFinger = 0;
// Browsers follow a touch with made-up mouse events; a mouse this soon after a touch is one.
constexpr double kMouseAfterTouchMs = 1000;

}  // namespace

// The html5 callbacks, with access to the events' state.
struct PageEventHandlers {
  static EM_BOOL touch(int type, const EmscriptenTouchEvent* e, void* data) {
    auto& self = *static_cast<PageEvents*>(data);
    self.last_touch_ms_ = emscripten_get_now();
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      const auto x = static_cast<double>(t.clientX), y = static_cast<double>(t.clientY);
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART) self.finger_down(t.identifier, x, y);
      else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) self.finger_move(t.identifier, x, y);
      else self.finger_up(t.identifier);
    }
    return EM_TRUE;  // no scrolling, no zoom, no made-up mouse events
  }

  static EM_BOOL mouse(int type, const EmscriptenMouseEvent* e, void* data) {
    auto& self = *static_cast<PageEvents*>(data);
    if (emscripten_get_now() - self.last_touch_ms_ < kMouseAfterTouchMs) return EM_TRUE;
    const TouchPoint p = self.touch_point(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0 && !self.mouse_down_) {
      self.mouse_down_ = true;
      self.input_.touch_down(kMouseFinger, p.x, p.y);
      self.note_finger(kMouseFinger);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && self.mouse_down_) {
      self.input_.touch_move(kMouseFinger, p.x, p.y);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0 && self.mouse_down_) {
      self.mouse_down_ = false;
      self.input_.touch_up(kMouseFinger);
    }
    return EM_FALSE;
  }

  static EM_BOOL keyboard(int type, const EmscriptenKeyboardEvent* e, void* data) {
    auto& self = *static_cast<PageEvents*>(data);
    // Shortcuts of the browser and the system stay theirs.
    if (e->altKey || e->metaKey) return EM_FALSE;
    const std::optional<Key> k = game_key(e->key, e->code);
    if (!k) return EM_FALSE;
    if (e->ctrlKey && *k != Key::Ctrl) return EM_FALSE;
    if (!e->repeat) self.key(*k, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;  // Space and the arrows do not scroll the page
  }

  static EM_BOOL visibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    auto& self = *static_cast<PageEvents*>(data);
    if (e->hidden && !self.hidden_) {
      self.hidden_ = true;
      lajur_audio_hold(1);
      self.let_go(true);
    } else if (!e->hidden && self.hidden_) {
      self.hidden_ = false;
      self.shown_again_ = true;
    }
    return EM_FALSE;
  }

  static EM_BOOL blur(int, const EmscriptenFocusEvent*, void* data) {
    static_cast<PageEvents*>(data)->let_go(false);
    return EM_FALSE;
  }
};

void PageEvents::attach(const char* canvas) {
  using H = PageEventHandlers;
  emscripten_set_touchstart_callback(canvas, this, EM_TRUE, H::touch);
  emscripten_set_touchmove_callback(canvas, this, EM_TRUE, H::touch);
  emscripten_set_touchend_callback(canvas, this, EM_TRUE, H::touch);
  emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, H::touch);
  emscripten_set_mousedown_callback(canvas, this, EM_TRUE, H::mouse);
  // Moves and the release count wherever the mouse went.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, H::mouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, H::mouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, H::keyboard);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, H::keyboard);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, H::visibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, H::blur);
}

void PageEvents::set_css_size(double w, double h) {
  if (w > 0 && h > 0) css_w_ = w, css_h_ = h;
}

TouchPoint PageEvents::touch_point(double x, double y) const { return to_touch_space(x, y, css_w_, css_h_); }

void PageEvents::finger_down(long browser_id, double x, double y) {
  if (fingers_.count(browser_id)) return;
  const int id = next_finger_++;
  fingers_[browser_id] = id;
  const TouchPoint p = touch_point(x, y);
  input_.touch_down(id, p.x, p.y);
  note_finger(id);
}

void PageEvents::finger_move(long browser_id, double x, double y) {
  const auto it = fingers_.find(browser_id);
  if (it == fingers_.end()) return;
  const TouchPoint p = touch_point(x, y);
  input_.touch_move(it->second, p.x, p.y);
}

void PageEvents::finger_up(long browser_id) {
  const auto it = fingers_.find(browser_id);
  if (it == fingers_.end()) return;  // let go of when the page was hidden
  input_.touch_up(it->second);
  fingers_.erase(it);
}

void PageEvents::note_finger(int id) {
  if (waiting_finger_ >= 0) return;
  waiting_finger_ = id;
  timing_.touch_arrived_before = next_frame_;
}

void PageEvents::key(Key k, bool down) {
  if (down) {
    if (!keys_down_.insert(k).second) return;
    input_.key_down(k);
    if (waiting_key_ < 0) {
      waiting_key_ = key_index(k);
      timing_.key_arrived_before = next_frame_;
    }
  } else {
    keys_down_.erase(k);
    input_.key_up(k);
  }
}

void PageEvents::back_key() {
  // A button press without a release event: down and up in one frame hold it for that frame.
  key(Key::Back, true);
  key(Key::Back, false);
}

void PageEvents::after_frame(long frame) {
  if (waiting_finger_ >= 0) {
    const auto& f = input_.fingers();
    if (std::any_of(f.begin(), f.end(), [&](const Finger& g) { return g.id == waiting_finger_; })) {
      timing_.touch_seen_in = frame;
      waiting_finger_ = -1;
    }
  }
  if (waiting_key_ >= 0 && input_.down(static_cast<Key>(waiting_key_))) {
    timing_.key_seen_in = frame;
    waiting_key_ = -1;
  }
}

bool PageEvents::take_shown_again() {
  const bool shown = shown_again_;
  shown_again_ = false;
  return shown;
}

// The game was put aside: nothing stays held, not even what went down since
// the last frame began; when the page was hidden, that is a suspension.
void PageEvents::let_go(bool suspend) {
  if (suspend) input_.suspend();
  input_.release_all();
  for (Key k : keys_down_) input_.key_up(k);
  for (const auto& [browser_id, id] : fingers_) input_.touch_up(id);
  if (mouse_down_) input_.touch_up(kMouseFinger);
  keys_down_.clear();
  fingers_.clear();
  mouse_down_ = false;
  waiting_finger_ = waiting_key_ = -1;
}

}  // namespace lajur::web
