// The desktop's input: SDL events pushed into SDL's queue, read by the
// event pump and applied by the game's Input, with the ten touch keys of a
// song room in place.
#include <gtest/gtest.h>

#if LAJUR_HAVE_DESKTOP

#include <SDL2/SDL.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/events.hpp"
#include "platform/device/input.hpp"

namespace lajur {
namespace {

using desktop::EventPump;
using desktop::WindowRequests;

// The song room's touch keys, in the room's order.
void add_song_room_keys(Input& in) {
  // The finger helper and the window size set in SetUp use these same dimensions, so in most tests
  // one window point is one unit of touch space.
  in.set_touch_space(640, 960);
  const struct {
    double x, y, w, h;
    char key;
  } keys[] = {{173, 540, 70, 500, 'S'}, {30, 540, 120, 500, 'A'},  {270, 540, 72, 500, 'D'},  {370, 540, 72, 500, 'F'},
              {465, 540, 72, 500, 'G'}, {100, 640, 110, 200, 'Y'}, {440, 640, 110, 200, 'T'}, {110, 360, 90, 200, 'Z'},
              {280, 360, 90, 200, 'X'}, {450, 360, 90, 200, 'C'}};
  // Some rectangles overlap, and the tests count on it: T spans x 440 to 550 and y 640 to 840,
  // across G's 465 to 537, so a touch at (500, 700) lies in both.
  for (const auto& k : keys) in.add_touch_key(k.x, k.y, k.w, k.h, key_of(k.key));
}

class DesktopInput : public ::testing::Test {
 protected:
  // The event subsystem is enough here: events are pushed into the queue by hand, so no window or
  // real device is needed.
  static void SetUpTestSuite() { SDL_InitSubSystem(SDL_INIT_EVENTS); }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  void SetUp() override {
    // SDL's queue is shared by the whole process, so what an earlier test left in it would
    // otherwise reach this test's pump.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    add_song_room_keys(input);
    pump.set_window_size(640, 960);
  }

  // Pumps what was pushed and runs the input's part of one frame.
  WindowRequests frame() {
    // The order matters: poll hands the queued events to input, and begin_frame then turns them
    // into the key and finger state the tests read. Swapped, a push would show up one frame late.
    const WindowRequests r = pump.poll();
    input.begin_frame();
    return r;
  }
  // Letters come out in the fixed order ASDFGYTZXC, whatever order they were pressed in, so an
  // expected string must follow it: "GT", not "TG".
  std::string keys_down() const {
    std::string down;
    for (char k : std::string("ASDFGYTZXC"))
      if (input.down(key_of(k))) down += k;
    return down;
  }

  // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on failure, so anything but 1 fails the test. SDL copies the event, so the local one
  // may go.
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // Takes touch space units and divides them, as SDL gives finger positions as fractions of the
  // window: x 500 becomes 0.78125. This matches one to one while the window has the shape of the
  // touch space; with another shape the caller must convert first.
  static void finger(Uint32 type, SDL_FingerID id, double x, double y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = static_cast<float>(x / 640);
    e.tfinger.y = static_cast<float>(y / 960);
    push(e);
  }
  // Unlike fingers, the mouse is given in window points, so x and y go in undivided. The which
  // field tells a real mouse from one SDL makes out of touches.
  static void mouse_button(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  static void mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  }
  static void key(Uint32 type, SDL_Keycode code, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    push(e);
  }
  // The flipped direction means that SDL reports y with its sign reversed, as with natural
  // scrolling.
  static void wheel(int y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    push(e);
  }
  // For SDL_WINDOWEVENT_SIZE_CHANGED, data1 and data2 are the new width and height; the other
  // events pushed here leave them 0.
  static void window_event(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    push(e);
  }

  // Declared before the pump, which is built on it, so that input is constructed first and
  // destroyed last.
  Input input;
  EventPump pump{input};
};

// SDL stamps an event when it takes it from the system; the press is timed
// from that stamp, however long it waited for its frame.
TEST_F(DesktopInput, APressIsTimedFromItsEventsStamp) {
  // Turns seconds into frames at 60 a second, so 40 ms is 0.04 * 60 = 2.4 frames. The times
  // expected below are negative because the presses lie in the past.
  pump.set_event_clock([](double seconds_ago) { return seconds_ago * 60; });
  // SDL_GetTicks is unsigned: in the first 40 ms after SDL starts, taking 40 from it would wrap
  // round to a huge stamp.
  if (SDL_GetTicks() < 100) SDL_Delay(100);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_d;
  e.key.timestamp = SDL_GetTicks() - 40;
  WindowRequests r;
  // Handed straight to the pump instead of being pushed, because SDL_PushEvent overwrites the
  // timestamp with the current time.
  pump.handle(e, &r);
  SDL_Event touch{};
  touch.type = SDL_FINGERDOWN;
  touch.tfinger.touchId = 1;
  touch.tfinger.fingerId = 7;
  touch.tfinger.x = 500.0f / 640;
  touch.tfinger.y = 700.0f / 960;
  touch.tfinger.timestamp = SDL_GetTicks() - 25;
  pump.handle(touch, &r);
  input.begin_frame();
  ASSERT_TRUE(input.pressed(key_of('D')));
  ASSERT_TRUE(input.pressed(key_of('G')));
  // 40 and 25 ms are 2.4 and 1.5 frames; SDL counts whole milliseconds.
  EXPECT_NEAR(input.pressed_at(key_of('D')), -2.4, 0.1);
  // A tenth of a frame is about 1.7 ms, which leaves room for a tick to pass between stamping an
  // event and handling it.
  EXPECT_NEAR(input.pressed_at(key_of('G')), -1.5, 0.1);
}

// A touch goes to each rectangle that contains it, not just to the topmost or the first. At (300,
// 550), D starts at y 540 and X ends at y 560, so both go down; ten units above D's top it would
// be X alone.
TEST_F(DesktopInput, AFingerPressesEveryTouchKeyUnderIt) {
  const struct {
    double x, y;
    const char* down;
  } cases[] = {
      {500, 700, "GT"},                    // the orange lane where the second network's key lies over it
      {500, 600, "G"},                     // above that key
      {120, 700, "AY"},                    // the green lane under the first network's key
      {60, 700, "A"},   {300, 550, "DX"},  // the restart key reaches into the top of the lane keys
      {300, 300, ""},                      // nothing there
      {200, 950, "S"},                     // the bottom edge of the screen
  };
  for (const auto& c : cases) {
    finger(SDL_FINGERDOWN, 1, c.x, c.y);
    frame();
    EXPECT_EQ(keys_down(), c.down) << "finger at (" << c.x << ", " << c.y << ")";
    // Lifted in a frame of its own, so the next row starts with nothing held and can use the same
    // finger id again.
    finger(SDL_FINGERUP, 1, c.x, c.y);
    frame();
    EXPECT_EQ(keys_down(), "");
  }
}

// Keys belong to the finger that holds them. At y 900 the touches are below the network keys,
// which end at 840, so each finger covers one lane key and the letters show which finger is still
// down.
TEST_F(DesktopInput, TwoFingersHoldTwoFretsAndLiftingOneReleasesOnlyItsKey) {
  finger(SDL_FINGERDOWN, 11, 300, 900);  // yellow
  finger(SDL_FINGERDOWN, 12, 400, 900);  // blue
  frame();
  EXPECT_EQ(keys_down(), "DF");
  EXPECT_EQ(input.fingers().size(), 2u);
  finger(SDL_FINGERUP, 11, 300, 900);
  frame();
  EXPECT_EQ(keys_down(), "F");
  EXPECT_TRUE(input.released(key_of('D')));
  // A finger sliding onto another lane takes that lane's key with it.
  finger(SDL_FINGERMOTION, 12, 200, 900);
  frame();
  EXPECT_EQ(keys_down(), "S");
}

// The mouse becomes a finger with id 0 from button down to button up, and motion in between drags
// it: going from x 500 to 300 lets go of G and takes D.
TEST_F(DesktopInput, TheMouseIsTheFirstFingerWhileItsLeftButtonIsDown) {
  mouse_motion(500, 900);
  frame();
  EXPECT_TRUE(input.fingers().empty()) << "moving without the button touches nothing";
  mouse_button(SDL_MOUSEBUTTONDOWN, 500, 900);
  frame();
  ASSERT_NE(input.first_finger(), nullptr);
  EXPECT_EQ(input.first_finger()->id, 0);
  EXPECT_DOUBLE_EQ(input.first_finger()->x, 500);
  EXPECT_EQ(keys_down(), "G");
  mouse_motion(300, 900);
  frame();
  EXPECT_EQ(keys_down(), "D");
  mouse_button(SDL_MOUSEBUTTONUP, 300, 900);
  frame();
  EXPECT_EQ(keys_down(), "");
}

// SDL can report one touch both as a finger and as a mouse, and one click the other way round.
// SDL_TOUCH_MOUSEID and SDL_MOUSE_TOUCHID mark these copies; taking them as well would put two
// fingers down for one.
TEST_F(DesktopInput, SdlsMouseMadeFromTouchesAndTouchesMadeFromTheMouseAreIgnored) {
  mouse_button(SDL_MOUSEBUTTONDOWN, 500, 900, SDL_TOUCH_MOUSEID);
  finger(SDL_FINGERDOWN, 3, 300, 900, SDL_MOUSE_TOUCHID);
  frame();
  EXPECT_TRUE(input.fingers().empty());
  EXPECT_EQ(keys_down(), "");
}

TEST_F(DesktopInput, PositionsGoThroughTheLetterbox) {
  // A window twice as wide as the game area: bars of 320 points left and right.
  pump.set_window_size(1280, 960);
  // At 1280 by 960 the height sets the scale to 1, leaving (1280 - 640) / 2 = 320 points on each
  // side. Window x 820 therefore becomes 500, inside G.
  mouse_button(SDL_MOUSEBUTTONDOWN, 320 + 500, 900);
  frame();
  ASSERT_NE(input.first_finger(), nullptr);
  EXPECT_DOUBLE_EQ(input.first_finger()->x, 500);
  EXPECT_EQ(keys_down(), "G");
  // Lifts the mouse before the resize, so that the single finger counted afterwards is the new
  // touch.
  mouse_button(SDL_MOUSEBUTTONUP, 320 + 500, 900);
  frame();
  frame();
  // The window is made half as big: one point is two units of the touch space.
  window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 480);
  // The resize is queued ahead of this touch and both are read in one poll, so the new size must
  // already apply. The factors undo the helper's division: 150 of 320 points is 0.46875 of the
  // width, which is 300 of 640 units.
  finger(SDL_FINGERDOWN, 5, 150 * 640.0 / 320, 450 * 960.0 / 480);  // normalised to the window
  frame();
  ASSERT_EQ(input.fingers().size(), 1u);
  EXPECT_NEAR(input.fingers()[0].x, 300, 1e-3);
  EXPECT_NEAR(input.fingers()[0].y, 900, 1e-3);
}

// Each way of leaving the game must release the held key and finger by itself, because their own
// up events may go elsewhere or come late.
TEST_F(DesktopInput, PuttingTheGameAsideSuspendsItAndLetsGoOfEverything) {
  const struct {
    const char* what;
    std::function<void()> push_it;
  } cases[] = {
      {"focus lost", [] { window_event(SDL_WINDOWEVENT_FOCUS_LOST); }},
      {"minimised", [] { window_event(SDL_WINDOWEVENT_MINIMIZED); }},
      {"sent to the background",
       [] {
         SDL_Event e{};
         e.type = SDL_APP_WILLENTERBACKGROUND;
         push(e);
       }},
  };
  for (const auto& c : cases) {
    key(SDL_KEYDOWN, SDLK_a);
    finger(SDL_FINGERDOWN, 21, 500, 900);
    frame();
    ASSERT_EQ(keys_down(), "AG") << c.what;
    // From the second row on this also checks that the last suspension has ended, though no event
    // for regained focus was pushed.
    EXPECT_FALSE(input.suspended());
    c.push_it();
    frame();
    EXPECT_TRUE(input.suspended()) << c.what;
    EXPECT_EQ(keys_down(), "") << c.what;
    // The key and finger let go of later belong to nothing any more.
    key(SDL_KEYUP, SDLK_a);
    finger(SDL_FINGERUP, 21, 500, 900);
    frame();
    EXPECT_EQ(keys_down(), "");
  }
}

// Here the press and the loss of focus arrive in one poll, so the keys stay down for that frame
// and go in the next. In the test above the press was a frame old, and the same event released it
// at once.
TEST_F(DesktopInput, WhatWentDownJustBeforeTheGameWasPutAsideIsLetGoToo) {
  key(SDL_KEYDOWN, SDLK_d);
  finger(SDL_FINGERDOWN, 31, 400, 900);
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  frame();
  EXPECT_EQ(keys_down(), "DF") << "a press and a release in one frame still hold for that frame";
  frame();
  EXPECT_EQ(keys_down(), "");
}

TEST_F(DesktopInput, KeyRepeatsAreNotNewPresses) {
  key(SDL_KEYDOWN, SDLK_s);
  frame();
  EXPECT_TRUE(input.pressed(key_of('S')));
  key(SDL_KEYUP, SDLK_s);
  // The repeat follows the release in the same poll. Taken as a press, it would leave S down with
  // no further release to come.
  key(SDL_KEYDOWN, SDLK_s, true);
  frame();
  frame();
  EXPECT_FALSE(input.down(key_of('S'))) << "a repeat after the release holds nothing";
}

// F11 and closing come back in the result of the poll that read them, and do not carry over: the
// second poll reports no toggle although F11 was not released.
TEST_F(DesktopInput, TheWindowsOwnKeysAndClosingGoToTheWindow) {
  key(SDL_KEYDOWN, SDLK_F11);
  WindowRequests r = frame();
  EXPECT_TRUE(r.toggle_fullscreen);
  EXPECT_FALSE(r.quit);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  r = frame();
  EXPECT_TRUE(r.quit);
  EXPECT_FALSE(r.toggle_fullscreen);
}

TEST_F(DesktopInput, AltEnterTogglesFullScreenAsF11DoesAndEnterAloneIsTheGames) {
  // Alt is read from the event's own modifier field; no Alt key is pushed at all.
  key(SDL_KEYDOWN, SDLK_RETURN, false, KMOD_LALT);
  WindowRequests r = frame();
  EXPECT_TRUE(r.toggle_fullscreen);
  EXPECT_FALSE(input.down(Key::Enter));
  key(SDL_KEYUP, SDLK_RETURN, false, KMOD_LALT);
  // Queued after the Alt+Enter release and read in the same poll, this press has no modifier, so
  // it reaches the game and not the window.
  key(SDL_KEYDOWN, SDLK_RETURN);
  r = frame();
  EXPECT_FALSE(r.toggle_fullscreen);
  EXPECT_TRUE(input.pressed(Key::Enter));
  key(SDL_KEYUP, SDLK_RETURN);
  frame();
  EXPECT_FALSE(input.down(Key::Enter));
}

TEST_F(DesktopInput, TheWheelGivesStepsTowardsThePlayer) {
  wheel(-2);  // SDL's y grows away from the player
  frame();
  EXPECT_EQ(input.wheel_steps(), 2);
  // Steps within a frame add up: the plain wheel gives -1 and the flipped one +1, making 0. The 2
  // of the frame before is not carried over, or this would read 2.
  wheel(1);
  wheel(1, true);
  frame();
  EXPECT_EQ(input.wheel_steps(), 0) << "a flipped wheel says its y the other way";
  frame();
  EXPECT_EQ(input.wheel_steps(), 0) << "steps belong to one frame";
}

// Several device keys may share one game key: both Ctrl keys, Return and keypad Enter, Escape and
// the Android back key. An empty optional means that the game gets no key at all.
TEST(DesktopKeys, KeyboardKeysBecomeTheGamesKeys) {
  const struct {
    SDL_Keycode code;
    SDL_Scancode scan;
    std::optional<Key> key;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, key_of('A')},
      {SDLK_z, SDL_SCANCODE_Z, key_of('Z')},
      {SDLK_0, SDL_SCANCODE_0, Key('0')},
      {SDLK_9, SDL_SCANCODE_9, Key('9')},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, Key::Space},
      {SDLK_UP, SDL_SCANCODE_UP, Key::Up},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, Key::Down},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, Key::Ctrl},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, Key::Ctrl},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, Key::Back},
      {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, Key::Back},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, Key::Left},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, Key::Enter},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, Key::Enter},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, Key::PageUp},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, Key::PageDown},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, Key::Backspace},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, key_of(',')},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, key_of(';')},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, key_of('/')},
      {SDLK_F1, SDL_SCANCODE_F1, function_key(1)},
      {SDLK_F12, SDL_SCANCODE_F12, function_key(12)},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, Key::Shift},
      // The window's: full screen, and keys the game has no code for.
      {SDLK_F11, SDL_SCANCODE_F11, std::nullopt},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, std::nullopt},
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::game_key(c.code, c.scan), c.key) << SDL_GetKeyName(c.code);
}

// Controllers through SDL's own virtual devices: plugged in and out while
// the game runs, a game controller by the standard layout, a plain
// joystick (a guitar's five frets as buttons 0 to 4, its strum as the hat)
// by its own numbers.
class DesktopPads : public ::testing::Test {
 protected:
  // The game controller subsystem brings SDL's joystick and event subsystems with it, so the plain
  // joystick tests need no further setup.
  static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
  void SetUp() override {
    // Device events count too: a controller added or removed in an earlier test must not be
    // announced to this test's new pump.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pump.set_window_size(640, 960);
  }
  void TearDown() override {
    for (auto& [index, j] : plugged) {
      SDL_JoystickClose(j);
      SDL_JoystickDetachVirtual(index);
    }
  }
  // Plugs in a virtual device; the game sees it at its next frame.
  SDL_Joystick* plug(SDL_JoystickType type, int buttons, int hats) {
    // The zeroed description leaves SDL's optional callbacks null. The version must be filled in,
    // as SDL checks it before attaching the device.
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = static_cast<Uint16>(type);
    // The right trigger is axis 5, so six axes are the fewest that include it.
    d.naxes = 6;
    d.nbuttons = static_cast<Uint16>(buttons);
    d.nhats = static_cast<Uint16>(hats);
    const int index = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(index, 0) << SDL_GetError();
    // SDL's calls that set a virtual button, axis or hat take an open joystick, so the device is
    // opened here as well as attached.
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_NE(j, nullptr) << SDL_GetError();
    plugged.emplace_back(index, j);
    return j;
  }
  void unplug(SDL_Joystick* j) {
    for (auto it = plugged.begin(); it != plugged.end(); ++it)
      if (it->second == j) {
        SDL_JoystickClose(j);
        SDL_JoystickDetachVirtual(it->first);
        // Forgetting the entry keeps TearDown from closing the same joystick twice. Erasing makes
        // the iterator invalid, so the loop must end here.
        plugged.erase(it);
        return;
      }
  }
  void frame() {
    // Values set on a virtual device become events when SDL updates its joysticks, which happens
    // as events are pumped. A test therefore sees them after its next frame, not straight after
    // setting them.
    pump.poll();
    input.begin_frame();
  }

  Input input;
  EventPump pump{input};
  std::vector<std::pair<int, SDL_Joystick*>> plugged;
};

TEST_F(DesktopPads, AGameControllerPluggedInWhileRunningGivesTheStandardButtons) {
  frame();
  EXPECT_EQ(pump.controllers(), 0);
  // With one button for each entry in SDL's standard layout, the D-pad comes as buttons, so this
  // device needs no hat.
  SDL_Joystick* pad = plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_BUTTON_MAX, 0);
  frame();
  ASSERT_EQ(pump.controllers(), 1);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
  // The D-pad gets a named key of its own, while B goes by its number, 1.
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
  frame();
  EXPECT_TRUE(input.pressed(pad_button(1)));
  EXPECT_TRUE(input.pressed(Key::PadDown));
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 0);
  // A trigger is an axis in SDL but a button to the game: 30000 of at most 32767 counts as holding
  // pad button 7.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  frame();
  EXPECT_FALSE(input.down(pad_button(1)));
  EXPECT_TRUE(input.down(pad_button(7))) << "the right trigger past half its travel";
  // Pulled out while held: what it held is let go.
  unplug(pad);
  // Nothing was set back to zero before unplugging, so the releases checked below, a D-pad
  // direction and a trigger, come from the removal itself.
  frame();
  frame();
  EXPECT_EQ(pump.controllers(), 0);
  EXPECT_FALSE(input.down(Key::PadDown));
  EXPECT_FALSE(input.down(pad_button(7)));
}

// With a type SDL does not know as a game controller, no standard layout applies: button n of the
// device is pad button n.
TEST_F(DesktopPads, APlainJoystickGivesItsOwnButtonNumbersAndItsHat) {
  SDL_Joystick* guitar = plug(SDL_JOYSTICK_TYPE_UNKNOWN, 10, 1);
  frame();
  ASSERT_EQ(pump.controllers(), 1);
  for (int fret = 0; fret < 5; ++fret) SDL_JoystickSetVirtualButton(guitar, fret, 1);
  SDL_JoystickSetVirtualHat(guitar, 0, SDL_HAT_UP);
  frame();
  for (int fret = 0; fret < 5; ++fret) EXPECT_TRUE(input.down(pad_button(fret))) << fret;
  EXPECT_TRUE(input.down(Key::PadUp));
  // A hat holds one position at a time, so there is no release to send for up; going back to the
  // centre has to let go of PadUp.
  SDL_JoystickSetVirtualHat(guitar, 0, SDL_HAT_CENTERED);
  SDL_JoystickSetVirtualButton(guitar, 2, 0);
  frame();
  EXPECT_FALSE(input.down(Key::PadUp));
  EXPECT_FALSE(input.down(pad_button(2)));
  EXPECT_TRUE(input.down(pad_button(3)));
}

// A button's state is shared by the controllers: it is down while at least one holds it. When a
// lets go, b still holds button 0, so the key stays down until b lets go too.
TEST_F(DesktopPads, TwoControllersHoldingOneButtonLetGoOnlyWhenBothHave) {
  SDL_Joystick* a = plug(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 0);
  SDL_Joystick* b = plug(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 0);
  frame();
  ASSERT_EQ(pump.controllers(), 2);
  SDL_JoystickSetVirtualButton(a, 0, 1);
  SDL_JoystickSetVirtualButton(b, 0, 1);
  frame();
  SDL_JoystickSetVirtualButton(a, 0, 0);
  frame();
  EXPECT_TRUE(input.down(pad_button(0)));
  SDL_JoystickSetVirtualButton(b, 0, 0);
  frame();
  EXPECT_FALSE(input.down(pad_button(0)));
}

}  // namespace
}  // namespace lajur

#endif  // LAJUR_HAVE_DESKTOP
