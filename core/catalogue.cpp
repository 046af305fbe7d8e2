// The rows of the song catalogue and the look-ups in them. Free of the
// engine, so the music build can read the songs from here too.
#include "core/catalogue.hpp"

namespace lajur::core {

namespace {

// clang-format off
constexpr std::array<SongSlot, kSlotCount> kSlots = {{
  {.title = "Indonesia Pusaka",
   .score = "global.scorepusaka", .high_score = "global.tinggipusaka",
   .active = "global.bisapusaka",
   .song_room = "room_indonesia_pusaka", .result_room = "berakhir_indonesia_pusaka", .music = "indonesia_pusaka",
   .intro = "control_indonesia_pusaka", .starter = "obj_indonesia_pusaka",
   .score_readout = "score_indonesia_pusaka", .chart_file = "indonesia_pusaka.ini",
   .list_button = "tombol_indonesia_pusaka",
   .high_score_reader = "read_pusaka", .high_score_file = "pusaka.ini", .high_score_key = "score7",
   .list_label = "Tunivesa-Indonesia Pusaka (Rock)", .genre = "Example",
   .label_y = 115, .row_y = 150, .star_thresholds = {1000, 15000, 20000},
   .tips_until_played = true,
   .result_builder = "buat_pusaka", .score_line = "ket_pusaka",
   .second_line = "ket_pusaka2", .third_line = "ket_pusaka3",
   .result_title = "text_berakhirpusaka", .title_text = "Tunivesa - Indonesia Pusaka",
   .title_x = 45},
  {.title = "Seperti Bintang",
   .score = "global.scorebintang", .high_score = "global.tinggibintang",
   .active = "global.bisabintang",
   .song_room = "room_seperti_bintang", .result_room = "berakhir_seperti_bintang", .music = "seperti_bintang",
   .intro = "control_seperti", .starter = "obj_seperti_bintang",
   .score_readout = "score_bintang", .chart_file = "seperti_bintang.ini",
   .list_button = "tombol_seperti_bintang",
   .high_score_reader = "read_bintang", .high_score_file = "bintang.ini", .high_score_key = "score1",
   .list_label = "Pelvori-Seperti Bintang", .genre = "POP",
   .label_y = 259, .row_y = 294, .star_thresholds = {50000, 100000, 130000},
   .result_builder = "buat_bintang", .score_line = "ket_bintang",
   .second_line = "ket_bintang2", .third_line = "ket_bintang3",
   .result_title = "text_berakhirbintang", .title_text = "Pelvori - Seperti Bintang",
   .title_x = 150},
  {.title = "Di Ujung Jalan",
   .score = "global.scorejalan", .high_score = "global.tinggijalan",
   .active = "global.bisajalan", .unlock = "global.lagudrevamo",
   .song_room = "room_drevamo", .result_room = "berakhir_drevamo", .music = "diujung_jalan",
   .intro = "control_diujung_jalan", .starter = "obj_diuung_jalan",
   .score_readout = "score_diujung_jalan", .chart_file = "diujung_jalan.ini",
   .list_button = "tombol_drevamo", .lock_object = "terkunci_drevamo",
   .unlock_reader = "lvl_drevamo", .unlock_file = "drevamo.ini",
   .high_score_reader = "read_jalan", .high_score_file = "jalan.ini", .high_score_key = "score1",
   .list_label = "Drevamo-Di Ujung Jalan", .genre = "POP",
   .label_y = 340, .row_y = 375, .star_thresholds = {70000, 130000, 140000},
   .result_builder = "buat_jalan", .score_line = "ket_jalan",
   .second_line = "ket_jalan2", .third_line = "ket_jalan3",
   .result_title = "text_berakhirjalan", .title_text = "Drevamo - Diujung Jalan",
   .title_x = 140},
  {.title = "Mimpi Indah",
   .score = "global.scoremimpi", .high_score = "global.tinggimimpi",
   .active = "global.bisamimpi", .unlock = "global.lagukelmuro",
   .song_room = "room_kelmuro", .result_room = "berakhir_kelmuro", .music = "kelmuro_mimpi_indah",
   .intro = "control_mimpi_indah", .starter = "obj_mimpi_indah",
   .score_readout = "score_mimpi_indah", .chart_file = "kelmuro_mimpi_indah.ini",
   .list_button = "tombol_kelmuro", .lock_object = "terkunci_kelmuro",
   .unlock_reader = "lvl_kelmuro", .unlock_file = "kelmuro.ini",
   .high_score_reader = "read_mimpi", .high_score_file = "mimpi.ini", .high_score_key = "score1",
   .list_label = "Kelmuro-Mimpi Indah", .genre = "POP",
   .label_y = 421, .row_y = 456, .star_thresholds = {150000, 200000, 230000},
   .result_builder = "buat_mimpi", .score_line = "ket_mimpi",
   .second_line = "ket_mimpi2", .third_line = "ket_mimpi3",
   .result_title = "text_berakhirmimpi", .title_text = "Kelmuro - Mimpi Indah",
   .title_x = 165},
  {.title = "Ini Cinta",
   .score = "global.scorecinta", .high_score = "global.tinggicinta",
   .active = "global.bisacinta", .unlock = "global.lagufiskadu",
   .song_room = "room_ini_cinta", .result_room = "berakhir_ini_cinta", .music = "ini_cinta",
   .intro = "control_ini_cinta", .starter = "obj_ini_cinta",
   .score_readout = "score_ini_cinta", .chart_file = "ini_cinta.ini",
   .list_button = "tombol_ini_cinta", .lock_object = "terkunci_ini_cinta",
   .unlock_reader = "lvl_fiskadu", .unlock_file = "fiskadu.ini",
   .high_score_reader = "read_cinta", .high_score_file = "cinta.ini", .high_score_key = "score1",
   .list_label = "Fiskadu-Ini Cinta", .genre = "POP",
   .label_y = 501, .row_y = 536, .star_thresholds = {100000, 130000, 145000},
   .result_builder = "buat_cinta", .score_line = "ket_cinta",
   .second_line = "ket_cinta2", .third_line = "ket_cinta3",
   .result_title = "text_berakhircinta", .title_text = "Fiskadu - Ini Cinta",
   .title_x = 190},
  {.title = "Bagimu Negeri",
   .score = "global.scorebagimu", .high_score = "global.tinggibagimu",
   .active = "global.bisabagimu", .unlock = "global.lagubagimunegri",
   .song_room = "room_bagimu_negri", .result_room = "berakhir_bagimu_negri", .music = "rock_bagimu_negri",
   .intro = "control_bagimu_negri", .starter = "obj_bagimu_negri",
   .score_readout = "score_bagimu_negri", .chart_file = "rock_bagimu_negri.ini",
   .list_button = "tombol_bagimu_negri", .lock_object = "erkunci_bagimu_negri",
   .unlock_reader = "lvl_bagimunegri", .unlock_file = "bagimunegri.ini",
   .high_score_reader = "read_bagimu", .high_score_file = "bagimu.ini", .high_score_key = "score1",
   .list_label = "Brodevik-Bagimu Negeri", .genre = "Rock",
   .label_y = 645, .row_y = 680, .star_thresholds = {25000, 30000, 40000},
   .result_builder = "buat_bagimu", .score_line = "ket_bagimu",
   .second_line = "ket_bagimu2", .third_line = "ket_bagimu3",
   .result_title = "text_berakhirbagimu", .title_text = "Brodevik - Bagimu Negeri",
   .title_x = 70},
  {.title = "Satu Nusa Satu Bangsa",
   .score = "global.scoresatukeluarga", .high_score = "global.tinggisatukeluarga",
   .active = "global.bisasatunusa", .unlock = "global.lagusatunusa",
   .song_room = "room_satu_nusa", .result_room = "berakhir_satu_nusa", .music = "satu_nusa",
   .intro = "control_satu_nusa", .starter = "obj_satu_nusa",
   .score_readout = "score_satu_nusa", .chart_file = "satu_nusa.ini",
   .list_button = "tombol_satu_nusa", .lock_object = "terkunci_satunusa",
   .unlock_reader = "lvl_satunusa", .unlock_file = "satunusa.ini",
   .high_score_reader = "read_satuaja", .high_score_file = "savesatunusa.ini", .high_score_key = "score1",
   .list_label = "Brodevik-Satu Nusa Satu Bangsa", .genre = "Rock",
   .label_y = 726, .row_y = 761, .star_thresholds = {40000, 70000, 90000},
   .result_builder = "buat_ketsatuaja", .score_line = "ket_satuaja",
   .second_line = "ket_satuaja2", .third_line = "ket_satuaja3",
   .result_title = "text_ketsatuaja", .title_text = "Brodevik - Satu Nusa",
   .title_x = 110},
  {.title = "Garuda Pancasila",
   .score = "global.scorepancasila", .high_score = "global.tinggipancasila",
   .active = "global.bisapancasila", .unlock = "global.lagupancasila",
   .song_room = "room_garuda", .result_room = "berakhir_garuda", .music = "garuda_pancasila",
   .intro = "control_garuda", .starter = "obj_garuda",
   .score_readout = "score_garuda_pancasila", .chart_file = "garuda_pancasila.ini",
   .list_button = "tombol_garuda", .lock_object = "terkunci_gaurda",
   .unlock_reader = "lvl_pancasila", .unlock_file = "pancasila.ini",
   .high_score_reader = "read_pancasila", .high_score_file = "pancasila.ini", .high_score_key = "score1",
   .list_label = "Garuda Pancasila", .genre = "Rock",
   .label_y = 807, .row_y = 842, .star_thresholds = {110000, 120000, 130000},
   .result_builder = "buat_pancasila", .score_line = "ket_pancasila",
   .second_line = "ket_pancasila2", .third_line = "ket_pancasila3",
   .result_title = "text_berakhirpancasila", .title_text = "Garuda Pancasila",
   .title_x = 200},
  {.title = "Buka Dikit Joss",
   .score = "global.scorejoss", .high_score = "global.tinggijoss",
   .active = "global.bisajoss", .unlock = "global.lagubukadikit",
   .song_room = "room_buka_dikit", .result_room = "berakhir_buka_dikit", .music = "buka_dikit_joss",
   .intro = "control_buka_dikit", .starter = "obj_buka_dikit",
   .score_readout = "score_buka_dikit", .chart_file = "buka_dikit_joss.ini",
   .list_button = "tombl_buka_dikit", .lock_object = "terkunci_bukadikit",
   .unlock_reader = "lvl_bukadikit", .unlock_file = "bukadikit.ini",
   .high_score_reader = "read_buka_dikit", .high_score_file = "bukadikit.ini", .high_score_key = "score1",
   .list_label = "Marsentalo-Buka Dikit Joss", .genre = "Dangdut",
   .label_y = 953, .row_y = 988, .star_thresholds = {120000, 130000, 135000},
   .reader_takes_back = true,
   .result_builder = "buat_buka_dikit", .score_line = "ket_buka_dikit",
   .second_line = "ket_buka_dikit2", .third_line = "ket_buka_dikit3",
   .result_title = "text_berakhirbuka", .title_text = "Marsentalo - Buka Dikit Joss",
   .title_x = 100, .shows_hit_counts = true},
  {.score = "global.scorequellaro", .high_score = "global.tinggiquellaro",
   .active = "global.bisaquellaro",
   .score_readout = "score_torbeni_quellaro", .chart_file = "torbeniall.ini"},
}};

// The texts repeat the genre strings of the rows above, and the heights share the scale of their
// label_y. Each header stands 39 above the first label of its genre: POP at 220 with Seperti
// Bintang at 259, Rock at 606 with Bagimu Negeri at 645. All these heights are written out, not
// computed, so a song added to one genre means moving the labels, rows and headers below it by
// hand. A fifth genre also changes the array size here and in genre_headers().
constexpr std::array<GenreHeader, 4> kGenres = {{{"Example", 76}, {"POP", 220}, {"Rock", 606}, {"Dangdut", 914}}};
// clang-format on

}  // namespace

// The table is a compile-time constant, so the reference and the views inside it stay valid for
// the whole run, even during the start-up of other static objects. A row's position is its slot
// index, and kChartOnlySlot counts on the row without rooms staying last, at 9. Fields a row
// leaves out keep their empty defaults, and these carry meaning: no song_room makes playable()
// false, and no unlock makes lockable() false, as in the first two rows. A loop over songs has to
// skip the row that is not playable, as the last one has no room or music.
const std::array<SongSlot, kSlotCount>& slots() { return kSlots; }
// The index must be 0 to kSlotCount - 1 and is not checked. The look-ups below answer -1 for an
// unknown name, and the cast would turn that into a huge position far outside the array, so test
// their result before passing it here. Index 9 is valid but gives a row whose title, rooms and
// music are empty.
const SongSlot& slot(int index) { return kSlots[static_cast<size_t>(index)]; }
// The headers come in the order of their heights, top to bottom, which is also the order in which
// the genres first appear in the slots. Nothing ties the two tables together at compile time, so
// renaming a genre means changing both.
const std::array<GenreHeader, 4>& genre_headers() { return kGenres; }

// A song's play room and its result room lead to the same index: room_drevamo and berakhir_drevamo
// both give 2. The whole name must match, with its case and spelling as in the table, so a menu
// room such as list_lagu belongs to no slot.
int slot_of_room(std::string_view room) {
  // The empty test matters because of the last row, whose two rooms are empty: without it an empty
  // name would equal them and give 9, a slot with nothing to play. With it, this look-up can only
  // return a playable slot, 0 to 8. No room name occurs twice in the table, so the order of the
  // scan does not affect the answer.
  for (int i = 0; i < kSlotCount; ++i)
    if (!room.empty() && (kSlots[i].song_room == room || kSlots[i].result_room == room)) return i;
  // Reached for an empty name as well as for a room that belongs to no song; the caller cannot
  // tell the two apart.
  return -1;
}

// Takes the bare music name, with no folder or extension: garuda_pancasila gives 7, while
// garuda_pancasila.ogg gives -1. The music name need not resemble the room's, so one cannot be
// derived from the other: diujung_jalan is played in room_drevamo. This look-up and the row's
// song_room are the way from a music to its room.
int slot_of_music(std::string_view music) {
  // As with the rooms, the last row has no music, and an empty name would otherwise find it at 9.
  // Each playable row has a music name of its own, so at most one row can match; a second row
  // sharing a music would never be found, as the scan stops at the first.
  for (int i = 0; i < kSlotCount; ++i)
    if (!music.empty() && kSlots[i].music == music) return i;
  // A negative answer is the only sign of an unknown music, with no message or exception, so a
  // name that comes from the command line has to be checked by the caller before slot() is used.
  return -1;
}

}  // namespace lajur::core
