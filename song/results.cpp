/*
 * Builds each song's result room from its catalogue slot. Creating the builder arms four timers:
 * the first three each create one line kind and play its sound, the last creates the exit and
 * offers the timing offset. The numbers are read from the globals at each draw. Touching the exit
 * or releasing Back goes to the song list, and the score line's room-end handler stores the high
 * score on the way.
 */
#include "song/results.hpp"

#include <string>

#include "core/catalogue.hpp"
#include "core/focus.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/number_text.hpp"
#include "core/saved_files.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"
#include "song/timing_panel.hpp"

namespace lajur::song {

namespace {

constexpr Colour kBlack = Colour::hex(0x000000);
constexpr Colour kTitleColour = Colour::hex(0x00FFFF);

void draw_number(World& w, double value, double x, double y) {
  Draw& d = w.draw();
  d.colour(kBlack);
  d.text(core::plain_number(value), x, y, "font6");
}

void leave_for_song_list(World& w, Instance&) { w.goto_room("list_lagu"); }

// The room's picture has a box for each number its song shows: the score
// alone, or the hits and misses too. Its heading stands right of the house banner.
constexpr double kHeadingX = 430, kHeadingY = 8;

void draw_backdrop(World& w, Instance&) {
  const int slot = w.room().slot;
  // The slot is tested first, as a room of no song has a negative one and no catalogue entry to
  // ask.
  const bool counts = slot >= 0 && core::slot(slot).shows_hit_counts;
  Draw& d = w.draw();
  d.colour(Colour{});
  d.background(counts ? "result_back_hitung" : "result_back", 0, 0);
  d.sprite("judul_hasil", 0, kHeadingX, kHeadingY);
  // The panel is painted after the background and so lies over it.
  draw_timing_panel(w);
}

KindDesc builder(const core::SongSlot& s) {
  KindDesc d{.name = std::string(s.result_builder), .visible = false};
  d.on_create = [](World& w, Instance& self) {
    w.set_timer(self, 0, 10);
    w.set_timer(self, 1, 20);
    w.set_timer(self, 2, 30);
    w.set_timer(self, 3, 60);
  };
  const std::string lines[3] = {std::string(s.score_line), std::string(s.second_line), std::string(s.third_line)};
  // Timer 0 makes the score line with sound start1, timer 1 the second line with start2, timer 2
  // the third with start3. Each lambda keeps its own copies, since lines and t are gone when it
  // runs.
  for (int t = 0; t < 3; ++t)
    d.on_timer[static_cast<size_t>(t)] = [line = lines[t], sound = "start" + std::to_string(t + 1)](World& w,
                                                                                                    Instance&) {
      w.create(line, 0, 0);
      w.sound().play(sound, false, 0);
    };
  d.on_timer[3] = [](World& w, Instance&) {
    w.create("back_berakhir", 0, 0);
    offer_timing_offset(w);
  };
  return d;
}

void register_slot(Registry& r, int slot) {
  const core::SongSlot& s = core::slot(slot);
  r.add(builder(s));
  r.add({.name = std::string(s.result_title),
         .depth = core::kDepthRoomText,
         .on_draw = [title = s.title_text, x = s.title_x](World& w, Instance&) {
           Draw& d = w.draw();
           d.colour(kTitleColour);
           d.text(title, x, 50, "font7");
         }});
  r.add({.name = std::string(s.score_line),
         .depth = core::kDepthRoomText,
         .on_draw = [slot](World& w, Instance&) { draw_number(w, core::globals(w).score[slot], 277, 253); },
         .on_room_end =
             [slot](World& w, Instance&) {
               // Room end covers whichever way the room is left; slot is captured so that the
               // score goes to the song this line was registered for.
               core::store_high_score(w, slot);
               w.goto_room("list_lagu");
             }});
  KindDesc hits{.name = std::string(s.second_line), .depth = core::kDepthRoomText};
  KindDesc misses{.name = std::string(s.third_line), .depth = core::kDepthRoomText};
  // Both kinds are registered even for songs without counts, because the builder creates them by
  // name for every song; they just get no draw handler here.
  if (s.shows_hit_counts) {
    hits.on_draw = [](World& w, Instance&) { draw_number(w, core::globals(w).dapat, 468, 189); };
    misses.on_draw = [](World& w, Instance&) {
      const double n = core::globals(w).tinggal;
      // Counts above 10 start 5 units further left: 12 at 525, 9 at 530.
      draw_number(w, n, n > 10 ? 525 : 530, 316);
    };
  }
  r.add(std::move(hits));
  r.add(std::move(misses));
}

}  // namespace

void register_results(Registry& r) {
  for (int s = 0; s < core::kPlayableCount; ++s) register_slot(r, s);
  r.add({.name = "latar_berakhir", .depth = core::kDepthRoomBack, .on_draw = draw_backdrop});
  register_timing_panel(r);
  // The exit reacts to a touch over its picture: a button at (220, 380), 200 x 60.
  // It holds the room's focus too: Enter on it leaves as a touch does, and
  // on the timing panel's offer applies it.
  KindDesc exit{.name = "back_berakhir",
                .box = Box{220, 380, 420, 440},
                .depth = core::kDepthRoomItem,
                .sprite = "back_berakhir",
                .on_draw =
                    [](World& w, Instance& self) {
                      // The text handlers leave black or cyan behind; without the default colour
                      // the picture could be tinted.
                      w.draw().colour(Colour{});
                      w.draw().sprite("back_berakhir", 0, self.x, self.y);
                    },
                .on_touch_held = leave_for_song_list,
                .on_key_released = {{Key::Back, leave_for_song_list}}};
  core::add_focus(exit, {.list = core::buttons_in_reading_order});
  r.add(std::move(exit));
}

}  // namespace lajur::song
