/*
 * Moves the player's settings, calibration offsets, high scores and unlock flags between memory
 * and small INI files. The settings, score and unlock readers write straight into the globals,
 * while the calibration is handed back to the caller. Every function works through the world's one
 * INI service, so each closes the file it opened before another is opened. Scores and unlocks are
 * reached through the song's slot, which names the file and, for scores, the key.
 */
#include "core/saved_files.hpp"

#include <string>

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "platform/ini/ini.hpp"

namespace lajur::core {

namespace {

// Entry n is the key of fret-distance step n + 1 and pairs with ccm[n] in the globals.
constexpr std::string_view kDistanceKeys[5] = {"global.ccm1", "global.ccm2", "global.ccm3", "global.ccm4",
                                               "global.ccm5"};

void write_one(World& w, const char* file, std::string_view key, bool on) {
  ini::Service& ini = w.ini();
  ini.open(file);
  ini.write_string(kSettingsSection, key, on ? "true" : "false");
  ini.close();
}

}  // namespace

void apply_boolean_text(std::string_view text, double* flag) {
  if (text == "true") *flag = 1;
  else if (text == "false") *flag = 0;
}

void read_settings(World& w) {
  Globals& g = globals(w);
  ini::Service& ini = w.ini();
  ini.open("jarak.ini");
  // The default "0" is neither "true" nor "false", so a missing key leaves ccm[n] as it was. The
  // "false" defaults further down clear their flags instead.
  for (int n = 0; n < 5; ++n) apply_boolean_text(ini.read_string(kSettingsSection, kDistanceKeys[n], "0"), &g.ccm[n]);
  ini.close();
  ini.open("vibrate.ini");
  apply_boolean_text(ini.read_string(kSettingsSection, "global.vibrate", "false"), &g.getar);
  ini.close();
  ini.open("setting.ini");
  apply_boolean_text(ini.read_string(kSettingsSection, "global.suara", "false"), &g.suara);
  ini.close();
}

void write_music_drop(World& w, bool on) { write_one(w, "setting.ini", "global.suara", on); }
void write_vibration(World& w, bool on) { write_one(w, "vibrate.ini", "global.vibrate", on); }

void write_fret_distance(World& w, int chosen) {
  ini::Service& ini = w.ini();
  ini.open("jarak.ini");
  // Writing all five keys leaves at most one step on: chosen 3 gives false, false, true, false,
  // false. Only the file changes here, not ccm in the globals.
  for (int n = 1; n <= 5; ++n) ini.write_string(kSettingsSection, kDistanceKeys[n - 1], n == chosen ? "true" : "false");
  ini.close();
}

namespace {
constexpr std::string_view kCalibrationSection = "kalibrasi";
}  // namespace

Calibration read_calibration(World& w) {
  ini::Service& ini = w.ini();
  ini.open(std::string(kCalibrationFile));
  // Clamped on reading as well as on writing, because the file can be changed outside the game: a
  // stored 450 comes back as 300.
  const Calibration c{clamp_offset(ini.read_real(kCalibrationSection, "audio_ms", 0)),
                      clamp_offset(ini.read_real(kCalibrationSection, "display_ms", 0))};
  ini.close();
  return c;
}

void write_calibration(World& w, const Calibration& c) {
  ini::Service& ini = w.ini();
  ini.open(std::string(kCalibrationFile));
  ini.write_real(kCalibrationSection, "audio_ms", clamp_offset(c.audio_ms));
  ini.write_real(kCalibrationSection, "display_ms", clamp_offset(c.display_ms));
  ini.close();
}

void read_high_score(World& w, int slot_index) {
  const SongSlot& s = slot(slot_index);
  double& high = globals(w).high_score[slot_index];
  ini::Service& ini = w.ini();
  const std::string file(s.high_score_file);
  // "pusaka.ini" is read without the existence test; a missing file reads 0 either way.
  if (s.high_score_key != "score7" && !ini.file_exists(file)) {
    high = 0;
    return;
  }
  ini.open(file);
  high = ini.read_real(kHighScoreSection, s.high_score_key, 0);
  ini.close();
}

void read_unlock(World& w, int slot_index) {
  const SongSlot& s = slot(slot_index);
  if (!s.lockable()) return;
  ini::Service& ini = w.ini();
  ini.open(std::string(s.unlock_file));
  apply_boolean_text(ini.read_string(kSettingsSection, kUnlockKey, "0"), &globals(w).unlock[slot_index]);
  ini.close();
}

bool store_high_score(World& w, int slot_index) {
  Globals& g = globals(w);
  const SongSlot& s = slot(slot_index);
  // The comparison is with the high score in memory, so read_high_score must have filled this slot
  // first. An equal score is not stored.
  if (!(g.score[slot_index] > g.high_score[slot_index])) return false;
  g.high_score[slot_index] = g.score[slot_index];
  ini::Service& ini = w.ini();
  ini.open(std::string(s.high_score_file));
  ini.write_real(kHighScoreSection, s.high_score_key, g.high_score[slot_index]);
  ini.close();
  return true;
}

}  // namespace lajur::core
