// The desktop sound service, through SDL2_mixer. Each sound is an OGG file
// found by name (a player's own recording in the data folder's music/ first,
// then our music/, then our sounds/), decoded once at its first play and
// played on a channel of its own. The position of a playing sound is counted
// from the bytes the mixer has mixed for its channel, so it follows the audio
// device's clock rather than the wall clock. When no audio device opens, the
// service goes on silently on SDL's dummy driver.
//
// One SdlSound at a time: SDL_mixer's channels belong to the whole process.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/sound.hpp"

struct Mix_Chunk;

namespace lajur::desktop {

class SdlSound final : public Sound {
 public:
  static constexpr int kDefaultChannels = 32;

  SdlSound(std::string asset_dir, std::string data_dir, int channels = kDefaultChannels);
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void play(std::string_view name, bool loop, int priority) override;
  void pause(std::string_view name) override;
  void resume(std::string_view name) override;
  void stop(std::string_view name) override;
  void set_gain(std::string_view name, double gain) override;
  double position(std::string_view name) const override;
  bool playing(std::string_view name) const override;
  void preload(std::string_view name) override;

  // False when not even the dummy driver opened: every call then does nothing.
  bool audio_open() const { return open_; }
  // The SDL audio driver in use ("dummy" after falling back), empty when none.
  const std::string& driver() const { return driver_; }
  // The file a sound is decoded from; empty before its first play, after its
  // decoded audio was dropped, or when no file of that name could be read.
  std::string loaded_path(std::string_view name) const;
  // Seconds of decoded audio, negative when none is loaded.
  double length(std::string_view name) const;

 private:
  struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const;
  };
  using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

  struct Voice {
    ChunkPtr chunk;
    std::string path;
    bool song_music = false;  // came from a music/ folder
    bool unreadable = false;  // every candidate file failed; not tried again
    int channel = -1;         // while it holds one
    int priority = 0;
    bool loop = false;
    double gain = 1;
    uint64_t started = 0;  // play order, to pick the oldest of equals
  };

  bool open_audio();
  Voice* find(std::string_view name);
  const Voice* find(std::string_view name) const;
  bool load(const std::string& name, Voice& voice);
  void drop_other_song_musics(const std::string& keep);
  int claim_channel(Voice& voice, int priority);
  int lowest_priority_channel() const;
  void release_channel(int channel);
  bool holds_playing_channel(const Voice& voice) const;
  void start_on(int channel, Voice& voice, bool loop);
  void say_once(const std::string& name, const std::string& message);

  std::string asset_dir_, data_dir_, driver_;
  bool open_ = false;
  int bytes_per_second_ = 0;
  uint64_t plays_ = 0;
  std::map<std::string, Voice, std::less<>> voices_;
  std::vector<std::string> owners_;  // per channel, the voice last started on it
  // Bytes mixed per channel, written by the audio thread's effect callback.
  std::unique_ptr<std::atomic<uint64_t>[]> mixed_;
  std::set<std::string> reported_;
};

}  // namespace lajur::desktop
