#include "platform/web/web_sound.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/web/page_calls.hpp"

namespace lajur::web {

namespace {

// Names come from the game's tables; anything that could leave the sound folders is refused.
bool usable_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\?#%") == std::string_view::npos && name != "." && name != "..";
}

bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

SoundSource find_sound(std::string_view name, const std::string& data_dir, const std::string& asset_dir,
                       const std::vector<std::string>& song_music) {
  const std::string file = std::string(name) + ".ogg";
  if (!usable_name(name)) return {};
  if (is_file(data_dir + "/music/" + file)) return {data_dir + "/music/" + file, false};
  if (std::find(song_music.begin(), song_music.end(), name) != song_music.end()) return {"music/" + file, true};
  if (is_file(asset_dir + "/sounds/" + file)) return {asset_dir + "/sounds/" + file, false};
  return {};
}

WebSound::WebSound(std::string data_dir, std::string asset_dir, std::vector<std::string> song_music)
    : data_dir_(std::move(data_dir)), asset_dir_(std::move(asset_dir)), song_music_(std::move(song_music)) {}

bool WebSound::source_of(std::string_view name, SoundSource* source) {
  *source = find_sound(name, data_dir_, asset_dir_, song_music_);
  if (!source->where.empty()) return true;
  if (reported_.insert(std::string(name)).second)
    std::fprintf(stderr, "lajur: no file for the sound \"%.*s\"; it stays silent\n", static_cast<int>(name.size()),
                 name.data());
  return false;
}

void WebSound::play(std::string_view name, bool loop, int /*priority*/) {
  SoundSource source;
  if (!source_of(name, &source)) return;
  lajur_audio_play(std::string(name).c_str(), source.where.c_str(), source.from_url, loop);
}

void WebSound::preload(std::string_view name) {
  SoundSource source;
  if (source_of(name, &source)) lajur_audio_prefetch(std::string(name).c_str(), source.where.c_str(), source.from_url);
}

void WebSound::preload_effects() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(asset_dir_ + "/sounds", error))
    if (entry.path().extension() == ".ogg") preload(entry.path().stem().string());
}

void WebSound::pause(std::string_view name) { lajur_audio_pause(std::string(name).c_str()); }
void WebSound::resume(std::string_view name) { lajur_audio_resume(std::string(name).c_str()); }
void WebSound::stop(std::string_view name) { lajur_audio_stop(std::string(name).c_str()); }

void WebSound::set_gain(std::string_view name, double gain) {
  // Web Audio could amplify; the game never means to. NaN lands on silence.
  lajur_audio_gain(std::string(name).c_str(), gain >= 0 ? (gain < 1 ? gain : 1.0) : 0.0);
}

double WebSound::position(std::string_view name) const { return lajur_audio_position(std::string(name).c_str()); }
bool WebSound::playing(std::string_view name) const { return lajur_audio_playing(std::string(name).c_str()) != 0; }

}  // namespace lajur::web
