// The song catalogue: ten fixed song slots (nine playable, the tenth with a
// score and a chart only) and every per-song name the game uses. Every Part
// of the game that acts per song reads its names from this one table.
#pragma once

#include <array>
#include <string_view>

namespace lajur {
class World;
}

namespace lajur::core {

struct SongSlot {
  std::string_view title{};  // as the list shows it; empty for the tenth slot
  // Globals.
  std::string_view score{}, high_score{}, active{}, unlock{};
  // Rooms, music and play objects.
  std::string_view song_room{}, result_room{}, music{}, intro{}, starter{}, score_readout{};
  std::string_view chart_file{};
  // Song list and saved files.
  std::string_view list_button{}, lock_object{}, unlock_reader{}, unlock_file{};
  std::string_view high_score_reader{}, high_score_file{}, high_score_key{};
  std::string_view list_label{}, genre{};
  double label_y = 0, row_y = 0;
  std::array<double, 3> star_thresholds{};
  // Its button shows the tips while the song has no high score yet.
  bool tips_until_played = false;
  // Its high-score reader also takes the Back key: the song list's way back to the menu.
  bool reader_takes_back = false;
  // Results.
  std::string_view result_builder{}, score_line{}, second_line{}, third_line{}, result_title{}, title_text{};
  double title_x = 0;
  // Its second and third lines show the hits and the misses; the others' stay silent.
  bool shows_hit_counts = false;

  bool playable() const { return !song_room.empty(); }
  bool lockable() const { return !unlock.empty(); }
};

inline constexpr int kSlotCount = 10;
inline constexpr int kPlayableCount = 9;
// The tenth slot: a score and the generic chart, nothing to play.
inline constexpr int kChartOnlySlot = 9;

const std::array<SongSlot, kSlotCount>& slots();
const SongSlot& slot(int index);  // 0-based: slot 1 of the list is index 0
// The slot whose song room, result room or music has this name; -1 if none.
int slot_of_room(std::string_view room);
int slot_of_music(std::string_view music);

struct GenreHeader {
  std::string_view text;
  double y;
};
const std::array<GenreHeader, 4>& genre_headers();

// Operations on the catalogue.
int active_slot(const World& w);  // the slot whose active flag is 1, or -1
void add_to_active_score(World& w, double amount);
void clear_all_scores(World& w);
// Applies one gain to the nine song musics at once.
void all_music_gain(World& w, double gain);
void all_music_pause(World& w);
void all_music_resume(World& w);
void all_music_stop(World& w);
// What the game says wherever a song's music cannot be had: no file, a
// broken one, or (in the browser, offline) a song never opened, whose music
// was never kept. One message for every case; the loading screen shows it.
inline constexpr std::string_view kMusicUnavailable =
    "Musik lagu ini tidak bisa dimuat. Tanpa internet, hanya lagu yang pernah dibuka yang bisa dimainkan.";
// True once the slot's music is known not to be had.
bool music_unavailable(World& w, int slot);

// Asks for the active song's result room or song room; false when no playable slot is active.
bool goto_active_result(World& w);
bool goto_active_song_room(World& w);

}  // namespace lajur::core
