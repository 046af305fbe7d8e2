/*
 * Builds the settings screen from tables and small handlers that share their state through
 * core::Globals. A switch is four kinds, an OFF and an ON box and a label for each, and instances
 * change from one kind to the other as the setting changes. The fret-distance steps keep one kind
 * each and choose their picture from a flag at every draw. Taps on both only start timer 0; the
 * timer's handler then updates the global value and calls the matching core write function.
 * Loading happens in `setting_read`, after which the boxes and steps pick up the values by
 * themselves.
 */
#include "menus/settings.hpp"

#include <array>
#include <string>

#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/saved_files.hpp"
#include "menus/menu_art.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::menus {

namespace {

constexpr int kTapDelay = 4;
constexpr double kBoxSize = 60;
// The buttons to screens of our own below the settings (controls; calibration to come).
constexpr double kEntryW = 260, kEntryH = 60;

// [SECTION] On/off switches

struct Switch {
  const char* off_box;
  const char* on_box;
  const char* off_label;
  const char* on_label;
  double label_x, label_y;
  // Which Globals member the switch sets. It is a double used as a flag: the OFF box takes exactly
  // 1 as on and any other value as off.
  double core::Globals::*setting;
  void (*store)(World&, bool);
};

constexpr std::array<Switch, 2> kSwitches = {{
    {"kotak", "kotak_betul", "off_kotak", "on_kotak", 216, 265, &core::Globals::suara, core::write_music_drop},
    {"vibrate_off", "vibrate_on", "off_vibrate", "on_vibrate", 130, 672, &core::Globals::getar, core::write_vibration},
}};

// Finds the instances by kind, so a box can turn its label without holding a reference to it.
void turn_all(World& w, const char* from, const char* to) {
  const KindId target = w.kind_id(to);
  w.each(w.kind_id(from), [&](Instance& inst) { w.change_kind(inst, target); });
}

// Shared by the switches and the steps: a kind that uses it must put its action in on_timer[0], or
// the tap has no effect.
void wait_for_tap(World& w, Instance& self) { w.set_timer(self, 0, kTapDelay); }

void add_switch(Registry& r, const Switch& s) {
  KindDesc off = picture_button(s.off_box, "box_off", kBoxSize, kBoxSize);
  // Only the OFF box follows the setting by itself; the ON box waits for a tap.
  off.on_step = [&s](World& w, Instance& self) {
    // Besides following a tap, this brings the screen into line with a loaded setting: an OFF box
    // that finds 1 turns the label and then itself to ON.
    if (core::globals(w).*s.setting != 1) return;
    turn_all(w, s.off_label, s.on_label);
    w.change_kind(self, s.on_box);
  };
  off.on_touch_released = wait_for_tap;
  off.on_timer[0] = [&s](World& w, Instance&) {
    // Changes no kind here: the box is still OFF, and its own step sees the 1 and does the
    // turning.
    core::globals(w).*s.setting = 1;
    s.store(w, true);
  };
  r.add(std::move(off));

  KindDesc on = picture_button(s.on_box, "box_on", kBoxSize, kBoxSize);
  on.on_touch_released = wait_for_tap;
  on.on_timer[0] = [&s](World& w, Instance& self) {
    s.store(w, false);
    w.change_kind(self, s.off_box);
    // Must be cleared in this same handler: the box is now an OFF box, and its step would turn it
    // back to ON if it still found 1.
    core::globals(w).*s.setting = 0;
    turn_all(w, s.on_label, s.off_label);
  };
  r.add(std::move(on));

  // Labels draw at the switch's fixed place, wherever the object stands.
  auto label = [&s](const char* name, const char* text) {
    return KindDesc{.name = name, .depth = core::kDepthRoomText, .on_draw = [&s, text](World& w, Instance&) {
                      draw_text(w, kRed, text, s.label_x, s.label_y, "font2");
                    }};
  };
  r.add(label(s.off_label, "OFF"));
  r.add(label(s.on_label, "ON"));
}

// [SECTION] Fret distance

constexpr std::array<const char*, 5> kSteps = {"cm1", "cm2", "cm3", "cm4", "cm5"};

// Tapping the chosen step clears the choice. The file holds 0 for none or the step's number from
// 1, while the flags count from 0. With nothing chosen, step 2 (`cm3`) writes 3 and sets flags[2];
// a second tap writes 0 and leaves all five flags at 0. `was_chosen` has to be read before the
// fill wipes it. `step` must be 0 to 4, as the index is not checked.
void choose_step(World& w, int step) {
  std::array<double, 5>& flags = core::globals(w).ccm;
  const bool was_chosen = flags[static_cast<size_t>(step)] == 1;
  core::write_fret_distance(w, was_chosen ? 0 : step + 1);
  flags.fill(0);
  if (!was_chosen) flags[static_cast<size_t>(step)] = 1;
}

void add_steps(Registry& r) {
  for (int n = 0; n < static_cast<int>(kSteps.size()); ++n) {
    KindDesc step = picture_button(kSteps[static_cast<size_t>(n)], "sprite21", kBoxSize, kBoxSize);
    step.param = n;
    // The picture follows the flag. Drawing comes after every handler of the
    // frame, so it shows what the per-frame test and the timer would set.
    step.on_draw = [n](World& w, Instance& self) {
      // Replaces the drawing that picture_button set up, which would show "sprite21" whatever the
      // flag says.
      const bool chosen = core::globals(w).ccm[static_cast<size_t>(n)] == 1;
      w.draw().colour(kWhite);
      w.draw().sprite(chosen ? "sprite22" : "sprite21", 0, self.x, self.y);
    };
    step.on_touch_released = wait_for_tap;
    step.on_timer[0] = [n](World& w, Instance&) { choose_step(w, n); };
    r.add(std::move(step));
  }
}

// [SECTION] Texts

constexpr double kWrap = 610;

constexpr const char* kMusicParagraph =
    "Pengaturan di bawah ini berfungsi sebagai on - off musik. \r\n\r\n\r\n"
    "ON = Jika Anda Gagal Mendapatkan Note,Maka Volume Musik Akan Mengecil.\r\n"
    "OFF = Jika Anda Gagal Mendapatkan Note,Musik Tidak Mengalami Perubahan Apapun.\r\n";
constexpr const char* kDistanceParagraph =
    "Pengaturan di bawah ini berfungsi untuk memberi jarak antar tab dengan layar.untuk mempermudah "
    "permainan.jika anda sudah merasa pas dengan jarak default,maka anda tidak perlu melakukan penambahan. ";

struct PlacedText {
  const char* text;
  double x, y;
};
constexpr std::array<PlacedText, 5> kStepLabels = {{
    {"1 CM", 66, 512},
    {"2 CM", 200, 512},
    {"3 CM", 328, 512},
    {"4 CM", 456, 512},
    {"5 CM", 576, 512},
}};

void draw_setting_texts(World& w, Instance&) {
  draw_text(w, kWhite, kMusicParagraph, 0, 60, "font4", kWrap);
  draw_text(w, kWhite, "SETTING", 157, 220, "font2");
  draw_text(w, kWhite, "TAMBAH JARAK", 72, 460, "font2");
  draw_text(w, kWhite, "AKTIFKAN VIBRATE", 72, 616, "font2");
  draw_text(w, kWhite, kDistanceParagraph, 0, 336, "font4", kWrap);
  for (const PlacedText& t : kStepLabels) draw_text(w, kWhite, t.text, t.x, t.y, "font4");
}

// The panels behind the three settings, sized around their texts, boxes
// and steps; the texts' places are the screen's own, so the panels span
// the whole width.
struct Panel {
  const char* picture;
  double y;
};
constexpr std::array<Panel, 3> kPanels = {{{"panel_musik", 52}, {"panel_jarak", 330}, {"panel_getar", 612}}};

void draw_panels(World& w, Instance&) {
  // White draws the pictures untinted; the colour has to be set here because the labels and texts
  // set their own on the same Draw.
  w.draw().colour(kWhite);
  for (const Panel& p : kPanels) w.draw().sprite(p.picture, 0, 0, p.y);
}

// Turns 3D drawing off on entry, so the screen does not depend on the mode an earlier room left.
void enter_settings(World& w) { w.draw().set_3d(false); }

}  // namespace

void register_settings(Registry& r) {
  r.add_creation_code("room_setting", enter_settings);
  // The loop variable must stay a reference: the handlers keep a reference to the Switch, which is
  // valid later only because it names the static table and not a copy.
  for (const Switch& s : kSwitches) add_switch(r, s);
  add_steps(r);
  r.add({.name = "text_setting", .depth = core::kDepthRoomText, .on_draw = draw_setting_texts});
  r.add(view_backdrop("draw_back", "background8"));
  // A lower depth draws later, so one less than the backdrop's puts the panels on top of it.
  r.add({.name = "panel_setting", .depth = core::kDepthRoomBack - 1, .on_draw = draw_panels});
  KindDesc controls = picture_button("tombol_kontrol", "btn_kontrol", kEntryW, kEntryH);
  // Unlike the switches and steps, this acts on release at once, with no timer.
  controls.on_touch_released = [](World& w, Instance&) {
    w.sound().play("button_sound", false, 0);
    w.goto_room("room_kontrol");
  };
  r.add(std::move(controls));
  r.add({.name = "setting_read", .visible = false, .on_create = [](World& w, Instance&) { core::read_settings(w); }});
  r.add(screen_focus("fokus_setting", {.list = core::buttons_in_reading_order}));
}

}  // namespace lajur::menus
