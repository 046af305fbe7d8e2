/*
 * Opens controllers and joysticks as they come and go, and merges their buttons, triggers, left
 * stick and hat into key presses for the game's input. handle() says whether an event was a
 * controller's and passes changes on to set(), the one place that sends key_down and key_up. set()
 * works from a shared record of which device holds which key; remove() and let_go() use it to
 * release what is left.
 */
#include "platform/desktop/pads.hpp"

#include <vector>

namespace lajur::desktop {

namespace {

// A stick or trigger counts as pressed past half its way.
constexpr Sint16 kPressedAxis = 16384;

}  // namespace

// Numbers 6 and 7 are missing here because axis() makes them from the triggers.
std::optional<Key> pad_key(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return pad_button(0);
    case SDL_CONTROLLER_BUTTON_B: return pad_button(1);
    case SDL_CONTROLLER_BUTTON_X: return pad_button(2);
    case SDL_CONTROLLER_BUTTON_Y: return pad_button(3);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return pad_button(4);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return pad_button(5);
    case SDL_CONTROLLER_BUTTON_BACK: return pad_button(8);
    case SDL_CONTROLLER_BUTTON_START: return pad_button(9);
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return pad_button(10);
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return pad_button(11);
    case SDL_CONTROLLER_BUTTON_GUIDE: return pad_button(16);
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::PadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::PadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::PadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::PadRight;
    default: return std::nullopt;
  }
}

PadReader::~PadReader() {
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
  for (auto& [id, j] : joysticks_) SDL_JoystickClose(j);
}

void PadReader::add(int device_index) {
  // An added event names a device by its index, later events by its instance id, so the maps are
  // keyed by the id.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  // A game controller is announced twice; the second time its id is already stored. If opening
  // failed, nothing was stored and the second event tries again.
  if (id < 0 || controllers_.count(id) || joysticks_.count(id)) return;
  if (SDL_IsGameController(device_index)) {
    if (SDL_GameController* c = SDL_GameControllerOpen(device_index)) controllers_[id] = c;
  } else if (SDL_Joystick* j = SDL_JoystickOpen(device_index)) {
    joysticks_[id] = j;
  }
}

void PadReader::remove(SDL_JoystickID id) {
  // Copied out first, because set() erases from held_ and that would break the loop over it.
  // Releasing here keeps an unplugged device from leaving a key down.
  std::vector<Key> held;
  for (const auto& [device, key] : held_)
    if (device == id) held.push_back(key);
  for (Key k : held) set(id, k, false);
  if (auto c = controllers_.find(id); c != controllers_.end()) {
    SDL_GameControllerClose(c->second);
    controllers_.erase(c);
  }
  if (auto j = joysticks_.find(id); j != joysticks_.end()) {
    SDL_JoystickClose(j->second);
    joysticks_.erase(j);
  }
}

void PadReader::set(SDL_JoystickID id, Key key, bool down) {
  // The game sees one key however many devices hold it. Device 1 presses up and key_down goes out;
  // device 2 presses up, then device 1 lets go, and nothing is sent; device 2 lets go and key_up
  // goes out.
  auto held_elsewhere = [&] {
    for (const auto& [device, k] : held_)
      if (k == key && device != id) return true;
    return false;
  };
  if (down) {
    // Axis events can report the same state many times over; a pair already in the set changes
    // nothing and is dropped.
    if (!held_.insert({id, key}).second) return;
    if (!held_elsewhere()) input_.key_down(key, before_);
  } else {
    if (!held_.erase({id, key})) return;
    if (!held_elsewhere()) input_.key_up(key, before_);
  }
}

// The triggers are buttons 6 and 7 past half their travel; the left stick
// stands for the directions.
void PadReader::axis(SDL_JoystickID id, Uint8 axis, Sint16 value) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return set(id, pad_button(6), value > kPressedAxis);
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return set(id, pad_button(7), value > kPressedAxis);
    // Both directions are set on every event, so a stick thrown from -20000 to 20000 releases up
    // before it presses down. At exactly 16384 neither is held.
    case SDL_CONTROLLER_AXIS_LEFTY:
      set(id, Key::PadUp, value < -kPressedAxis);
      return set(id, Key::PadDown, value > kPressedAxis);
    case SDL_CONTROLLER_AXIS_LEFTX:
      set(id, Key::PadLeft, value < -kPressedAxis);
      return set(id, Key::PadRight, value > kPressedAxis);
    default: return;
  }
}

// The value is a set of bits: a diagonal holds two keys, and 0, the centre, releases all four.
void PadReader::hat(SDL_JoystickID id, Uint8 value) {
  set(id, Key::PadUp, value & SDL_HAT_UP);
  set(id, Key::PadDown, value & SDL_HAT_DOWN);
  set(id, Key::PadLeft, value & SDL_HAT_LEFT);
  set(id, Key::PadRight, value & SDL_HAT_RIGHT);
}

bool PadReader::handle(const SDL_Event& e, double frames_before) {
  before_ = frames_before;
  switch (e.type) {
    // A game controller comes as a joystick and as a controller; it is opened once.
    case SDL_CONTROLLERDEVICEADDED: add(e.cdevice.which); return true;
    case SDL_JOYDEVICEADDED: add(e.jdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: remove(e.cdevice.which); return true;
    case SDL_JOYDEVICEREMOVED: remove(e.jdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (!controllers_.count(e.cbutton.which)) return true;
      if (const auto k = pad_key(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
        set(e.cbutton.which, *k, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (controllers_.count(e.caxis.which)) axis(e.caxis.which, e.caxis.axis, e.caxis.value);
      return true;
    // A game controller's joystick speaks too; only the plain joysticks are heard.
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (joysticks_.count(e.jbutton.which) && e.jbutton.button < kPadButtons)
        set(e.jbutton.which, pad_button(e.jbutton.button), e.type == SDL_JOYBUTTONDOWN);
      return true;
    case SDL_JOYHATMOTION:
      if (joysticks_.count(e.jhat.which) && e.jhat.hat == 0) hat(e.jhat.which, e.jhat.value);
      return true;
    case SDL_JOYAXISMOTION: return true;
    default: return false;
  }
}

void PadReader::let_go() {
  // A copy, since set() shrinks held_ during the loop.
  const auto held = held_;
  for (const auto& [id, key] : held) set(id, key, false);
}

}  // namespace lajur::desktop
