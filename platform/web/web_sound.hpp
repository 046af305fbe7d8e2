// The web's sound service, through Web Audio in the page. Each sound is an
// OGG file: a player's own recording in the data folder's music/ first, then
// the song's music fetched from the site's music/ folder, then our sound
// effects in the preloaded package. The browser decodes them (stb_vorbis in
// wasm where it cannot); one song's music is kept decoded at a time. The
// position of a playing sound comes from the audio context's clock.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/sound.hpp"

namespace lajur::web {

struct SoundSource {
  std::string where;  // a path in the page's file system, or a URL; empty when there is none
  bool from_url = false;
};

// Where the sound of that name comes from, in the order above; the game
// says which sounds are songs' music.
SoundSource find_sound(std::string_view name, const std::string& data_dir, const std::string& asset_dir,
                       const std::vector<std::string>& song_music);

class WebSound final : public Sound {
 public:
  WebSound(std::string data_dir, std::string asset_dir, std::vector<std::string> song_music);

  void play(std::string_view name, bool loop, int priority) override;
  void pause(std::string_view name) override;
  void resume(std::string_view name) override;
  void stop(std::string_view name) override;
  void set_gain(std::string_view name, double gain) override;
  double position(std::string_view name) const override;
  bool playing(std::string_view name) const override;

  // Fetches and decodes a sound that is about to be played (a song's music during its loading screen).
  void preload(std::string_view name) override;
  // Decodes the package's sound effects, so that none starts late.
  void preload_effects();

 private:
  bool source_of(std::string_view name, SoundSource* source);

  std::string data_dir_, asset_dir_;
  std::vector<std::string> song_music_;
  std::set<std::string, std::less<>> reported_;
};

}  // namespace lajur::web
