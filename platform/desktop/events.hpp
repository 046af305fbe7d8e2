// SDL events into the game's input: keyboard keys, controllers, the mouse
// as the first finger and its wheel, real fingers, and focus loss as a
// system suspension. Positions go
// through the letterbox into the 640 x 960 touch space. SDL's mouse events
// made from touches and touches made from the mouse are ignored, so one
// press never counts twice.
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/desktop/pads.hpp"
#include "platform/device/input.hpp"
#include "platform/device/key.hpp"
#include "platform/draw/screen.hpp"

namespace lajur::desktop {

// What the window must do, beyond the game's input.
struct WindowRequests {
  bool quit = false;
  bool toggle_fullscreen = false;
};

// The game's key for an SDL key; nullopt for keys the game does not know.
std::optional<Key> game_key(SDL_Keycode code, SDL_Scancode scan);

class EventPump {
 public:
  explicit EventPump(Input& input) : input_(input) {}
  explicit EventPump(InputFeed::Sink sink) : input_(std::move(sink)) {}
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  // The window's size in points, which mouse and finger positions refer to.
  void set_window_size(int w, int h);
  // Turns how long ago an event came into how long before the frame that
  // applies it, so presses are timed from their events, not their frame.
  void set_event_clock(std::function<double(double seconds_ago)> frames_before) {
    frames_before_ = std::move(frames_before);
  }
  // Handles one event.
  void handle(const SDL_Event& e, WindowRequests* requests);
  // Handles every event SDL has queued.
  WindowRequests poll();
  // How many controllers are open now.
  int controllers() const { return pads_.open_count(); }

 private:
  void touch_space(double wx, double wy, double* x, double* y) const;
  void handle_key(const SDL_KeyboardEvent& k, bool down, WindowRequests* requests);
  void handle_finger(const SDL_TouchFingerEvent& f, Uint32 type);
  void handle_window(const SDL_WindowEvent& w);
  void let_go();
  double frames_before(Uint32 timestamp) const;

  InputFeed input_;
  PadReader pads_{input_};
  std::function<double(double)> frames_before_;
  int win_w_ = static_cast<int>(screen::kWidth), win_h_ = static_cast<int>(screen::kHeight);
  std::set<Key> keys_down_;
  bool mouse_down_ = false;
  std::map<SDL_FingerID, int> fingers_;
  int next_finger_ = 1;  // touch id 0 is the mouse
};

}  // namespace lajur::desktop
