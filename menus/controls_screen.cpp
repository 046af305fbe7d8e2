/*
 * Lets the player rebind each action, mirror the lanes and restore the defaults. The state sits in
 * the globals: releasing a touch on a row puts its action in `capturing`, the screen's step then
 * watches the devices, and take() binds the key, refuses it or cancels. Changes that succeed go
 * through changed(), which saves and applies them on the spot, so leaving the screen has nothing
 * to confirm. While `capturing` is 0 or more, the back key does not leave and the focus gets no
 * buttons.
 */
#include "menus/controls_screen.hpp"

#include <string>

#include "core/controls.hpp"
#include "core/globals.hpp"
#include "menus/menu_art.hpp"
#include "platform/device/input.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::menus {

namespace {

using Tone = core::ControlsEditing::Tone;

constexpr double kRowW = 560, kRowH = 70;
constexpr double kButtonW = 260, kButtonH = 60, kBoxSize = 60;
// Within a row: the colour strip, the name, and the wells of the key and the button.
constexpr double kStripX = 14, kNameX = 36, kKeyX = 262, kButtonX = 404;

// Indexed by the number of the Tone, so the order here must match that of the enum.
constexpr Colour kMessageColours[] = {kWhite, Colour::hex(0xFF6B6B), Colour::hex(0x5BF58A)};

core::ControlsEditing& editing(World& w) { return core::globals(w).controls_editing; }

void say(World& w, std::string message, Tone tone) {
  editing(w).message = std::move(message);
  editing(w).tone = tone;
}

// Actions count from 0 and lanes are shown from 1: action 0 reads "Lajur 1".
std::string action_name(int action) {
  return action == core::kBackAction ? "Kembali" : "Lajur " + std::to_string(action + 1);
}

// The controls changed: kept in the file and put into the input at once.
void changed(World& w, std::string message) {
  // Both calls get only the world, so the new controls must already be in the globals when this
  // runs.
  core::save_controls(w);
  core::apply_controls(w);
  say(w, std::move(message), Tone::Done);
}

// [SECTION] Waiting for a key

void start_waiting(World& w, int action) {
  // Choosing another row during a wait simply moves the wait to that row.
  editing(w).capturing = action;
  editing(w).since = static_cast<long>(w.frame());
  say(w, "Tekan tombol baru untuk " + action_name(action) + ". Esc membatalkan.", Tone::Prompt);
}

void take(World& w, Key key) {
  core::ControlsEditing& e = editing(w);
  // Tested before bind(), so during a wait this key can only cancel, on the back action's row too.
  if (key == Key::Back) {
    e.capturing = -1;
    return say(w, "Dibatalkan.", Tone::Prompt);
  }
  // Copied because `capturing` is cleared before the message names the action.
  const int action = e.capturing;
  const std::string why = core::bind(core::globals(w).controls, action, key);
  // A refusal leaves `capturing` set, so the wait goes on and the next key is tried.
  if (!why.empty()) return say(w, why + " Tekan tombol lain, atau Esc.", Tone::Refused);
  e.capturing = -1;
  changed(w, action_name(action) + ": " + core::key_label(key));
}

// The first key a device pressed after the wait began; the press that began it is not one.
void screen_step(World& w, Instance&) {
  const core::ControlsEditing& e = editing(w);
  // A row chosen with Enter in frame 100 ignores that whole frame and listens from 101; otherwise
  // the Enter itself would be bound.
  if (e.capturing < 0 || w.frame() <= e.since) return;
  const KeySet& pressed = w.input().device_pressed_keys();
  // Key number 0 is passed over. Of several keys pressed in one frame the lowest-numbered is taken
  // and the others are ignored.
  for (int k = 1; k < kKeyCount; ++k)
    if (pressed.has(static_cast<Key>(k))) return take(w, static_cast<Key>(k));
}

// [SECTION] Rows

void draw_row(World& w, Instance& self, int action) {
  const core::Controls& c = core::globals(w).controls;
  const bool waiting = editing(w).capturing == action;
  Draw& d = w.draw();
  d.colour(kWhite);
  d.sprite("kontrol_baris", 0, self.x, self.y);
  // Keyboard keys are stored by action but controller buttons by lane. Mirroring therefore changes
  // the colour, lane name and button a row shows, while its keyboard key stays.
  std::string key = core::key_label(c.keys[static_cast<size_t>(action)]);
  std::string button;
  // The back action has no lane, so it must not reach lane_at() or the tables of lane colours and
  // names.
  if (action == core::kBackAction) {
    button = core::key_label(c.buttons[core::kBackAction]);
    draw_text(w, kWhite, "Kembali", self.x + kNameX, self.y + 20, "font2");
  } else {
    const int lane = core::lane_at(action, c.lefty);
    button = core::key_label(c.buttons[static_cast<size_t>(lane)]);
    d.colour(Colour::hex(core::kLaneColours[static_cast<size_t>(lane)]));
    d.rect(self.x + kStripX, self.y + 12, self.x + kStripX + 10, self.y + kRowH - 12);
    draw_text(w, kWhite, action_name(action), self.x + kNameX, self.y + 6, "font2");
    draw_text(w, Colour::hex(core::kLaneColours[static_cast<size_t>(lane)]),
              std::string(core::kLaneNames[static_cast<size_t>(lane)]), self.x + kNameX, self.y + 40, "font4");
  }
  // Both wells show the dots, as the new key may come from either device.
  if (waiting) key = button = ". . .";
  draw_text(w, kWhite, key, self.x + kKeyX, self.y + 20, "font2");
  draw_text(w, kWhite, button, self.x + kButtonX, self.y + 24, "font4");
}

void add_rows(Registry& r) {
  for (int action = 0; action < core::kActionCount; ++action) {
    const std::string name =
        action == core::kBackAction ? "kontrol_kembali" : "kontrol_lajur" + std::to_string(action + 1);
    KindDesc row = picture_button(name, "kontrol_baris", kRowW, kRowH);
    row.param = action;
    // The action is captured by value; the loop variable is gone by the time the handlers run.
    row.on_draw = [action](World& w, Instance& self) { draw_row(w, self, action); };
    row.on_touch_released = [action](World& w, Instance&) { start_waiting(w, action); };
    r.add(std::move(row));
  }
}

// [SECTION] Switches and buttons

void add_buttons(Registry& r) {
  KindDesc lefty = picture_button("tombol_kidal", "box_off", kBoxSize, kBoxSize);
  lefty.on_draw = [](World& w, Instance& self) {
    w.draw().colour(kWhite);
    w.draw().sprite(core::globals(w).controls.lefty ? "box_on" : "box_off", 0, self.x, self.y);
  };
  lefty.on_touch_released = [](World& w, Instance&) {
    core::Controls& c = core::globals(w).controls;
    c.lefty = !c.lefty;
    // c refers to the globals, so the flipped switch is already in place when changed() saves it.
    changed(w, c.lefty ? "Lajur dicerminkan: oranye di kiri." : "Lajur tidak dicerminkan: hijau di kiri.");
  };
  r.add(std::move(lefty));

  KindDesc defaults = picture_button("tombol_bawaan", "btn_bawaan", kButtonW, kButtonH);
  defaults.on_touch_released = [](World& w, Instance&) {
    // The wait has to end here, or the next key pressed would be bound over the restored defaults.
    editing(w).capturing = -1;
    core::globals(w).controls = core::Controls::defaults();
    changed(w, "Kontrol kembali ke bawaan: A S D F G.");
  };
  r.add(std::move(defaults));

  KindDesc back = picture_button("tombol_kembali_setting", "btn_kembali", kButtonW, kButtonH);
  back.on_touch_released = [](World& w, Instance&) {
    w.sound().play("button_sound", false, 0);
    // Nothing is saved on the way out, since each change was saved as it was made. A wait still
    // open is cleared when the screen is next created.
    w.goto_room("room_setting");
  };
  r.add(std::move(back));
}

// [SECTION] The screen

void draw_screen(World& w, Instance&) {
  draw_text(w, kWhite, "KONTROL", 380, 12, "font5");
  draw_text(w, kWhite,
            "Ketuk sebuah baris, atau pilih dengan Enter, lalu tekan tombol barunya di papan ketik atau di "
            "kontroler.",
            40, 80, "font4", 560);
  draw_text(w, kWhite, "Papan ketik", 290, 166, "font4");
  draw_text(w, kWhite, "Kontroler", 432, 166, "font4");
  const core::ControlsEditing& e = editing(w);
  // The message stays until another replaces it; there is no timeout.
  draw_text(w, kMessageColours[static_cast<int>(e.tone)], e.message, 40, 702, "font4", 560);
  draw_text(w, kWhite, "Kidal", 116, 758, "font2");
  draw_text(w, kWhite, "lajur dicerminkan, oranye di kiri", 116, 792, "font4");
}

void enter_screen(World& w, Instance&) {
  w.draw().set_3d(false);
  // Clears a wait and a message left from an earlier visit, so it must come before the opening
  // message is set.
  editing(w) = {};
  say(w, "Tombol bawaan: A S D F G, dan Esc untuk kembali.", Tone::Prompt);
}

// Back stops a wait (the screen's step sees it) or leaves for the settings.
void back_key(World& w, Instance&) {
  // This relies on running before the screen's step within a frame: after it, take() would already
  // have cleared `capturing`, and the press that cancels a wait would also leave the screen.
  if (editing(w).capturing < 0) w.goto_room("room_setting");
}

// While a row waits for its key, the focus stands still.
void focus_items(World& w, core::FocusItems& items) {
  // The list is left empty during a wait, so a key meant for the binding finds no button to act
  // on.
  if (editing(w).capturing < 0) core::buttons_in_reading_order(w, items);
}

}  // namespace

void register_controls_screen(Registry& r) {
  // This one instance carries the state's whole cycle: its creation resets the state, its step
  // ends the waits that the rows begin, and its drawing shows the message.
  r.add({.name = "kontrol_layar",
         .depth = core::kDepthRoomText,
         .on_create = enter_screen,
         .on_step = screen_step,
         .on_draw = draw_screen,
         .on_key_pressed = {{Key::Back, back_key}}});
  add_rows(r);
  add_buttons(r);
  r.add(view_backdrop("latar_kontrol", "background8"));
  r.add(screen_focus("fokus_kontrol", {.list = focus_items}));
}

}  // namespace lajur::menus
