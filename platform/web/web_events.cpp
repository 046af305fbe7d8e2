#include "platform/web/web_events.hpp"

#include <emscripten/html5.h>

#include <string_view>

#include "platform/web/page_calls.hpp"

namespace lajur::web {

namespace {

constexpr int kMouseFinger = 0;
constexpr double kMouseAfterTouchMs = 1000;

}  // namespace

// The html5 callbacks, with access to the events' state.
struct PageEventHandlers {
  static EM_BOOL keyboard(int type, const EmscriptenKeyboardEvent* e, void* data) {
    auto& self = *static_cast<PageEvents*>(data);
    // Alt+Enter toggles full screen, as on the desktop.
    if (e->altKey && !e->ctrlKey && !e->metaKey && std::string_view(e->key) == "Enter") {
      if (type == EMSCRIPTEN_EVENT_KEYDOWN && !e->repeat) lajur_page_fullscreen();
      return EM_TRUE;
    }
    // Shortcuts of the browser and the system stay theirs.
    if (e->altKey || e->metaKey) return EM_FALSE;
    const std::optional<Key> k = game_key(e->key, e->code);
    if (!k) return EM_FALSE;
    if (e->ctrlKey && *k != Key::Ctrl) return EM_FALSE;
    if (!e->repeat) self.key(*k, type == EMSCRIPTEN_EVENT_KEYDOWN, self.frames_before(e->timestamp));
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

  // Lines and pages as the wheel's notches; Chromium gives 100 pixels a notch.
  static EM_BOOL wheel(int, const EmscriptenWheelEvent* e, void* data) {
    constexpr double kPixelsANotch = 100, kLinesANotch = 3;
    double steps = e->deltaY;
    if (e->deltaMode == DOM_DELTA_PIXEL) steps /= kPixelsANotch;
    else if (e->deltaMode == DOM_DELTA_LINE) steps /= kLinesANotch;
    if (steps != 0) static_cast<PageEvents*>(data)->input_.wheel(steps);
    return EM_TRUE;  // the page itself does not scroll
  }

  static EM_BOOL blur(int, const EmscriptenFocusEvent*, void* data) {
    static_cast<PageEvents*>(data)->let_go(false);
    return EM_FALSE;
  }
};

void PageEvents::attach() {
  using H = PageEventHandlers;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, H::keyboard);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, H::keyboard);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, H::visibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, H::blur);
  emscripten_set_wheel_callback("#canvas", this, EM_TRUE, H::wheel);
}

double PageEvents::frames_before(double at_ms) const {
  return frames_before_ && at_ms > 0 ? frames_before_(at_ms / 1000) : 0;
}

void PageEvents::touch(Phase phase, long browser_id, double x, double y, double at_ms) {
  last_touch_ms_ = emscripten_get_now();
  const double before = frames_before(at_ms);
  switch (phase) {
    case Phase::Down: finger_down(browser_id, x, y, before); break;
    case Phase::Move: finger_move(browser_id, x, y, before); break;
    case Phase::Up: finger_up(browser_id, before); break;
  }
}

void PageEvents::mouse(Phase phase, double x, double y, double at_ms) {
  // Browsers follow a touch with made-up mouse events; a mouse this soon after a touch is one.
  const bool made_up = emscripten_get_now() - last_touch_ms_ < kMouseAfterTouchMs;
  if (made_up && phase != Phase::Up) return;
  const TouchPoint p = touch_point(x, y);
  const double before = frames_before(at_ms);
  if (phase == Phase::Down && !mouse_down_) {
    mouse_down_ = true;
    input_.touch_down(kMouseFinger, p.x, p.y, before);
  } else if (phase == Phase::Move && mouse_down_) {
    input_.touch_move(kMouseFinger, p.x, p.y, before);
  } else if (phase == Phase::Up && mouse_down_) {
    mouse_down_ = false;
    input_.touch_up(kMouseFinger, before);
  }
}

void PageEvents::set_css_size(double w, double h) {
  if (w > 0 && h > 0) css_w_ = w, css_h_ = h;
}

TouchPoint PageEvents::touch_point(double x, double y) const { return to_touch_space(x, y, css_w_, css_h_); }

void PageEvents::finger_down(long browser_id, double x, double y, double before) {
  if (fingers_.count(browser_id)) return;
  const int id = next_finger_++;
  fingers_[browser_id] = id;
  const TouchPoint p = touch_point(x, y);
  input_.touch_down(id, p.x, p.y, before);
}

void PageEvents::finger_move(long browser_id, double x, double y, double before) {
  const auto it = fingers_.find(browser_id);
  if (it == fingers_.end()) return;
  const TouchPoint p = touch_point(x, y);
  input_.touch_move(it->second, p.x, p.y, before);
}

void PageEvents::finger_up(long browser_id, double before) {
  const auto it = fingers_.find(browser_id);
  if (it == fingers_.end()) return;  // let go of when the page was hidden
  input_.touch_up(it->second, before);
  fingers_.erase(it);
}

void PageEvents::key(Key k, bool down, double before) {
  if (down) {
    if (!keys_down_.insert(k).second) return;
    input_.key_down(k, before);
  } else {
    keys_down_.erase(k);
    input_.key_up(k, before);
  }
}

void PageEvents::back_key() {
  // A button press without a release event: down and up in one frame hold it for that frame.
  key(Key::Back, true);
  key(Key::Back, false);
}

void PageEvents::put_aside() {
  lajur_audio_hold(1);
  let_go(true);
}

void PageEvents::back() { shown_again_ = true; }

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
}

}  // namespace lajur::web
