/*
 * Plays named sounds along two paths: one music at a time, streamed from its files by a hook on
 * the audio thread, and effects, loaded whole and played on SDL_mixer channels. play tries a name
 * as music first and falls back to an effect, then claims a channel by priority. music_mutex_
 * guards what the hook shares with the callers, while the effects' byte counters are atomics. A
 * name that could not be read is remembered in unreadable_ and stays silent until set_stems clears
 * it. Positions come from what was mixed, not from a clock started at play.
 */
#include "platform/desktop/sound/sdl_sound.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/sound/stems.hpp"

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
  // Relaxed is enough, for the number stands alone and orders no other data.
  static_cast<std::atomic<uint64_t>*>(counter)->fetch_add(static_cast<uint64_t>(length), std::memory_order_relaxed);
}

// Leaves the audio subsystem shut on failure, so that a second call starts it afresh and can pick
// another driver.
bool open_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // The final 0 allows no change of format, so the callbacks can count on 16-bit stereo.
  if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, kOutputChannels, kBufferFrames, nullptr, 0) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

// The mixer cannot amplify; NaN compares false, so it lands on silence rather than on full volume.
double usable_gain(double gain) { return gain >= 0 ? std::min(gain, 1.0) : 0.0; }

// Scales 0 to 1 onto the mixer's whole steps, 0 to 128: a gain of 0.5 gives 64 and 0.3 gives 38.
int volume_of(double gain) { return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)); }

// Names come from the game's tables; anything that could leave the sound folders is refused.
bool usable_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..";
}

// The error code keeps a path that cannot be examined from throwing; it counts as no file.
bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Several stems together can go beyond full scale, and without the clamp they would wrap round
// into loud noise. 2.0 becomes 32767 and -1.0 becomes -32767.
int16_t to_sample(float value) {
  const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
  return static_cast<int16_t>(std::lround(scaled));
}

}  // namespace

void SdlSound::ChunkDeleter::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

SdlSound::SdlSound(std::string asset_dir, std::string data_dir, int channels)
    : asset_dir_(std::move(asset_dir)), data_dir_(std::move(data_dir)) {
  // The exchange tests and claims in one step. The one that loses returns with the flag still set,
  // since it belongs to the other service.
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
  // Sized once and not resized afterwards, because each channel's effect callback is given the
  // address of its counter.
  mixed_ = std::make_unique<std::atomic<uint64_t>[]>(owners_.size());
  // Comes last, as the audio thread may call the hook at once and it uses the rate and the buffers
  // of this object.
  Mix_HookMusic(&SdlSound::mix_music, this);
}

SdlSound::~SdlSound() {
  // A service that opened nothing must not close the device or clear the flag, which another one
  // may hold.
  if (!open_) return;
  // The hook goes first, so the audio thread no longer enters this object; then the channels stop
  // before their chunks are freed, and the device closes last.
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltChannel(-1);
  voices_.clear();
  close_music();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_service_live = false;
}

// Tries the real device, then SDL's dummy driver, under which sounds still advance and report
// positions though nothing is heard. False only when both fail.
bool SdlSound::open_audio() {
  open_ = open_device();
  if (!open_) {
    // SDL does not fall back to its dummy driver by itself; the game goes on silent.
    const std::string reason = SDL_GetError();
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    open_ = open_device();
    // The override was for that one attempt; left in place it would also decide later openings in
    // the process.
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
  rate_ = frequency;
  // Turns byte counts into seconds: 48000 frames of 2 channels at 2 bytes each are 192000 bytes a
  // second.
  bytes_per_second_ = frequency * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
  const char* name = SDL_GetCurrentAudioDriver();
  driver_ = name ? name : "";
  return true;
}

// [SECTION] Finding and opening

SdlSound::Voice* SdlSound::find(std::string_view name) {
  auto it = voices_.find(name);
  return it == voices_.end() ? nullptr : &it->second;
}

const SdlSound::Voice* SdlSound::find(std::string_view name) const {
  auto it = voices_.find(name);
  return it == voices_.end() ? nullptr : &it->second;
}

double SdlSound::gain_of(std::string_view name) const {
  auto it = gains_.find(name);
  return it == gains_.end() ? 1.0 : it->second;
}

// The places a song may come from, best first: stems set for the name, which shut out all others;
// then a folder of stems in the data directory, single files there in each decodable extension,
// and last the game's own .ogg.
std::vector<std::vector<Stem>> SdlSound::music_candidates(const std::string& name) const {
  if (auto set = stems_.find(name); set != stems_.end()) return {set->second};
  std::vector<std::vector<Stem>> candidates;
  const std::string own = data_dir_ + "/music/" + name;
  if (std::vector<Stem> stems = stems_in_folder(own, decodable_extensions()); !stems.empty())
    candidates.push_back(std::move(stems));
  for (std::string_view extension : decodable_extensions())
    if (is_file(own + std::string(extension))) candidates.push_back({{"song", own + std::string(extension)}});
  if (const std::string ours = asset_dir_ + "/music/" + name + ".ogg"; is_file(ours))
    candidates.push_back({{"song", ours}});
  return candidates;
}

// Takes the first candidate with at least one readable stem. No candidates at all is no failure:
// it returns false without a report, so the caller can try the name as an effect.
bool SdlSound::open_music(const std::string& name) {
  std::string failures;
  for (const std::vector<Stem>& stems : music_candidates(name)) {
    std::string problems;
    std::unique_ptr<MusicStream> stream = MusicStream::open(stems, rate_, &problems);
    if (!problems.empty()) failures += (failures.empty() ? "" : "; ") + problems;
    if (!stream) continue;
    // Gains may be set before the music is opened, so the stored ones are put on each new stream.
    if (auto gains = stem_gains_.find(name); gains != stem_gains_.end())
      for (const auto& [role, gain] : gains->second) stream->set_stem_gain(role, gain);
    // The old music is let go only now that the new one has opened; if none opens, it stays. The
    // slow opening of files is done without the lock, so the audio thread is not held up.
    close_music();
    std::lock_guard lock(music_mutex_);
    music_ = Music{.name = name, .stream = std::move(stream), .gain = usable_gain(gain_of(name))};
    return true;
  }
  if (!failures.empty()) {
    unreadable_.insert(name);
    say_once(name, "cannot read the music \"" + name + "\" (" + failures + "); it stays silent");
  }
  return false;
}

void SdlSound::close_music() {
  // Declared outside the locked block so that the stream, with its files and converters, is
  // destroyed after the mutex is released and the hook need not wait for it.
  std::unique_ptr<MusicStream> closing;
  {
    std::lock_guard lock(music_mutex_);
    closing = std::move(music_.stream);
    music_ = Music{};
  }
}

// Both outcomes are kept in the voice: the chunk for later plays, or the unreadable mark, which
// saves looking for the file again.
bool SdlSound::load_effect(const std::string& name, Voice& voice) {
  if (voice.unreadable) return false;
  const std::string path = asset_dir_ + "/sounds/" + name + ".ogg";
  std::string failure;
  if (is_file(path)) {
    if (Mix_Chunk* chunk = Mix_LoadWAV(path.c_str())) {
      voice.chunk.reset(chunk);
      voice.path = path;
      return true;
    }
    failure = path + ": " + SDL_GetError();
  }
  voice.unreadable = true;
  unreadable_.insert(name);
  say_once(name, failure.empty() ? "no file for the sound \"" + name + "\"; it stays silent"
                                 : "cannot read the sound \"" + name + "\" (" + failure + "); it stays silent");
  return false;
}

// Does the opening part of play without starting anything. As one music is held at a time,
// preloading a second one closes the first.
void SdlSound::preload(std::string_view name) {
  if (!open_ || !usable_name(name)) return;
  const std::string key(name);
  if ((is_open_music(key) && !music_.stale) || unreadable_.count(key)) return;
  if (Voice* voice = find(key); voice && voice->chunk) return;
  if (!open_music(key)) load_effect(key, voices_[key]);
}

Availability SdlSound::availability(std::string_view name) const {
  // A name counts as missing only after an attempt to load it has failed, so one that was not
  // tried yet is reported ready.
  if (!open_ || !usable_name(name) || unreadable_.count(name)) return Availability::kMissing;
  return Availability::kReady;  // files open in a moment, in the frame that plays them
}

void SdlSound::set_stems(std::string_view name, std::vector<Stem> stems) {
  if (!usable_name(name)) return;
  const std::string key(name);
  if (stems.empty()) stems_.erase(key);
  else stems_[key] = std::move(stems);
  // New stems may be readable where the old were not, so past failures are forgotten and a new one
  // may be reported again.
  unreadable_.erase(key);
  if (Voice* voice = find(key)) voice->unreadable = false;
  reported_.erase(key);
  std::lock_guard lock(music_mutex_);
  // Marked and not closed: the music goes on with its old stems until the next play or preload
  // opens the new ones.
  if (music_.name == key) music_.stale = true;
}

// [SECTION] Music

void SdlSound::start_music(bool loop) {
  std::lock_guard lock(music_mutex_);
  if (music_.state != MusicState::kStopped || music_.frames > 0) music_.stream->rewind();
  music_.state = MusicState::kPlaying;
  music_.loop = loop;
  music_.frames = music_.last_mixed = 0;
}

void SdlSound::mix_music(void* self, uint8_t* stream, int length) {
  // Bytes to stereo frames: two channels of two bytes are 4, so 2048 bytes are 512 frames.
  static_cast<SdlSound*>(self)->mix_music_into(reinterpret_cast<int16_t*>(stream), length / 4);
}

double SdlSound::seconds_now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Runs on the audio thread. When nothing is to be played it leaves the buffer as it came.
void SdlSound::mix_music_into(int16_t* out, int frames) {
  // Taken before the lock, so that a wait for it does not shift the moment the buffer was asked
  // for.
  const double now = seconds_now();
  std::lock_guard lock(music_mutex_);
  Music& m = music_;
  if (!m.stream || m.state != MusicState::kPlaying) return;
  mix_buffer_.assign(static_cast<size_t>(frames) * kOutputChannels, 0.0f);
  int got = m.stream->mix(mix_buffer_.data(), frames, m.gain);
  m.frames += static_cast<uint64_t>(got);
  // Fills the rest of the buffer from the start of the music, several times over if it is shorter
  // than the gap. With 512 frames wanted and 200 left, the new round gives 312 and the position
  // becomes 312.
  while (got < frames && m.loop && m.stream->rewind()) {
    // Round again: the position starts over with the new round's first frame.
    const int more =
        m.stream->mix(mix_buffer_.data() + static_cast<size_t>(got) * kOutputChannels, frames - got, m.gain);
    // Music that gives no frames even after a rewind would keep the audio thread here for ever.
    if (more == 0) break;
    m.frames = static_cast<uint64_t>(more);
    got += more;
  }
  // Frames of the current round in this buffer. The minimum matters after a loop, when the buffer
  // also holds the end of the round before.
  m.last_mixed = std::min(m.frames, static_cast<uint64_t>(got));
  m.mixed_at = now;
  if (got < frames) m.state = MusicState::kStopped;
  // The hook mixes first, into silence.
  for (size_t i = 0; i < mix_buffer_.size(); ++i) out[i] = to_sample(mix_buffer_[i]);
}

// [SECTION] Effects

int SdlSound::claim_channel(Voice& voice, int priority) {
  // Playing again restarts the sound on its own channel.
  if (voice.channel >= 0) return voice.channel;
  // A sound that ended by itself still owns its channel until it is found idle here; releasing it
  // makes the former owner forget the channel.
  for (size_t c = 0; c < owners_.size(); ++c) {
    if (!Mix_Playing(static_cast<int>(c))) {
      release_channel(static_cast<int>(c));
      return static_cast<int>(c);
    }
  }
  const int victim = lowest_priority_channel();
  // Only a strictly lower priority gives way: a sound of priority 2 takes a channel from 1, but
  // not from another 2.
  if (victim < 0 || find(owners_[static_cast<size_t>(victim)])->priority >= priority) return -1;
  release_channel(victim);
  return victim;
}

// Between equal priorities the sound started first is chosen, by the number play gave it.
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
  // The owner's link is cut only if it still points here, so a voice that has another channel
  // keeps it.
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
  // Counts the bytes this channel has mixed, from which position is worked out. It is registered
  // anew for each start, as the mixer drops effects when a channel finishes.
  Mix_RegisterEffect(channel, count_mixed, nullptr, &mixed_[static_cast<size_t>(channel)]);
  Mix_Volume(channel, volume_of(usable_gain(gain_of(owners_[static_cast<size_t>(channel)]))));
  // On failure the channel is given back, or the voice would go on claiming one that plays
  // nothing.
  if (Mix_PlayChannel(channel, voice.chunk.get(), loop ? -1 : 0) < 0) release_channel(channel);
}

bool SdlSound::holds_playing_channel(const Voice& voice) const {
  // Paused channels count as playing for SDL_mixer too.
  return voice.channel >= 0 && Mix_Playing(voice.channel) != 0;
}

// [SECTION] The service's calls

void SdlSound::play(std::string_view name, bool loop, int priority) {
  if (!open_) return;
  const std::string key(name);
  if (!usable_name(name)) {
    say_once(key, "no sound can be named \"" + key + "\"");
    return;
  }
  if (is_open_music(key) && !music_.stale) return start_music(loop);
  if (unreadable_.count(key)) return;
  Voice* known = find(key);
  // A name already loaded as an effect is not looked for as music again, which spares the file
  // search on each key press.
  if (!(known && known->chunk) && open_music(key)) return start_music(loop);
  Voice& voice = voices_[key];
  if (!voice.chunk && !load_effect(key, voice)) return;
  const int channel = claim_channel(voice, priority);
  if (channel < 0) return;  // every channel is taken by a sound of higher or equal priority
  voice.channel = channel;
  voice.priority = priority;
  voice.loop = loop;
  voice.started = ++plays_;
  // Must come before start_on, which finds the gain, and on failure the voice, through the
  // channel's owner.
  owners_[static_cast<size_t>(channel)] = key;
  start_on(channel, voice, loop);
}

void SdlSound::pause(std::string_view name) {
  if (is_open_music(name)) {
    std::lock_guard lock(music_mutex_);
    // Acts on playing music alone, so a pause after the end cannot turn stopped music into paused
    // music that resume would start.
    if (music_.state == MusicState::kPlaying) music_.state = MusicState::kPaused;
    return;
  }
  if (const Voice* voice = find(name); voice && holds_playing_channel(*voice)) Mix_Pause(voice->channel);
}

void SdlSound::resume(std::string_view name) {
  if (is_open_music(name)) {
    std::lock_guard lock(music_mutex_);
    if (music_.state == MusicState::kPaused) music_.state = MusicState::kPlaying;
    return;
  }
  if (const Voice* voice = find(name); voice && holds_playing_channel(*voice)) Mix_Resume(voice->channel);
}

void SdlSound::stop(std::string_view name) {
  if (is_open_music(name)) {
    std::lock_guard lock(music_mutex_);
    music_.state = MusicState::kStopped;
    music_.frames = music_.last_mixed = 0;
    return;
  }
  if (const Voice* voice = find(name); voice && voice->channel >= 0) release_channel(voice->channel);
}

void SdlSound::set_gain(std::string_view name, double gain) {
  if (!open_ || !usable_name(name)) return;
  const double g = usable_gain(gain);
  // Kept by name even when nothing is loaded, so it applies once the sound is played or the music
  // opened.
  gains_[std::string(name)] = g;
  if (is_open_music(name)) {
    std::lock_guard lock(music_mutex_);
    music_.gain = g;
  }
  if (const Voice* voice = find(name); voice && voice->channel >= 0) Mix_Volume(voice->channel, volume_of(g));
}

void SdlSound::set_stem_gain(std::string_view name, std::string_view role, double gain) {
  if (!open_ || !usable_name(name)) return;
  const double g = usable_gain(gain);
  stem_gains_[std::string(name)][std::string(role)] = g;
  if (is_open_music(name)) {
    std::lock_guard lock(music_mutex_);
    music_.stream->set_stem_gain(std::string(role), g);
  }
}

// Seconds heard so far, or -1 when stopped. With 5120 frames mixed at 48000 Hz, 512 of them in the
// latest buffer, and 5 ms gone since, it is 4608 + 240 = 4848 frames, about 0.101 s. The clamp
// keeps the estimate within that buffer if the next mix is late.
double SdlSound::position(std::string_view name) const {
  if (is_open_music(name)) {
    std::lock_guard lock(music_mutex_);
    const Music& m = music_;
    if (m.state == MusicState::kStopped) return -1;
    // What SDL holds of the latest mix is heard from the moment it was
    // asked for until the next mix.
    double heard = static_cast<double>(m.frames - m.last_mixed);
    if (m.last_mixed > 0)
      heard += std::clamp((seconds_now() - m.mixed_at) * rate_, 0.0, static_cast<double>(m.last_mixed));
    return heard / rate_;
  }
  const Voice* voice = find(name);
  if (!voice || !holds_playing_channel(*voice)) return -1;
  uint64_t bytes = mixed_[static_cast<size_t>(voice->channel)].load();
  // The counter runs on through the rounds of a loop. With a chunk of 96000 bytes, 120000 counted
  // leave 24000, which is 0.125 s at 192000 bytes a second.
  if (voice->loop && voice->chunk->alen > 0) bytes %= voice->chunk->alen;
  return static_cast<double>(bytes) / bytes_per_second_;
}

// Where the mixing has got to, without the estimate of what is heard, so it moves in steps of a
// buffer and runs ahead of position. Effects give -1.
double SdlSound::mixed_position(std::string_view name) const {
  if (!is_open_music(name)) return -1;
  std::lock_guard lock(music_mutex_);
  if (music_.state == MusicState::kStopped) return -1;
  return static_cast<double>(music_.frames) / rate_;
}

bool SdlSound::playing(std::string_view name) const {
  if (is_open_music(name)) {
    std::lock_guard lock(music_mutex_);
    // Paused music counts as playing, just as a paused effect does.
    return music_.state != MusicState::kStopped;
  }
  const Voice* voice = find(name);
  return voice && holds_playing_channel(*voice);
}

std::string SdlSound::loaded_path(std::string_view name) const {
  if (is_open_music(name)) return music_.stream->first_file();
  const Voice* voice = find(name);
  return voice && voice->chunk ? voice->path : std::string();
}

// Music may give a negative length when one of its files does not say; an effect must be loaded
// first, or the answer is -1.
double SdlSound::length(std::string_view name) const {
  if (is_open_music(name)) return music_.stream->length_seconds();
  const Voice* voice = find(name);
  if (!voice || !voice->chunk || bytes_per_second_ <= 0) return -1;
  return static_cast<double>(voice->chunk->alen) / bytes_per_second_;
}

void SdlSound::say_once(const std::string& name, const std::string& message) {
  // insert tells whether the name was new, so a sound asked for in every frame prints one line.
  if (reported_.insert(name).second) std::fprintf(stderr, "lajur: %s\n", message.c_str());
}

}  // namespace lajur::desktop
