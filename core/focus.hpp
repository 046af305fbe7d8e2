// The focus of a screen: keys, the mouse wheel and a controller move it over
// the screen's buttons, a ring shows where it stands, and Enter acts on it as
// a tap would. Up, Down, Left and Right move it by one, Page Up and Page
// Down by a screen, the wheel by a step a notch; a screen taller than its
// view scrolls to keep it in sight. The ring shows once a key or the wheel
// moved the focus, and hides at a touch, so a player who only taps never
// sees it. A screen gives the kind that holds its focus a lister of what
// can hold it.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/instance.hpp"
#include "platform/engine/kind.hpp"

namespace lajur {
class World;
}

namespace lajur::core {

// Where the focus stands; the ring's showing lasts across screens.
struct FocusState {
  int index = 0;
  bool shown = false;
  double wheel_carry = 0;  // a trackpad's parts of a step, until they make one
};

struct FocusItem {
  Box ring;                         // where the ring goes, in the holder's space
  std::function<void(World&)> act;  // what Enter does; empty: nothing, as a tap on it does nothing
};
using FocusItems = std::vector<FocusItem>;

struct FocusDesc {
  std::function<void(World&, FocusItems&)> list;  // in the order the focus moves
  // The ring and the items in the 640 x 480 overlay rather than the room.
  bool overlay = false;
  // Screen units at the top of the view that keep the focus out from under them (a still header).
  double clear_top = 0;
  // The item in focus when the holder comes.
  int first = 0;
};

// Gives the kind its focus: the moving keys and Enter, the wheel and the
// scroll every frame, and the ring drawn after the kind's own drawing.
void add_focus(KindDesc& holder, FocusDesc focus);

// A button's item: its box, and its touch handler as the action.
FocusItem tap_item(World& w, Instance& button);
// Every button of the room (a box and a touch handler), top to bottom and
// left to right.
void buttons_in_reading_order(World& w, FocusItems& items);

}  // namespace lajur::core
