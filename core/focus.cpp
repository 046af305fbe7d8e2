#include "core/focus.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/globals.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/draw/screen.hpp"
#include "platform/engine/world.hpp"

namespace lajur::core {

namespace {

constexpr Colour kRingColour = Colour::hex(0xFFD23F);
// In screen units: the gap between an item and its ring, the ring, and the
// room kept between the ring and the view's edge when the screen scrolls.
constexpr double kRingGap = 3, kRingWidth = 4, kGlowWidth = 4, kGlowAlpha = 0.35;
constexpr double kScrollMargin = 16;

FocusState& state(World& w) { return globals(w).focus; }

// How many of the holder's units make one screen unit, across and down.
struct Scale {
  double x, y;
};
Scale scale_of(World& w, const FocusDesc& f) {
  if (f.overlay) return {screen::kOverlayWidth / screen::kWidth, screen::kOverlayHeight / screen::kHeight};
  return {w.view().w / screen::kWidth, w.view().h / screen::kHeight};
}

FocusItems items_of(World& w, const FocusDesc& f) {
  FocusItems items;
  f.list(w, items);
  return items;
}

int clamped(int index, const FocusItems& items) {
  return std::clamp(index, 0, std::max(0, static_cast<int>(items.size()) - 1));
}

// A screen taller than its view scrolls as little as keeps the ring in
// sight below the still header, within the room; to its very top for the
// first item and its very bottom for the last, so nothing is left unseen.
void keep_in_view(World& w, const FocusDesc& f, const FocusItems& items, int index) {
  if (f.overlay) return;
  View& v = w.view();
  const double room_h = w.room().height;
  if (room_h <= v.h) return;
  if (index == 0 || index + 1 == static_cast<int>(items.size())) {
    v.y = index == 0 ? 0 : room_h - v.h;
    return;
  }
  const Box& ring = items[static_cast<size_t>(index)].ring;
  const Scale s = scale_of(w, f);
  const double above = (f.clear_top + kScrollMargin + kRingGap + kRingWidth) * s.y;
  const double below = (kScrollMargin + kRingGap + kRingWidth) * s.y;
  double top = v.y;
  if (ring.y1 - above < top) top = ring.y1 - above;
  if (ring.y2 + below > top + v.h) top = ring.y2 + below - v.h;
  v.y = std::clamp(top, 0.0, room_h - v.h);
}

void move_to(World& w, const FocusDesc& f, const FocusItems& items, int index) {
  FocusState& s = state(w);
  s.shown = true;
  if (items.empty()) return;
  s.index = clamped(index, items);
  keep_in_view(w, f, items, s.index);
}

void step_by(World& w, const FocusDesc& f, int by) {
  const FocusItems items = items_of(w, f);
  move_to(w, f, items, clamped(state(w).index, items) + by);
}

// A screen's worth: the furthest item, in that direction, that starts
// within one view's height of the one in focus, and at least the next.
void page(World& w, const FocusDesc& f, int dir) {
  const FocusItems items = items_of(w, f);
  if (items.empty()) return move_to(w, f, items, 0);
  const int from = clamped(state(w).index, items);
  const Scale s = scale_of(w, f);
  const double reach = (screen::kHeight - f.clear_top - 2 * kScrollMargin) * s.y;
  int to = from + dir;
  for (int i = from + 2 * dir; i >= 0 && i < static_cast<int>(items.size()); i += dir) {
    if (std::fabs(items[static_cast<size_t>(i)].ring.y1 - items[static_cast<size_t>(from)].ring.y1) > reach) break;
    to = i;
  }
  move_to(w, f, items, to);
}

void act(World& w, const FocusDesc& f) {
  const FocusItems items = items_of(w, f);
  state(w).shown = true;
  if (items.empty()) return;
  const FocusItem& item = items[static_cast<size_t>(clamped(state(w).index, items))];
  if (item.act) item.act(w);
}

// A touch hides the ring; the wheel moves the focus a step a notch.
void focus_step(World& w, const FocusDesc& f) {
  const Input& in = w.input();
  FocusState& s = state(w);
  for (const Finger& finger : in.fingers())
    if (finger.went_down) s.shown = false;
  if (in.wheel_steps() == 0) return;
  s.wheel_carry += in.wheel_steps();
  const double whole = std::trunc(s.wheel_carry);
  if (whole == 0) return;
  s.wheel_carry -= whole;
  step_by(w, f, static_cast<int>(whole));
}

// A frame of `width` screen units around the box, `gap` away from it.
void frame(Draw& d, const Box& b, const Scale& s, double gap, double width) {
  const double x1 = b.x1 - gap * s.x, y1 = b.y1 - gap * s.y, x2 = b.x2 + gap * s.x, y2 = b.y2 + gap * s.y;
  const double tx = width * s.x, ty = width * s.y;
  d.rect(x1 - tx, y1 - ty, x2 + tx, y1);
  d.rect(x1 - tx, y2, x2 + tx, y2 + ty);
  d.rect(x1 - tx, y1, x1, y2);
  d.rect(x2, y1, x2 + tx, y2);
}

void draw_ring(World& w, const FocusDesc& f) {
  if (!state(w).shown) return;
  const FocusItems items = items_of(w, f);
  if (items.empty()) return;
  const Box& ring = items[static_cast<size_t>(clamped(state(w).index, items))].ring;
  Draw& d = w.draw();
  if (f.overlay) {
    d.ortho(0, 0, screen::kOverlayWidth, screen::kOverlayHeight);
    d.depth_test(false);
  }
  const Colour colour = d.colour();
  const double alpha = d.alpha();
  const Scale s = scale_of(w, f);
  d.colour(kRingColour);
  d.alpha(kGlowAlpha);
  frame(d, ring, s, kRingGap + kRingWidth, kGlowWidth);
  d.alpha(1);
  frame(d, ring, s, kRingGap, kRingWidth);
  d.colour(colour);
  d.alpha(alpha);
  if (f.overlay) d.depth_test(true);
}

Handler then(Handler first, std::function<void(World&, Instance&)> next) {
  return [first = std::move(first), next = std::move(next)](World& w, Instance& self) {
    if (first) first(w, self);
    next(w, self);
  };
}

}  // namespace

void add_focus(KindDesc& holder, FocusDesc focus) {
  auto f = std::make_shared<const FocusDesc>(std::move(focus));
  holder.on_create = then(holder.on_create, [f](World& w, Instance&) {
    FocusState& s = state(w);
    s.index = f->first;
    s.wheel_carry = 0;
  });
  holder.on_step = then(holder.on_step, [f](World& w, Instance&) { focus_step(w, *f); });
  holder.on_draw = then(holder.on_draw, [f](World& w, Instance&) { draw_ring(w, *f); });
  auto key = [&holder, f](Key k, std::function<void(World&)> run) {
    holder.on_key_pressed.push_back({k, [run = std::move(run)](World& w, Instance&) { run(w); }});
  };
  key(Key::Up, [f](World& w) { step_by(w, *f, -1); });
  key(Key::Left, [f](World& w) { step_by(w, *f, -1); });
  key(Key::Down, [f](World& w) { step_by(w, *f, 1); });
  key(Key::Right, [f](World& w) { step_by(w, *f, 1); });
  key(Key::PageUp, [f](World& w) { page(w, *f, -1); });
  key(Key::PageDown, [f](World& w) { page(w, *f, 1); });
  key(Key::Enter, [f](World& w) { act(w, *f); });
}

FocusItem tap_item(World& w, Instance& button) {
  return {w.bounds(button), [id = button.handle](World& world) {
            Instance* b = world.get(id);
            if (!b) return;
            const KindDesc& d = world.kind_of(*b).desc;
            if (d.on_touch_released) d.on_touch_released(world, *b);
            else if (d.on_touch_held) d.on_touch_held(world, *b);
          }};
}

void buttons_in_reading_order(World& w, FocusItems& items) {
  std::vector<Instance*> buttons;
  w.each_instance([&](const Instance& inst) {
    const Kind& k = w.kind_of(inst);
    if (!inst.asleep && k.desc.box && k.has_touch) buttons.push_back(w.get(inst.handle));
  });
  std::stable_sort(buttons.begin(), buttons.end(), [&](Instance* a, Instance* b) {
    const Box ba = w.bounds(*a), bb = w.bounds(*b);
    return ba.y1 < bb.y1 || (ba.y1 == bb.y1 && ba.x1 < bb.x1);
  });
  for (Instance* b : buttons) items.push_back(tap_item(w, *b));
}

}  // namespace lajur::core
