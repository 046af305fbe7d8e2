/*
 * Turns a score into one scaled audio buffer per part, paired with a stem name. Names are handed
 * out first, so a role with too many parts throws before audio is mixed. One gain is then measured
 * on the full mix and applied to the parts as they are mixed again, one at a time.
 */
#include "assetgen/music/stems.hpp"

#include <cmath>
#include <map>

#include "assetgen/music/master.hpp"

namespace lajur::music {

namespace {

// The names a song folder has for the parts of each role, in the order they take them.
const std::map<Role, std::vector<std::string>> kNames = {
    {Role::kDrums, {"drums", "drums_1", "drums_2", "drums_3", "drums_4"}},
    {Role::kBass, {"bass"}},
    {Role::kChords, {"keys", "rhythm", "song"}},
    {Role::kLead, {"guitar"}},
    {Role::kEffect, {"crowd"}},
};

}  // namespace

std::vector<std::string> stem_names(const Song& song) {
  std::map<Role, size_t> taken;
  std::vector<std::string> names;
  for (const Part& part : song.parts) {
    const std::vector<std::string>& choices = kNames.at(part.instrument.role);
    // A reference into the map, so the increment below is kept: the first drums part takes drums,
    // the next drums_1.
    size_t& n = taken[part.instrument.role];
    if (n == choices.size())
      throw ScoreError(song.file + ":" + std::to_string(part.instrument.line) + ": no stem name is left for this " +
                       std::string(role_name(part.instrument.role)) + " part");
    names.push_back(choices[n++]);
  }
  return names;
}

double stem_gain(const Song& song) {
  const StereoBuffer whole = mix_song(song);
  if (rms(whole) <= 0) return 1;
  // Decibels to an amplitude factor: a mix 6 dB under the target gives 10^(6/20), about 2.
  return std::pow(10.0, (kSongLoudness - integrated_loudness(whole)) / 20);
}

std::vector<RenderedStem> render_stems(const Song& song) {
  const std::vector<std::string> names = stem_names(song);
  const double gain = stem_gain(song);
  std::vector<RenderedStem> stems;
  for (size_t p = 0; p < song.parts.size(); ++p) {
    // Parts are matched by address, so two with equal contents still give separate stems.
    StereoBuffer audio = mix_parts(song, [&](const Part& part) { return &part == &song.parts[p]; });
    for (size_t i = 0; i < audio.frames(); ++i) {
      audio.left[i] = static_cast<float>(audio.left[i] * gain);
      audio.right[i] = static_cast<float>(audio.right[i] * gain);
    }
    stems.push_back({names[p], std::move(audio)});
  }
  return stems;
}

}  // namespace lajur::music
