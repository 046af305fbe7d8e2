#include "core/catalogue.hpp"

#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::core {

namespace {

// clang-format off
constexpr std::array<SongSlot, kSlotCount> kSlots = {{
  {"Indonesia Pusaka", "global.scorepusaka", "global.tinggipusaka", "global.bisapusaka", "",
   "room_indonesia_pusaka", "berakhir_indonesia_pusaka", "indonesia_pusaka", "control_indonesia_pusaka",
   "obj_indonesia_pusaka", "score_indonesia_pusaka", "indonesia_pusaka.ini",
   "tombol_indonesia_pusaka", "", "", "", "read_pusaka", "pusaka.ini", "score7",
   "Tunivesa-Indonesia Pusaka (Rock)", "Example", 115, 150, {1000, 15000, 20000},
   "buat_pusaka", "ket_pusaka", "ket_pusaka2", "ket_pusaka3", "text_berakhirpusaka",
   "Tunivesa - Indonesia Pusaka", 45},
  {"Seperti Bintang", "global.scorebintang", "global.tinggibintang", "global.bisabintang", "",
   "room_seperti_bintang", "berakhir_seperti_bintang", "seperti_bintang", "control_seperti",
   "obj_seperti_bintang", "score_bintang", "seperti_bintang.ini",
   "tombol_seperti_bintang", "", "", "", "read_bintang", "bintang.ini", "score1",
   "Pelvori-Seperti Bintang", "POP", 259, 294, {50000, 100000, 130000},
   "buat_bintang", "ket_bintang", "ket_bintang2", "ket_bintang3", "text_berakhirbintang",
   "Pelvori - Seperti Bintang", 150},
  {"Di Ujung Jalan", "global.scorejalan", "global.tinggijalan", "global.bisajalan", "global.lagudrevamo",
   "room_drevamo", "berakhir_drevamo", "diujung_jalan", "control_diujung_jalan",
   "obj_diuung_jalan", "score_diujung_jalan", "diujung_jalan.ini",
   "tombol_drevamo", "terkunci_drevamo", "lvl_drevamo", "drevamo.ini", "read_jalan", "jalan.ini", "score1",
   "Drevamo-Di Ujung Jalan", "POP", 340, 375, {70000, 130000, 140000},
   "buat_jalan", "ket_jalan", "ket_jalan2", "ket_jalan3", "text_berakhirjalan",
   "Drevamo - Diujung Jalan", 140},
  {"Mimpi Indah", "global.scoremimpi", "global.tinggimimpi", "global.bisamimpi", "global.lagukelmuro",
   "room_kelmuro", "berakhir_kelmuro", "kelmuro_mimpi_indah", "control_mimpi_indah",
   "obj_mimpi_indah", "score_mimpi_indah", "kelmuro_mimpi_indah.ini",
   "tombol_kelmuro", "terkunci_kelmuro", "lvl_kelmuro", "kelmuro.ini", "read_mimpi", "mimpi.ini", "score1",
   "Kelmuro-Mimpi Indah", "POP", 421, 456, {150000, 200000, 230000},
   "buat_mimpi", "ket_mimpi", "ket_mimpi2", "ket_mimpi3", "text_berakhirmimpi",
   "Kelmuro - Mimpi Indah", 165},
  {"Ini Cinta", "global.scorecinta", "global.tinggicinta", "global.bisacinta", "global.lagufiskadu",
   "room_ini_cinta", "berakhir_ini_cinta", "ini_cinta", "control_ini_cinta",
   "obj_ini_cinta", "score_ini_cinta", "ini_cinta.ini",
   "tombol_ini_cinta", "terkunci_ini_cinta", "lvl_fiskadu", "fiskadu.ini", "read_cinta", "cinta.ini", "score1",
   "Fiskadu-Ini Cinta", "POP", 501, 536, {100000, 130000, 145000},
   "buat_cinta", "ket_cinta", "ket_cinta2", "ket_cinta3", "text_berakhircinta",
   "Fiskadu - Ini Cinta", 190},
  {"Bagimu Negeri", "global.scorebagimu", "global.tinggibagimu", "global.bisabagimu", "global.lagubagimunegri",
   "room_bagimu_negri", "berakhir_bagimu_negri", "rock_bagimu_negri", "control_bagimu_negri",
   "obj_bagimu_negri", "score_bagimu_negri", "rock_bagimu_negri.ini",
   "tombol_bagimu_negri", "erkunci_bagimu_negri", "lvl_bagimunegri", "bagimunegri.ini", "read_bagimu", "bagimu.ini", "score1",
   "Brodevik-Bagimu Negeri", "Rock", 645, 680, {25000, 30000, 40000},
   "buat_bagimu", "ket_bagimu", "ket_bagimu2", "ket_bagimu3", "text_berakhirbagimu",
   "Brodevik - Bagimu Negeri", 70},
  {"Satu Nusa Satu Bangsa", "global.scoresatukeluarga", "global.tinggisatukeluarga", "global.bisasatunusa", "global.lagusatunusa",
   "room_satu_nusa", "berakhir_satu_nusa", "satu_nusa", "control_satu_nusa",
   "obj_satu_nusa", "score_satu_nusa", "satu_nusa.ini",
   "tombol_satu_nusa", "terkunci_satunusa", "lvl_satunusa", "satunusa.ini", "read_satuaja", "savesatunusa.ini", "score1",
   "Brodevik-Satu Nusa Satu Bangsa", "Rock", 726, 761, {40000, 70000, 90000},
   "buat_ketsatuaja", "ket_satuaja", "ket_satuaja2", "ket_satuaja3", "text_ketsatuaja",
   "Brodevik - Satu Nusa", 110},
  {"Garuda Pancasila", "global.scorepancasila", "global.tinggipancasila", "global.bisapancasila", "global.lagupancasila",
   "room_garuda", "berakhir_garuda", "garuda_pancasila", "control_garuda",
   "obj_garuda", "score_garuda_pancasila", "garuda_pancasila.ini",
   "tombol_garuda", "terkunci_gaurda", "lvl_pancasila", "pancasila.ini", "read_pancasila", "pancasila.ini", "score1",
   "Garuda Pancasila", "Rock", 807, 842, {110000, 120000, 130000},
   "buat_pancasila", "ket_pancasila", "ket_pancasila2", "ket_pancasila3", "text_berakhirpancasila",
   "Garuda Pancasila", 200},
  {"Buka Dikit Joss", "global.scorejoss", "global.tinggijoss", "global.bisajoss", "global.lagubukadikit",
   "room_buka_dikit", "berakhir_buka_dikit", "buka_dikit_joss", "control_buka_dikit",
   "obj_buka_dikit", "score_buka_dikit", "buka_dikit_joss.ini",
   "tombl_buka_dikit", "terkunci_bukadikit", "lvl_bukadikit", "bukadikit.ini", "read_buka_dikit", "bukadikit.ini", "score1",
   "Marsentalo-Buka Dikit Joss", "Dangdut", 953, 988, {120000, 130000, 135000},
   "buat_buka_dikit", "ket_buka_dikit", "ket_buka_dikit2", "ket_buka_dikit3", "text_berakhirbuka",
   "Marsentalo - Buka Dikit Joss", 100},
  {"", "global.scorequellaro", "global.tinggiquellaro", "global.bisaquellaro", "",
   "", "", "", "", "", "score_torbeni_quellaro", "torbeniall.ini",
   "", "", "", "", "", "", "", "", "", 0, 0, {0, 0, 0},
   "", "", "", "", "", "", 0},
}};

constexpr std::array<GenreHeader, 4> kGenres = {{{"Example", 76}, {"POP", 220}, {"Rock", 606}, {"Dangdut", 914}}};
// clang-format on

}  // namespace

const std::array<SongSlot, kSlotCount>& slots() { return kSlots; }
const SongSlot& slot(int index) { return kSlots[static_cast<size_t>(index)]; }
const std::array<GenreHeader, 4>& genre_headers() { return kGenres; }

int slot_of_room(std::string_view room) {
  for (int i = 0; i < kSlotCount; ++i)
    if (!room.empty() && (kSlots[i].song_room == room || kSlots[i].result_room == room)) return i;
  return -1;
}

int slot_of_music(std::string_view music) {
  for (int i = 0; i < kSlotCount; ++i)
    if (!music.empty() && kSlots[i].music == music) return i;
  return -1;
}

int active_slot(const World& w) {
  const Globals& g = globals(w);
  for (int i = 0; i < kSlotCount; ++i)
    if (g.active[i] == 1) return i;
  return -1;
}

void add_to_active_score(World& w, double amount) {
  Globals& g = globals(w);
  for (int i = 0; i < kSlotCount; ++i)
    if (g.active[i] == 1) g.score[i] += amount;
}

void clear_all_scores(World& w) { globals(w).score.fill(0); }

namespace {
template <class F>
void each_music(F&& f) {
  for (const SongSlot& s : kSlots)
    if (!s.music.empty()) f(s.music);
}
}  // namespace

void all_music_gain(World& w, double gain) {
  each_music([&](std::string_view m) { w.sound().set_gain(m, gain); });
}
void all_music_pause(World& w) {
  each_music([&](std::string_view m) { w.sound().pause(m); });
}
void all_music_resume(World& w) {
  each_music([&](std::string_view m) { w.sound().resume(m); });
}
void all_music_stop(World& w) {
  each_music([&](std::string_view m) { w.sound().stop(m); });
}

bool goto_active_result(World& w) {
  const int s = active_slot(w);
  if (s < 0 || !kSlots[s].playable()) return false;
  w.goto_room(kSlots[s].result_room);
  return true;
}

bool goto_active_song_room(World& w) {
  const int s = active_slot(w);
  if (s < 0 || !kSlots[s].playable()) return false;
  w.goto_room(kSlots[s].song_room);
  return true;
}

}  // namespace lajur::core
