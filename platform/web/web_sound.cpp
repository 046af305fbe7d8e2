/*
 * Turns the game's sound names into files or addresses and passes playback on to the page's audio
 * through the lajur_audio calls. A name is tried as music first, which may have several stems, and
 * then as a single effect from the asset folder. The page is told of a music's stems before it is
 * played, prefetched or has its gain set, and again only when they have changed. Stems set by the
 * game therefore have to be in place before the play that should use them.
 */
#include "platform/web/web_sound.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/sound/stems.hpp"
#include "platform/web/page_calls.hpp"

namespace lajur::web {

namespace {

// What a browser decodes: OGG Vorbis anywhere (in wasm where it must), and
// what decodeAudioData reads, which every browser does for MP3 and most for Opus.
const std::vector<std::string_view> kExtensions = {".ogg", ".opus", ".mp3"};

// Names come from the game's tables; anything that could leave the sound folders is refused.
bool usable_name(std::string_view name) {
  // The name becomes part of a path and also of a web address, where ?, # and % have meanings of
  // their own. A dot inside a name is fine, so "a.b" passes while "../a" fails on its slash; "."
  // and ".." have no such character and are tested by themselves.
  return !name.empty() && name.find_first_of("/\\?#%") == std::string_view::npos && name != "." && name != "..";
}

// With the error_code a missing or unreadable path gives false instead of throwing.
bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// rfind from position 0 looks only at the start, so "blob:" further into a path does not count.
bool is_url(const std::string& file) { return file.rfind("blob:", 0) == 0 || file.find("://") != std::string::npos; }

// The page's form of a music's stems: fields split by 0x1f, records by 0x1e.
std::string encoded(const std::vector<MusicSource>& stems) {
  // The separator goes between records, not after the last. A stem "song" in a.ogg gives song,
  // 0x1f, a.ogg, 0x1f, 0; a second stem would follow after 0x1e.
  std::string out;
  for (const MusicSource& m : stems) {
    if (!out.empty()) out += '\x1e';
    out += m.role + '\x1f' + m.source.where + '\x1f' + (m.source.from_url ? "1" : "0");
  }
  return out;
}

}  // namespace

// The first place that has anything wins and sources are never mixed: the stems set by the game, a
// folder of stems in the data folder, one .ogg there, then the site's music. An empty result means
// the name is not music.
std::vector<MusicSource> find_music(std::string_view name, const std::vector<Stem>& stems_set,
                                    const std::string& data_dir, const std::vector<std::string>& song_music) {
  std::vector<MusicSource> found;
  if (!usable_name(name)) return found;
  const auto add = [&](const std::vector<Stem>& stems) {
    for (const Stem& s : stems) found.push_back({s.role, {s.file, is_url(s.file)}});
  };
  // Set stems are taken as given, without a look at whether their files exist.
  if (!stems_set.empty()) {
    add(stems_set);
    return found;
  }
  const std::string own = data_dir + "/music/" + std::string(name);
  add(stems_in_folder(own, kExtensions));
  if (!found.empty()) return found;
  if (is_file(own + ".ogg")) return {{"song", {own + ".ogg", false}}};
  // A site's song is known only by this list; nothing is fetched here to check it.
  if (std::find(song_music.begin(), song_music.end(), name) != song_music.end())
    return {{"song", {"music/" + std::string(name) + ".ogg", true}}};
  return found;
}

// An empty `where` means nothing was found. Music with several stems is represented by its first
// one, and stems set by the game are not seen here.
SoundSource find_sound(std::string_view name, const std::string& data_dir, const std::string& asset_dir,
                       const std::vector<std::string>& song_music) {
  if (!usable_name(name)) return {};
  if (const std::vector<MusicSource> music = find_music(name, {}, data_dir, song_music); !music.empty())
    return music.front().source;
  const std::string file = asset_dir + "/sounds/" + std::string(name) + ".ogg";
  if (is_file(file)) return {file, false};
  return {};
}

WebSound::WebSound(std::string data_dir, std::string asset_dir, std::vector<std::string> song_music)
    : data_dir_(std::move(data_dir)), asset_dir_(std::move(asset_dir)), song_music_(std::move(song_music)) {}

// False tells the caller to try the name as an effect. The sources are looked up on every call, so
// a file added or stems changed since the last one are noticed.
bool WebSound::define_music(std::string_view name) {
  const auto set = stems_.find(name);
  const std::vector<MusicSource> stems =
      find_music(name, set == stems_.end() ? std::vector<Stem>{} : set->second, data_dir_, song_music_);
  if (stems.empty()) return false;
  const std::string text = encoded(stems);
  auto told = defined_.find(name);
  // Compared as encoded text, so repeated calls with the same stems do not define the music again.
  if (told == defined_.end() || told->second != text) {
    lajur_audio_define(std::string(name).c_str(), text.c_str());
    defined_[std::string(name)] = text;
  }
  return true;
}

bool WebSound::source_of(std::string_view name, SoundSource* source) {
  *source = find_sound(name, data_dir_, asset_dir_, song_music_);
  if (!source->where.empty()) return true;
  // insert() reports whether the name is new, so a missing sound is logged once and not at each
  // play.
  if (reported_.insert(std::string(name)).second)
    std::fprintf(stderr, "lajur: no file for the sound \"%.*s\"; it stays silent\n", static_cast<int>(name.size()),
                 name.data());
  return false;
}

void WebSound::play(std::string_view name, bool loop, int /*priority*/) {
  // The source stays empty for music, since the page already has its stems from define_music().
  if (define_music(name)) return lajur_audio_play(std::string(name).c_str(), "", 0, loop);
  SoundSource source;
  if (!source_of(name, &source)) return;
  lajur_audio_play(std::string(name).c_str(), source.where.c_str(), source.from_url, loop);
}

void WebSound::preload(std::string_view name) {
  if (define_music(name)) return lajur_audio_prefetch(std::string(name).c_str(), "", 0);
  SoundSource source;
  if (source_of(name, &source)) lajur_audio_prefetch(std::string(name).c_str(), source.where.c_str(), source.from_url);
}

// The folder's file names are the sound names: "hit.ogg" is preloaded as "hit". With the
// error_code a missing folder means no effects, not an exception.
void WebSound::preload_effects() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(asset_dir_ + "/sounds", error))
    if (entry.path().extension() == ".ogg") preload(entry.path().stem().string());
}

Availability WebSound::availability(std::string_view name) const {
  // Set stems are counted separately because find_sound() does not look at them.
  if (find_sound(name, data_dir_, asset_dir_, song_music_).where.empty() && !stems_.count(name))
    return Availability::kMissing;
  switch (lajur_audio_availability(std::string(name).c_str())) {
    case 0: return Availability::kReady;
    case 2: return Availability::kMissing;
    // Any other answer counts as still loading, so a caller does not take the sound for ready or
    // missing.
    default: return Availability::kLoading;
  }
}

void WebSound::set_stems(std::string_view name, std::vector<Stem> stems) {
  if (!usable_name(name)) return;
  // An empty list removes the override, so the next lookup goes back to the data folder and the
  // site's music.
  if (stems.empty()) stems_.erase(std::string(name));
  else stems_[std::string(name)] = std::move(stems);
  // The page learns of it when the music is next opened.
}

void WebSound::set_stem_gain(std::string_view name, std::string_view role, double gain) {
  // Defined first, so the page knows the stems before a gain for one of them arrives.
  define_music(name);
  lajur_audio_stem_gain(std::string(name).c_str(), std::string(role).c_str(),
                        gain >= 0 ? (gain < 1 ? gain : 1.0) : 0.0);
}

// A string_view need not end in a zero byte, so the name is copied into a string before it goes to
// the page.
void WebSound::pause(std::string_view name) { lajur_audio_pause(std::string(name).c_str()); }
void WebSound::resume(std::string_view name) { lajur_audio_resume(std::string(name).c_str()); }
void WebSound::stop(std::string_view name) { lajur_audio_stop(std::string(name).c_str()); }

void WebSound::set_gain(std::string_view name, double gain) {
  // Web Audio could amplify; the game never means to. NaN lands on silence.
  define_music(name);
  // NaN fails the first comparison and so becomes 0, as -0.5 does; 1.5 becomes 1.
  lajur_audio_gain(std::string(name).c_str(), gain >= 0 ? (gain < 1 ? gain : 1.0) : 0.0);
}

double WebSound::position(std::string_view name) const { return lajur_audio_position(std::string(name).c_str()); }
bool WebSound::playing(std::string_view name) const { return lajur_audio_playing(std::string(name).c_str()) != 0; }

}  // namespace lajur::web
