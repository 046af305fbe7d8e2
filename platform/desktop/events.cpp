/*
 * Drains SDL's event queue on each poll() and turns it into calls on the game's input, with
 * presses, moves and releases carrying how long before the frame they came. handle() offers an
 * event to the controller reader first and sorts what is left by type. The pump remembers which
 * keys, fingers and mouse button are down, so that let_go() can release them and a mouse or finger
 * release without its press is dropped. Quitting and full screen go back to the caller as flags.
 */
#include "platform/desktop/events.hpp"

#include "platform/draw/screen.hpp"
#include "platform/gl/renderer.hpp"

namespace lajur::desktop {

namespace {

constexpr int kMouseTouchId = 0;

}  // namespace

std::optional<Key> game_key(SDL_Keycode code, SDL_Scancode scan) {
  // Letters go first: SDL's codes for them are lower case, and the printable test below would hand
  // 'a' through as 97 instead of the key for 'A'. That test leaves out space and delete (127),
  // which the switch maps.
  if (code >= SDLK_a && code <= SDLK_z) return key_of(static_cast<char>('A' + (code - SDLK_a)));
  // Digits and the other printable characters are their own codes in SDL too.
  if (code > ' ' && code < 127) return static_cast<Key>(code);
  if (code >= SDLK_F1 && code <= SDLK_F12 && code != SDLK_F11) return function_key(1 + (code - SDLK_F1));
  switch (code) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_LALT:
    case SDLK_RALT: return Key::Alt;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Ctrl;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Back;
    default: break;
  }
  // Asked last, for a back key whose key code matched nothing above.
  if (scan == SDL_SCANCODE_AC_BACK) return Key::Back;
  return std::nullopt;
}

// SDL stamps an event in milliseconds when it takes it from the system.
double EventPump::frames_before(Uint32 timestamp) const {
  if (!frames_before_ || timestamp == 0) return 0;
  // Unsigned subtraction stays right when the millisecond counter wraps: a stamp of 4294967290
  // read at 5 gives 11 ms, passed on as 0.011 s.
  const Uint32 ago_ms = SDL_GetTicks() - timestamp;
  return frames_before_(static_cast<double>(ago_ms) / 1000.0);
}

void EventPump::set_window_size(int w, int h) {
  // A size with a zero side is ignored, since touch_space() divides by the area fitted into the
  // window.
  if (w > 0 && h > 0) win_w_ = w, win_h_ = h;
}

void EventPump::touch_space(double wx, double wy, double* x, double* y) const {
  // For an area 320 wide starting at x = 100, a click at 260 becomes (260 - 100) * 640 / 320 =
  // 320. Nothing is clamped, so a press beside the area lands outside the touch space.
  const gl::Viewport area = gl::letterbox(win_w_, win_h_);
  *x = (wx - area.x) * screen::kWidth / area.w;
  *y = (wy - area.y) * screen::kHeight / area.h;
}

WindowRequests EventPump::poll() {
  WindowRequests r;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, &r);
  return r;
}

void EventPump::handle(const SDL_Event& e, WindowRequests* requests) {
  if (pads_.handle(e, frames_before(e.common.timestamp))) return;
  double x = 0, y = 0;
  switch (e.type) {
    case SDL_QUIT: requests->quit = true; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handle_key(e.key, e.type == SDL_KEYDOWN, requests); break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouse_down_) break;
      mouse_down_ = true;
      touch_space(e.button.x, e.button.y, &x, &y);
      input_.touch_down(kMouseTouchId, x, y, frames_before(e.button.timestamp));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_down_) break;
      touch_space(e.motion.x, e.motion.y, &x, &y);
      input_.touch_move(kMouseTouchId, x, y, frames_before(e.motion.timestamp));
      break;
    case SDL_MOUSEWHEEL: {
      // SDL's y grows away from the player; a flipped wheel says so.
      const double y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (y != 0) input_.wheel(-y);
      break;
    }
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouse_down_) break;
      mouse_down_ = false;
      input_.touch_up(kMouseTouchId, frames_before(e.button.timestamp));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: handle_finger(e.tfinger, e.type); break;
    case SDL_WINDOWEVENT: handle_window(e.window); break;
    case SDL_APP_WILLENTERBACKGROUND: let_go(); break;
    default: break;
  }
}

void EventPump::handle_key(const SDL_KeyboardEvent& k, bool down, WindowRequests* requests) {
  if (k.repeat) return;
  // F11 and Alt+Enter are the window's; the game never sees them.
  const bool alt_enter = k.keysym.sym == SDLK_RETURN && (k.keysym.mod & KMOD_ALT) && !keys_down_.count(Key::Enter);
  if (k.keysym.sym == SDLK_F11 || alt_enter) {
    if (down) requests->toggle_fullscreen = true;
    return;
  }
  const std::optional<Key> key = game_key(k.keysym.sym, k.keysym.scancode);
  if (!key) return;
  const double before = frames_before(k.timestamp);
  if (down) {
    input_.key_down(*key, before);
    keys_down_.insert(*key);
  } else {
    input_.key_up(*key, before);
    keys_down_.erase(*key);
  }
}

void EventPump::handle_finger(const SDL_TouchFingerEvent& f, Uint32 type) {
  if (f.touchId == SDL_MOUSE_TOUCHID) return;
  double x = 0, y = 0;
  // SDL gives finger positions as fractions of the window, from 0 to 1, unlike the mouse.
  touch_space(f.x * win_w_, f.y * win_h_, &x, &y);
  const double before = frames_before(f.timestamp);
  if (type == SDL_FINGERDOWN) {
    if (fingers_.count(f.fingerId)) return;
    // Each new touch gets a fresh number, even if SDL uses a finger id again.
    const int id = next_finger_++;
    fingers_[f.fingerId] = id;
    input_.touch_down(id, x, y, before);
    return;
  }
  const auto it = fingers_.find(f.fingerId);
  if (it == fingers_.end()) return;  // let go of when the game lost focus
  if (type == SDL_FINGERMOTION) {
    input_.touch_move(it->second, x, y, before);
  } else {
    input_.touch_up(it->second, before);
    fingers_.erase(it);
  }
}

void EventPump::handle_window(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: set_window_size(w.data1, w.data2); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED: let_go(); break;
    default: break;
  }
}

// The game was put aside: it pauses, and nothing stays held, not even what
// went down since the last frame began.
void EventPump::let_go() {
  input_.suspend();
  input_.release_all();
  pads_.let_go();
  for (Key k : keys_down_) input_.key_up(k);
  for (const auto& [sdl_id, id] : fingers_) input_.touch_up(id);
  if (mouse_down_) input_.touch_up(kMouseTouchId);
  // Once these are empty, a mouse or finger release that arrives later finds nothing held and is
  // not sent a second time.
  keys_down_.clear();
  mouse_down_ = false;
  fingers_.clear();
}

}  // namespace lajur::desktop
