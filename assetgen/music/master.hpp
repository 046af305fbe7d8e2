// The master stage of a song, as a mastering engineer would set it for a
// phone's speaker and headphones alike: a gentle bus compressor, a gain to
// one loudness for every song, and a limiter that keeps the true peak (the
// peak between samples, where a converter or a codec overshoots) under a
// ceiling. Loudness is measured as EBU R 128 does (K-weighting, gated).
#pragma once

#include "assetgen/music/synth.hpp"

namespace lajur::music {

inline constexpr double kSongLoudness = -10.5;  // LUFS
inline constexpr double kSongTruePeak = -1.0;   // dBTP, in the file the game plays
// The limiter aims a little lower: the codec overshoots some peaks.
inline constexpr double kLimiterCeiling = -3.0;  // dBTP

void master_song(StereoBuffer& mix);
// The codec overshoots some peaks: given what decoding the encoded mix gave,
// brings the mix down around every true peak that came within 0.1 dB of
// kSongTruePeak. False when there was none.
bool pull_down_overshoots(StereoBuffer& mix, const StereoBuffer& decoded);

// Sound effects are short: levelled by their RMS, their samples kept under a ceiling.
inline constexpr double kSoundRms = 0.16;
inline constexpr double kSoundCeiling = 0.89;
void master_sound(StereoBuffer& mix);

// Integrated loudness in LUFS; -70 for silence.
double integrated_loudness(const StereoBuffer& audio);
// The highest peak of the signal four times oversampled, in dBTP.
double true_peak(const StereoBuffer& audio);

void scale(StereoBuffer& audio, double gain);

}  // namespace lajur::music
