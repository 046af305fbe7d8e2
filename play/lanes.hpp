// The lane table: everything that differs between the five lanes. Every
// per-lane kind and handler is made from one row of it.
#pragma once

#include <array>
#include <string_view>

#include "core/controls.hpp"
#include "platform/device/key.hpp"
#include "play/constants.hpp"

namespace lajur::play {

struct LaneNames {
  std::string_view colour;  // hijau, merah, kuning, biru, orange
  Key key;                  // the lane's own code, which the player's keys, the touch keys and the bot press
  Key removal_key;
  bool removal_while_down;  // Q and W act every frame while down; E R T once per press
  std::string_view tap_note, long_note, trail;
  std::string_view idle_fret, held_fret, flash_fret;
  std::string_view colour_flash, sparks, score_panel, combo_panel;
  double flame_offset_y;
  int note_texture, trail_texture;
  // Hit effects.
  std::string_view flash_picture, spark_picture, score_panel_picture, combo_panel_picture;
  double spark_x;
};

// clang-format off
inline constexpr std::array<LaneNames, kLaneCount> kLanes = {{
  {"hijau", core::lane_key(0), key_of('Q'), true, "obj_green", "hijau_panjang", "garis_hijau",
   "obj_tab_green", "obj_tab_green2", "obj_tab_green3",
   "hijau_warna", "serbuk_hijau", "back_scorehijau", "back_combohijau", 2, 8, 9,
   "sprite51", "sprite33", "sprite41", "sprite46", 70},
  {"merah", core::lane_key(1), key_of('W'), true, "obj_red", "merah_panjang", "garis_merah",
   "obj_tab_red", "obj_tab_red2", "obj_tab_red3",
   "merah_warna", "serbuk_merah", "back_scoremerah", "back_combomerah", 1, 6, 7,
   "sprite53", "sprite34", "sprite43", "sprite48", 165},
  {"kuning", core::lane_key(2), key_of('E'), false, "obj_yellow", "kuning_panjang", "garis_kuning",
   "obj_tab_yellow", "obj_tab_yellow2", "obj_tab_yellow3",
   "kuning_warna", "serbuk_kuning", "back_scorekuning", "back_combokuning", 0, 4, 5,
   "sprite52", "sprite35", "sprite42", "sprite47", 255},
  {"biru", core::lane_key(3), key_of('R'), false, "obj_blue", "biru_panjang", "garis_biru",
   "obj_tab_blue", "obj_tab_blue2", "obj_tab_blue3",
   "biru_warna", "serbuk_biru", "back_scorebiru", "back_combobiru", -0.5, 2, 3,
   "sprite50", "sprite36", "sprite40", "sprite45", 355},
  {"orange", core::lane_key(4), key_of('T'), false, "obj_orange", "orange_panjang", "garis_orange",
   "obj_tab_orange", "obj_tab_orange2", "obj_tab_orange3",
   "orange_warna", "serbuk_orange", "back_scoreorange", "back_comboorange", -1.5, 0, 1,
   "sprite54", "sprite37", "sprite44", "sprite49", 450},
}};
// clang-format on
static_assert(kLaneCount == core::kControlLanes);

inline constexpr int kFretBaseTexture = 10;
inline constexpr int kFloorTexture = 13;

inline constexpr std::string_view kTapFamily = "family_tap_note";
inline constexpr std::string_view kLongFamily = "family_long_note";

}  // namespace lajur::play
