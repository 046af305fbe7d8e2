// The web's sound service, through Web Audio in the page. A song's music
// streams (platform/web/music.js): its stems set for it, else a player's own
// recording in the data folder's music/ (a folder of stems or one OGG file),
// else the song's music fetched from the site's music/ folder; it is kept
// compressed and decoded a piece at a time. Our sound effects, in the
// preloaded package, are decoded whole. The browser decodes them (stb_vorbis
// in wasm where it cannot). One song's music is open at a time. Positions
// come from the audio context's output timestamp: what the player hears.
#pragma once

#include <map>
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

// The stems of a song's music, or none when `name` is no music: those set
// for it, then a player's own, then ours; the game says which sounds are songs' music.
struct MusicSource {
  std::string role;
  SoundSource source;
};
std::vector<MusicSource> find_music(std::string_view name, const std::vector<Stem>& stems_set,
                                    const std::string& data_dir, const std::vector<std::string>& song_music);

// Where the sound of that name comes from when it is no music: our sound effects.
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
  Availability availability(std::string_view name) const override;
  void set_stems(std::string_view name, std::vector<Stem> stems) override;
  void set_stem_gain(std::string_view name, std::string_view role, double gain) override;

  // Fetches and opens a sound that is about to be played (a song's music during its loading screen).
  void preload(std::string_view name) override;
  // Decodes the package's sound effects, so that none starts late.
  void preload_effects();

 private:
  bool source_of(std::string_view name, SoundSource* source);
  // Tells the page what the music `name` is made of, when that changed; false when it is no music.
  bool define_music(std::string_view name);

  std::string data_dir_, asset_dir_;
  std::vector<std::string> song_music_;
  std::map<std::string, std::vector<Stem>, std::less<>> stems_;
  std::map<std::string, std::string, std::less<>> defined_;  // what the page was told, per music
  std::set<std::string, std::less<>> reported_;
};

}  // namespace lajur::web
