#include "menus/song_list.hpp"

#include <cmath>
#include <string>

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/number_text.hpp"
#include "core/saved_files.hpp"
#include "menus/menu_art.hpp"
#include "platform/device/device.hpp"
#include "platform/device/input.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::menus {

namespace {

constexpr double kTextX = 72;
constexpr double kHeaderX = 40;
constexpr double kButtonW = 90, kButtonH = 60;
// Stars are drawn a little smaller than their picture and centred on the
// score text's middle line, so they neither touch the label above nor the
// next row's plate.
constexpr double kStarScale = 0.7;
constexpr double kStarDrop = 13;
// A row's extent around its label and its row line, for the focus ring.
constexpr double kRowInset = 12, kRowAbove = 0, kRowBelow = 30;
// The still header at the top of the list, where the house banner sits.
constexpr double kHeaderHeight = 64;

constexpr const char* kTips =
    "-------------------TIPS-------------------\r\n"
    "Untuk Mengatur Efect,Silahkan Masuk Kemenu Setting Yang Berada Pada Menu Awal.";

// [SECTION] Entering and reading

void enter_song_list(World& w) {
  core::Globals& g = core::globals(w);
  core::clear_all_scores(w);
  g.combo = g.tinggal = g.dapat = 0;
  core::all_music_gain(w, 1);
}

void add_readers(Registry& r) {
  for (int s = 0; s < core::kPlayableCount; ++s) {
    const core::SongSlot& slot = core::slot(s);
    KindDesc reader{.name = std::string(slot.high_score_reader),
                    .visible = false,
                    .param = s,
                    .on_create = [s](World& w, Instance&) { core::read_high_score(w, s); }};
    if (slot.reader_takes_back)
      reader.on_key_pressed.push_back({Key::Back, [](World& w, Instance&) { w.goto_room("menu"); }});
    r.add(std::move(reader));
    if (slot.lockable())
      r.add({.name = std::string(slot.unlock_reader),
             .visible = false,
             .param = s,
             .on_create = [s](World& w, Instance&) { core::read_unlock(w, s); }});
  }
}

// [SECTION] Buttons and locks

// A song that shows the tips does so until it has a high score.
void start_with_tips(World& w, int slot) {
  const double high = core::globals(w).high_score[static_cast<size_t>(slot)];
  if (high > 0) w.sound().play("button_sound", false, 0);
  if (high == 0) {
    w.sound().play("pemberitahuan", false, 0);
    if (w.device().message_box(kTips, false)) w.sound().play("button_sound", false, 0);
  }
}

void add_buttons(Registry& r) {
  for (int s = 0; s < core::kPlayableCount; ++s) {
    const core::SongSlot& slot = core::slot(s);
    KindDesc button = picture_button(std::string(slot.list_button), "btn_list", kButtonW, kButtonH);
    button.param = s;
    button.on_touch_released = [s, room = std::string(slot.song_room)](World& w, Instance&) {
      if (core::slot(s).tips_until_played) start_with_tips(w, s);
      else w.sound().play("button_sound", false, 0);
      w.goto_room(room);
    };
    r.add(std::move(button));
    if (!slot.lockable()) continue;
    // No touch handler: tapping a lock does nothing.
    KindDesc lock = picture_button(std::string(slot.lock_object), "btn_lock", kButtonW, kButtonH);
    lock.param = s;
    lock.on_step = [s, button = std::string(slot.list_button)](World& w, Instance& self) {
      if (core::globals(w).unlock[static_cast<size_t>(s)] == 1) w.change_kind(self, button);
    };
    r.add(std::move(lock));
  }
}

// [SECTION] Stars

Handler draw_star(const char* picture) {
  return [picture](World& w, Instance& self) {
    Draw& d = w.draw();
    d.colour(kWhite);
    d.sprite(picture, 0, self.x, self.y + kStarDrop, kStarScale, kStarScale);
  };
}

void add_stars(Registry& r) {
  r.add(
      {.name = "object272", .depth = core::kDepthRoomItem, .sprite = "star_empty", .on_draw = draw_star("star_empty")});
  // Filled stars draw above the empty slots under them.
  r.add({.name = "object270",
         .depth = core::kDepthRoomItem - 1,
         .sprite = "star_full",
         .on_draw = draw_star("star_full")});
  r.add({.name = "object271", .visible = false, .on_create = [](World& w, Instance&) {
           for (int s = 0; s < core::kPlayableCount; ++s)
             for (double x : kStarX) w.create("object272", x, core::slot(s).row_y);
         }});
  // Runs after the readers, so the stars show the saved high scores.
  r.add({.name = "bintang_pusaka", .visible = false, .on_create = [](World& w, Instance&) {
           for (int s = 0; s < core::kPlayableCount; ++s) {
             const core::SongSlot& slot = core::slot(s);
             const double high = core::globals(w).high_score[static_cast<size_t>(s)];
             for (size_t k = 0; k < kStarX.size(); ++k)
               if (high > slot.star_thresholds[k]) w.create("object270", kStarX[k], slot.row_y);
           }
         }});
}

// [SECTION] Texts and background

void draw_list(World& w, Instance&) {
  for (const core::GenreHeader& h : core::genre_headers()) draw_text(w, kWhite, h.text, kHeaderX, h.y, "font5");
  for (int s = 0; s < core::kPlayableCount; ++s) {
    const core::SongSlot& slot = core::slot(s);
    // The labels are black: a light plate under each keeps them readable.
    w.draw().colour(kWhite);
    w.draw().sprite("list_row", 0, kTextX, slot.label_y);
    draw_text(w, kBlack, slot.list_label, kTextX, slot.label_y, "font2");
  }
}

void draw_scores(World& w, Instance&) {
  for (int s = 0; s < core::kPlayableCount; ++s) {
    const double high = core::globals(w).high_score[static_cast<size_t>(s)];
    // Shown whole even when a file was edited by hand.
    draw_text(w, kWhite, "Score Tertinggi : " + core::plain_number(std::round(high)), kTextX, core::slot(s).row_y,
              "font4");
  }
}

// The still header: the rows scroll under it, not under the house banner
// that sits on its left.
constexpr double kHeaderTitleX = 360, kHeaderTitleY = 16;

void draw_header(World& w, Instance& self) {
  self.x = w.view().x;
  self.y = w.view().y;
  w.draw().colour(kWhite);
  w.draw().sprite("list_header", 0, self.x, self.y);
  draw_text(w, kWhite, "DAFTAR LAGU", self.x + kHeaderTitleX, self.y + kHeaderTitleY, "font2");
}

// [SECTION] Drag scrolling

// The first finger's y is in touch-space units, which are the list's room
// units one to one (the view is as tall as the touch space).
void scroll_step(World& w, Instance& self) {
  const Finger* finger = w.input().first_finger();
  if (self.scroll == 0) {
    if (finger && finger->went_down) {
      self.scroll = 1;
      self.prevy = finger->y;
    }
    return;
  }
  if (!finger || finger->went_up) {
    self.prevy = 0;
    self.scroll = 0;
    return;
  }
  View& view = w.view();
  double top = view.y - (finger->y - self.prevy);
  if (top < 0) top = 0;
  const double room_h = w.room().height;
  if (top + view.h > room_h) top = room_h - view.h;
  view.y = top;
  self.prevy = finger->y;
}

// [SECTION] Focus

// A row holds the focus as one: its plate, its score line, its stars and
// its button. A locked row can hold it too, and Enter on it does what a tap
// does: nothing.
void list_rows(World& w, core::FocusItems& items) {
  for (int s = 0; s < core::kPlayableCount; ++s) {
    const core::SongSlot& slot = core::slot(s);
    Instance* button = w.first(w.kind_id(slot.list_button));
    Instance* lock = slot.lockable() ? w.first(w.kind_id(slot.lock_object)) : nullptr;
    Instance* place = button ? button : lock;
    if (!place) continue;
    const Box b = w.bounds(*place);
    const Box row{kTextX - kRowInset, slot.label_y - kRowAbove, b.x2, slot.row_y + kRowBelow};
    items.push_back({row, button ? core::tap_item(w, *button).act : nullptr});
  }
}

}  // namespace

void register_song_list(Registry& r) {
  r.add_creation_code("list_lagu", enter_song_list);
  add_readers(r);
  add_buttons(r);
  add_stars(r);
  r.add(view_backdrop("draw_back_list", "bisa"));
  r.add({.name = "list_draw", .depth = core::kDepthRoomText, .on_draw = draw_list});
  r.add({.name = "score_draw", .depth = core::kDepthRoomText, .on_draw = draw_scores});
  r.add({.name = "scrool_obj", .visible = false, .on_step = scroll_step});
  r.add({.name = "kepala_lagu", .depth = core::kDepthRoomHeader, .on_draw = draw_header});
  // The genre headings stand close above their first rows: the ring passes under them.
  KindDesc focus = screen_focus("fokus_lagu", {.list = list_rows, .clear_top = kHeaderHeight});
  focus.depth = core::kDepthRoomRowFocus;
  r.add(std::move(focus));
}

}  // namespace lajur::menus
