#include "platform/desktop/sound/sdl_sound.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lajur::desktop {

namespace {

constexpr int kSampleRate = 48000;
constexpr int kOutputChannels = 2;
// Small enough that a key press is heard within about 11 ms.
constexpr int kBufferFrames = 512;

// SDL_mixer's channels and device are the process's, so only one service may own them.
std::atomic<bool> g_service_live{false};

// Runs on the audio thread for every piece of a channel's output: count only.
void count_mixed(int /*channel*/, void* /*stream*/, int length, void* counter) {
  static_cast<std::atomic<uint64_t>*>(counter)->fetch_add(static_cast<uint64_t>(length), std::memory_order_relaxed);
}

bool open_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, kOutputChannels, kBufferFrames, nullptr, 0) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

// The mixer cannot amplify; NaN compares false, so it lands on silence rather than on full volume.
double usable_gain(double gain) { return gain >= 0 ? std::min(gain, 1.0) : 0.0; }

int volume_of(double gain) { return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)); }

// Names come from the game's tables; anything that could leave the sound folders is refused.
bool usable_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..";
}

bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

void SdlSound::ChunkDeleter::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

SdlSound::SdlSound(std::string asset_dir, std::string data_dir, int channels)
    : asset_dir_(std::move(asset_dir)), data_dir_(std::move(data_dir)) {
  if (g_service_live.exchange(true)) {
    std::fprintf(stderr, "lajur: another sound service owns the audio device; this one stays silent\n");
    return;
  }
  if (!open_audio()) {
    g_service_live = false;
    return;
  }
  const int allocated = Mix_AllocateChannels(std::max(channels, 1));
  owners_.resize(static_cast<size_t>(allocated));
  mixed_ = std::make_unique<std::atomic<uint64_t>[]>(owners_.size());
}

SdlSound::~SdlSound() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  voices_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_service_live = false;
}

bool SdlSound::open_audio() {
  open_ = open_device();
  if (!open_) {
    // SDL does not fall back to its dummy driver by itself; the game goes on silent.
    const std::string reason = SDL_GetError();
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    open_ = open_device();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (open_) {
      std::fprintf(stderr, "lajur: no audio device (%s); playing silently\n", reason.c_str());
    } else {
      std::fprintf(stderr, "lajur: SDL audio does not start, not even silently (%s); no sound\n", SDL_GetError());
      return false;
    }
  }
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  bytes_per_second_ = frequency * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
  const char* name = SDL_GetCurrentAudioDriver();
  driver_ = name ? name : "";
  return true;
}

SdlSound::Voice* SdlSound::find(std::string_view name) {
  auto it = voices_.find(name);
  return it == voices_.end() ? nullptr : &it->second;
}

const SdlSound::Voice* SdlSound::find(std::string_view name) const {
  auto it = voices_.find(name);
  return it == voices_.end() ? nullptr : &it->second;
}

void SdlSound::play(std::string_view name, bool loop, int priority) {
  if (!open_) return;
  const std::string key(name);
  if (!usable_name(name)) {
    say_once(key, "no sound can be named \"" + key + "\"");
    return;
  }
  Voice& voice = voices_[key];
  if (!voice.chunk && !load(key, voice)) return;
  const int channel = claim_channel(voice, priority);
  if (channel < 0) return;  // every channel is taken by a sound of higher or equal priority
  voice.channel = channel;
  voice.priority = priority;
  voice.loop = loop;
  voice.started = ++plays_;
  owners_[static_cast<size_t>(channel)] = key;
  start_on(channel, voice, loop);
}

void SdlSound::preload(std::string_view name) {
  if (!open_ || !usable_name(name)) return;
  const std::string key(name);
  Voice& voice = voices_[key];
  if (!voice.chunk) load(key, voice);
}

bool SdlSound::load(const std::string& name, Voice& voice) {
  if (voice.unreadable) return false;
  struct Candidate {
    std::string path;
    bool song_music;
  };
  const Candidate candidates[] = {{data_dir_ + "/music/" + name + ".ogg", true},
                                  {asset_dir_ + "/music/" + name + ".ogg", true},
                                  {asset_dir_ + "/sounds/" + name + ".ogg", false}};
  std::string failures;
  for (const Candidate& candidate : candidates) {
    if (!is_file(candidate.path)) continue;
    // A whole decoded song is tens of megabytes: keep one.
    if (candidate.song_music) drop_other_song_musics(name);
    if (Mix_Chunk* chunk = Mix_LoadWAV(candidate.path.c_str())) {
      voice.chunk.reset(chunk);
      voice.path = candidate.path;
      voice.song_music = candidate.song_music;
      return true;
    }
    failures += (failures.empty() ? "" : "; ") + candidate.path + ": " + SDL_GetError();
  }
  voice.unreadable = true;
  say_once(name, failures.empty() ? "no file for the sound \"" + name + "\"; it stays silent"
                                  : "cannot read the sound \"" + name + "\" (" + failures + "); it stays silent");
  return false;
}

void SdlSound::drop_other_song_musics(const std::string& keep) {
  for (auto& [name, voice] : voices_) {
    if (name == keep || !voice.song_music || !voice.chunk) continue;
    if (voice.channel >= 0) release_channel(voice.channel);
    voice.chunk.reset();
    voice.path.clear();
    voice.song_music = false;
  }
}

int SdlSound::claim_channel(Voice& voice, int priority) {
  // Playing again restarts the sound on its own channel.
  if (voice.channel >= 0) return voice.channel;
  for (size_t c = 0; c < owners_.size(); ++c) {
    if (!Mix_Playing(static_cast<int>(c))) {
      release_channel(static_cast<int>(c));
      return static_cast<int>(c);
    }
  }
  const int victim = lowest_priority_channel();
  if (victim < 0 || find(owners_[static_cast<size_t>(victim)])->priority >= priority) return -1;
  release_channel(victim);
  return victim;
}

int SdlSound::lowest_priority_channel() const {
  int lowest = -1;
  const Voice* lowest_voice = nullptr;
  for (size_t c = 0; c < owners_.size(); ++c) {
    const Voice* voice = find(owners_[c]);
    if (!voice) continue;
    const bool lower = !lowest_voice || voice->priority < lowest_voice->priority ||
                       (voice->priority == lowest_voice->priority && voice->started < lowest_voice->started);
    if (lower) {
      lowest = static_cast<int>(c);
      lowest_voice = voice;
    }
  }
  return lowest;
}

void SdlSound::release_channel(int channel) {
  std::string& owner = owners_[static_cast<size_t>(channel)];
  if (Voice* voice = find(owner); voice && voice->channel == channel) voice->channel = -1;
  owner.clear();
  Mix_HaltChannel(channel);
}

void SdlSound::start_on(int channel, Voice& voice, bool loop) {
  // Halting takes the mixer's lock and removes the channel's effects, so no
  // callback touches the counter between the reset and the new start.
  Mix_HaltChannel(channel);
  mixed_[static_cast<size_t>(channel)].store(0);
  Mix_UnregisterAllEffects(channel);
  Mix_RegisterEffect(channel, count_mixed, nullptr, &mixed_[static_cast<size_t>(channel)]);
  Mix_Volume(channel, volume_of(voice.gain));
  if (Mix_PlayChannel(channel, voice.chunk.get(), loop ? -1 : 0) < 0) release_channel(channel);
}

bool SdlSound::holds_playing_channel(const Voice& voice) const {
  // Paused channels count as playing for SDL_mixer too.
  return voice.channel >= 0 && Mix_Playing(voice.channel) != 0;
}

void SdlSound::pause(std::string_view name) {
  if (const Voice* voice = find(name); voice && holds_playing_channel(*voice)) Mix_Pause(voice->channel);
}

void SdlSound::resume(std::string_view name) {
  if (const Voice* voice = find(name); voice && holds_playing_channel(*voice)) Mix_Resume(voice->channel);
}

void SdlSound::stop(std::string_view name) {
  if (const Voice* voice = find(name); voice && voice->channel >= 0) release_channel(voice->channel);
}

void SdlSound::set_gain(std::string_view name, double gain) {
  if (!open_ || !usable_name(name)) return;
  Voice& voice = voices_[std::string(name)];
  voice.gain = usable_gain(gain);
  if (voice.channel >= 0) Mix_Volume(voice.channel, volume_of(voice.gain));
}

double SdlSound::position(std::string_view name) const {
  const Voice* voice = find(name);
  if (!voice || !holds_playing_channel(*voice)) return -1;
  uint64_t bytes = mixed_[static_cast<size_t>(voice->channel)].load();
  if (voice->loop && voice->chunk->alen > 0) bytes %= voice->chunk->alen;
  return static_cast<double>(bytes) / bytes_per_second_;
}

bool SdlSound::playing(std::string_view name) const {
  const Voice* voice = find(name);
  return voice && holds_playing_channel(*voice);
}

std::string SdlSound::loaded_path(std::string_view name) const {
  const Voice* voice = find(name);
  return voice && voice->chunk ? voice->path : std::string();
}

double SdlSound::length(std::string_view name) const {
  const Voice* voice = find(name);
  if (!voice || !voice->chunk || bytes_per_second_ <= 0) return -1;
  return static_cast<double>(voice->chunk->alen) / bytes_per_second_;
}

void SdlSound::say_once(const std::string& name, const std::string& message) {
  if (reported_.insert(name).second) std::fprintf(stderr, "lajur: %s\n", message.c_str());
}

}  // namespace lajur::desktop
