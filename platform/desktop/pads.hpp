// Controllers on the desktop: SDL's game controllers (any pad SDL knows a
// layout for, by the standard gamepad layout) and plain joysticks it knows
// none for, such as guitar-shaped controllers whose frets are buttons 0 to
// 4, by their own button numbers and their hat as the four directions. Both
// come and go while the game runs. A code is down while any controller
// holds it, so two pads never let go of each other's buttons.
#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/device/input.hpp"
#include "platform/device/key.hpp"

namespace lajur::desktop {

class PadReader {
 public:
  explicit PadReader(InputFeed& input) : input_(input) {}
  PadReader(const PadReader&) = delete;
  PadReader& operator=(const PadReader&) = delete;
  ~PadReader();

  // Takes a controller's event, which happened `frames_before` the frame
  // that applies it (from its timestamp); false for any other event.
  bool handle(const SDL_Event& e, double frames_before = 0);
  // The game was put aside: every code let go (the controllers stay open).
  void let_go();
  int open_count() const { return static_cast<int>(controllers_.size() + joysticks_.size()); }

 private:
  void add(int device_index);
  void remove(SDL_JoystickID id);
  void set(SDL_JoystickID id, Key key, bool down);
  void axis(SDL_JoystickID id, Uint8 axis, Sint16 value);
  void hat(SDL_JoystickID id, Uint8 value);

  InputFeed& input_;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  std::map<SDL_JoystickID, SDL_Joystick*> joysticks_;
  std::set<std::pair<SDL_JoystickID, Key>> held_;
  double before_ = 0;  // the event being handled: how long before its frame it happened
};

// The game's code for a game controller's button; nullopt for none.
std::optional<Key> pad_key(SDL_GameControllerButton button);

}  // namespace lajur::desktop
