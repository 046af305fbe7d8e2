// The desktop sound service, through SDL2_mixer. Sounds are found by name:
// a song's music streams from its files (stems set for it, else a player's
// own recording in the data folder's music/, as a folder of stems or one
// file, else our music/), decoded a buffer at a time on the audio thread by
// a music hook of ours; effects from our sounds/ are decoded once at their
// first play and played on a channel of their own. One music streams at a
// time: opening one closes the other.
//
// A music's position is what the player hears: the frames mixed for it less
// the buffer SDL still holds, moving on with the wall clock between two mixes.
// The device's own latency, which SDL does not report, is not in it. An
// effect's position is counted from the bytes mixed for its channel. Both
// follow the audio device's clock rather than the wall clock. When no audio
// device opens, the service goes on silently on SDL's dummy driver.
//
// One SdlSound at a time: SDL_mixer's channels belong to the whole process.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/sound/music_stream.hpp"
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
  Availability availability(std::string_view name) const override;
  void set_stems(std::string_view name, std::vector<Stem> stems) override;
  void set_stem_gain(std::string_view name, std::string_view role, double gain) override;

  // False when not even the dummy driver opened: every call then does nothing.
  bool audio_open() const { return open_; }
  // The SDL audio driver in use ("dummy" after falling back), empty when none.
  const std::string& driver() const { return driver_; }
  // The file a sound plays from (a music's first stem); empty before its
  // first play, after it was closed, or when no file of that name could be read.
  std::string loaded_path(std::string_view name) const;
  // Seconds of the sound's audio, negative when none is open.
  double length(std::string_view name) const;
  // Seconds of a playing music the mixer has mixed, exactly; negative when it is not playing.
  double mixed_position(std::string_view name) const;
  int sample_rate() const { return rate_; }

 private:
  struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const;
  };
  using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

  // An effect, decoded whole.
  struct Voice {
    ChunkPtr chunk;
    std::string path;
    bool unreadable = false;  // every candidate file failed; not tried again
    int channel = -1;         // while it holds one
    int priority = 0;
    bool loop = false;
    uint64_t started = 0;  // play order, to pick the oldest of equals
  };

  enum class MusicState { kStopped, kPlaying, kPaused };
  // The one open music. The audio thread reads and advances it under music_mutex_.
  struct Music {
    std::string name;
    std::unique_ptr<MusicStream> stream;
    MusicState state = MusicState::kStopped;
    bool loop = false, stale = false;  // stale: its stems were set anew since it opened
    double gain = 1;
    uint64_t frames = 0;      // mixed since it started (or last went round)
    uint64_t last_mixed = 0;  // of them, in the latest mix
    double mixed_at = 0;      // when the device asked for the latest mix (seconds)
  };

  bool open_audio();
  Voice* find(std::string_view name);
  const Voice* find(std::string_view name) const;
  double gain_of(std::string_view name) const;
  bool is_open_music(std::string_view name) const { return music_.stream && music_.name == name; }
  // Opens a music of that name, closing the other; false when it is no music.
  bool open_music(const std::string& name);
  std::vector<std::vector<Stem>> music_candidates(const std::string& name) const;
  void close_music();
  void start_music(bool loop);
  bool load_effect(const std::string& name, Voice& voice);
  int claim_channel(Voice& voice, int priority);
  int lowest_priority_channel() const;
  void release_channel(int channel);
  bool holds_playing_channel(const Voice& voice) const;
  void start_on(int channel, Voice& voice, bool loop);
  void say_once(const std::string& name, const std::string& message);
  // The music hook: runs on the audio thread before the channels are mixed in.
  static void mix_music(void* self, uint8_t* stream, int length);
  static double seconds_now();
  void mix_music_into(int16_t* out, int frames);

  std::string asset_dir_, data_dir_, driver_;
  bool open_ = false;
  int rate_ = 0, bytes_per_second_ = 0;
  uint64_t plays_ = 0;
  std::map<std::string, Voice, std::less<>> voices_;
  std::map<std::string, double, std::less<>> gains_;
  std::map<std::string, std::vector<Stem>, std::less<>> stems_;
  std::map<std::string, std::map<std::string, double>, std::less<>> stem_gains_;
  std::set<std::string, std::less<>> unreadable_;  // names no file could be found or read for
  std::vector<std::string> owners_;                // per channel, the voice last started on it
  // Bytes mixed per channel, written by the audio thread's effect callback.
  std::unique_ptr<std::atomic<uint64_t>[]> mixed_;
  mutable std::mutex music_mutex_;
  Music music_;
  std::vector<float> mix_buffer_;  // the audio thread's
  std::set<std::string> reported_;
};

}  // namespace lajur::desktop
