/*
 * Registers the kinds that make up the main menu: picture buttons that change room, quit, show a
 * notice or open a share link, with a backdrop, a score read-out, the banner starter and the focus
 * holder. Registration only describes them; the handlers run later, when the engine passes them
 * the world and the instance. go_to and share build such handlers from a room name or a link
 * function. The scores and the banner id are kept in core::Globals, not in the menu's own objects.
 */
#include "menus/main_menu.hpp"

#include <cmath>
#include <string>

#include "build_config.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/number_text.hpp"
#include "core/share_links.hpp"
#include "menus/menu_art.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::menus {

namespace {

constexpr double kWideW = 360, kWideH = 90;
constexpr double kRoundSize = 100;
// One image step every two frames.
constexpr double kHalfSpeed = 0.5;
constexpr int kHoldFrames = 20;
constexpr int kBannerSize = 1;
// Song slots of the read-out (0-based): Buka Dikit Joss and Garuda Pancasila.
constexpr size_t kJossSlot = 8, kPancasilaSlot = 7;

constexpr const char* kNotice =
    "-Hak Cipta Tetap Dipegang Oleh Pemilik Lagu Masing-Masing.\r\n"
    "-Nantikan Terus Update Lagu-Lagu Terbaru Di Playstore.\r\n";
constexpr const char* kOffline = "Anda Tidak Terhubung Dengan Internet!";

// The handler keeps the pointer, not a copy of the name, so pass a string literal or other text
// that lives as long as the registered kind.
Handler go_to(const char* room) {
  return [room](World& w, Instance&) { w.goto_room(room); };
}

void quit(World& w, Instance&) { w.device().quit(); }

// The network is tested at the moment of the tap.
Handler share(std::string (*link)()) {
  // Holds the link function, not its result: the link is built only once a tap has found a
  // network. Offline, the player gets a sound and a box, and no page is opened.
  return [link](World& w, Instance&) {
    Device& device = w.device();
    if (device.network_connected()) {
      device.open_url(link());
      return;
    }
    w.sound().play("pemberitahuan", false, 0);
    device.message_box(kOffline, false);
  };
}

// [SECTION] Buttons

void add_buttons(Registry& r) {
  KindDesc list = picture_button("object84", "btn_lagu", kWideW, kWideH);
  list.on_touch_released = go_to("list_lagu");
  r.add(std::move(list));

  // Holding renews the timer every frame: the menu is left 20 frames after the hold ends.
  KindDesc animated = picture_button("object90", "btn_lagu_anim", kWideW, kWideH, 4);
  animated.image_speed = kHalfSpeed;
  // The four images take eight frames to go round at half speed. A hold freezes them on the one
  // showing, and nothing here starts them again.
  animated.on_touch_held = [](World& w, Instance& self) {
    self.image_speed = 0;
    w.set_timer(self, 0, kHoldFrames);
  };
  animated.on_timer[0] = go_to("list_lagu");
  r.add(std::move(animated));

  KindDesc settings = picture_button("object96", "btn_setting", kWideW, kWideH);
  settings.on_touch_released = go_to("room_setting");
  r.add(std::move(settings));

  KindDesc leave = picture_button("object88", "btn_keluar", kWideW, kWideH);
  leave.on_touch_released = [](World& w, Instance& self) {
    self.image_speed = 0;
    quit(w, self);
  };
  leave.on_key_pressed = {{Key::Back, quit}};
  r.add(std::move(leave));

  KindDesc still = picture_button("object89", "btn_diam", kWideW, kWideH);
  still.on_touch_held = [](World&, Instance& self) { self.image_speed = 0; };
  r.add(std::move(still));

  KindDesc notice = picture_button("obj_cd", "btn_cd", kRoundSize, kRoundSize, 4);
  notice.image_speed = kHalfSpeed;
  notice.on_touch_released = [](World& w, Instance&) { w.device().message_box(kNotice, false); };
  r.add(std::move(notice));

  KindDesc first = picture_button("obj_facebook", "btn_facebook", kRoundSize, kRoundSize);
  first.on_touch_released = share(core::first_share_link);
  r.add(std::move(first));
  KindDesc second = picture_button("obj_twitter", "btn_twitter", kRoundSize, kRoundSize);
  second.on_touch_released = share(core::second_share_link);
  r.add(std::move(second));
}

// [SECTION] Read-out and banner

void draw_high_scores(World& w, Instance&) {
  // Scores are doubles, so they are rounded before printing: 1234.5 becomes 1235. The slots index
  // the array unchecked and must stay within it.
  const core::Globals& g = core::globals(w);
  draw_text(w, kWhite, core::plain_number(std::round(g.high_score[kJossSlot])), 128, 144, "debug");
  draw_text(w, kWhite, core::plain_number(std::round(g.high_score[kPancasilaSlot])), 544, 208, "debug");
}

// The banner is started once a run: the menu is entered again and again,
// and the game never adds, moves or removes a banner after the first.
void start_banner(World& w, Instance&) {
  core::Globals& g = core::globals(w);
  if (g.banner_id) return;
  // The id doubles as the mark that the banner has been started. It must be set before the calls
  // below, which read it, and it makes later creations of this object return at the test above.
  g.banner_id = config::kBannerUnitId;
  Device& device = w.device();
  device.banner_init(*g.banner_id);
  device.banner_add(*g.banner_id, kBannerSize);
  device.banner_move(0, 0);
}

}  // namespace

void register_main_menu(Registry& r) {
  add_buttons(r);
  r.add(view_backdrop("object267", "board"));
  r.add({.name = "draw_score",
         .depth = core::kDepthRoomText,
         .on_draw = draw_high_scores,
         .on_key_pressed = {{Key::Back, go_to("menu")}}});
  r.add({.name = "ads_aktif", .visible = false, .on_create = start_banner});
  r.add(screen_focus("fokus_menu", {.list = core::buttons_in_reading_order}));
}

}  // namespace lajur::menus
