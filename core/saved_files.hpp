// Saved files: the settings, high-score and unlock files, with their
// sections, keys and defaults. Every access opens, reads or writes, and
// closes the file within one call, through the INI service.
#pragma once

#include <string_view>

#include "core/timing.hpp"

namespace lajur {
class World;
}

namespace lajur::core {

inline constexpr std::string_view kSettingsSection = "save1";
inline constexpr std::string_view kHighScoreSection = "tes";
inline constexpr std::string_view kUnlockKey = "buka_tantangan2";

// "true" sets the flag to 1, "false" to 0; any other text leaves it as it was.
void apply_boolean_text(std::string_view text, double* flag);

// setting_read: "jarak.ini", then "vibrate.ini", then "setting.ini".
void read_settings(World& w);
void write_music_drop(World& w, bool on);  // "setting.ini", "global.suara"
void write_vibration(World& w, bool on);   // "vibrate.ini", "global.vibrate"
// "jarak.ini": all five keys, `chosen` (1 to 5) "true" and the others "false"; 0 clears.
void write_fret_distance(World& w, int chosen);

// "kalibrasi.ini", ours: the player's calibrated offsets, section "kalibrasi",
// keys "audio_ms" and "display_ms". Missing or unreadable values read as 0,
// values beyond a device's reach as that reach.
inline constexpr std::string_view kCalibrationFile = "kalibrasi.ini";
Calibration read_calibration(World& w);
void write_calibration(World& w, const Calibration& c);

// The song's high-score reader and unlock reader.
void read_high_score(World& w, int slot);
void read_unlock(World& w, int slot);
// At the end of a result room: a score above the high score replaces it in
// memory, then in its file. False when there was nothing to store.
bool store_high_score(World& w, int slot);

}  // namespace lajur::core
