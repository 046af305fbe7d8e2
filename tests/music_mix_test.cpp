// The mix as a listener hears it on a phone's speaker or on headphones,
// measured by the test set-up's own tools (ffmpeg's loudness meter, sox):
// loud and even across songs, never over the true-peak ceiling, a lead on
// top, a bass that survives a small speaker, choruses that lift, and drums
// that thump and hiss without a boom or a whistle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "assetgen/music/dsp.hpp"
#include "assetgen/music/figures.hpp"
#include "assetgen/music/instruments.hpp"
#include "assetgen/music/synth.hpp"
#include "core/catalogue.hpp"
#include "tests/test_support.hpp"

namespace {

using namespace lajur;
using namespace lajur::music;

struct SongCase {
  std::string name;
  bool warm_up = false;  // the first song may stay calmer
};

void PrintTo(const SongCase& c, std::ostream* out) { *out << c.name; }

std::vector<SongCase> song_cases() {
  std::vector<SongCase> cases;
  for (const core::SongSlot& slot : core::slots()) {
    if (slot.playable()) cases.push_back({std::string(slot.music), cases.empty()});
  }
  return cases;
}

Song score_of(const std::string& name) {
  return load_score(std::string(LAJUR_MUSIC_SOURCE_DIR) + "/songs/" + name + ".score");
}

class MusicMix : public testing::TestWithParam<SongCase> {};

TEST_P(MusicMix, LoudLiftingAndWithTheLeadOnTop) {
  const SongCase& c = GetParam();
  MixFigures f = measure_mix(score_of(c.name), std::string(LAJUR_ASSET_DIR) + "/music/" + c.name + ".ogg");
  EXPECT_GE(f.integrated, -11.5);
  EXPECT_LE(f.integrated, -9.5);
  EXPECT_LE(f.true_peak, -1.0);
  EXPECT_GE(f.range, c.warm_up ? 2.5 : 4.0) << "loudness range";
  EXPECT_GE(f.chorus_lift, 1.5) << "choruses over verses";
  EXPECT_GE(f.melody_to_mix, -6.0) << "the lead is buried in a chorus";
  EXPECT_LE(f.low_share, 0.3) << "boom: the energy under 80 Hz";
  EXPECT_LE(f.highpass_loss, 3.5) << "thin on a phone: loss through a 300 Hz high-pass";
}

TEST_P(MusicMix, TheBassCarriesThroughASmallSpeaker) {
  test::TempDir dir;
  std::string bass = (dir.path() / "bass.wav").string();
  write_wav(bass, mix_song(score_of(GetParam().name), {Role::kBass}));
  std::vector<Loudness> heard = ebur128(bass, {"", "highpass=f=300"});
  EXPECT_LE(heard[0].integrated - heard[1].integrated, 4.0) << "LU the bass loses through a 300 Hz high-pass";
}

INSTANTIATE_TEST_SUITE_P(EverySong, MusicMix, testing::ValuesIn(song_cases()),
                         [](const testing::TestParamInfo<SongCase>& info) { return info.param.name; });

// [SECTION] the drums

// One stroke of a drum of the kit, alone; each seed gives its own noise,
// as every note of a song has its own.
std::vector<float> stroke(int piece, double seconds, uint64_t seed = 1) {
  Instrument kit;
  kit.type = InstrumentType::kDrums;
  kit.role = Role::kDrums;
  std::vector<float> out(static_cast<size_t>(seconds * kSampleRate), 0.0f);
  add_note(kit, NoteRequest{piece, 1.0, 0.1, seed}, out.data(), out.size());
  return out;
}

// A power spectrum of kSize / 2 bins: of a stroke whole (padded with
// silence), or averaged over half-overlapping Hann windows of a long sound.
constexpr size_t kSize = 8192;
double hz_of_bin(size_t bin) { return double(bin) * kSampleRate / kSize; }
size_t bin_of_hz(double hz) { return static_cast<size_t>(hz * kSize / kSampleRate); }

std::vector<double> whole_spectrum(const std::vector<float>& x, size_t samples) {
  std::vector<std::complex<double>> frame(kSize, 0.0);
  for (size_t i = 0; i < std::min({samples, x.size(), kSize}); ++i) frame[i] = x[i];
  dsp::fft(frame);
  std::vector<double> power(kSize / 2);
  for (size_t k = 0; k < power.size(); ++k) power[k] = std::norm(frame[k]);
  return power;
}

std::vector<double> averaged_spectrum(const std::vector<float>& x) {
  std::vector<double> mean(kSize / 2, 0.0);
  int windows = 0;
  std::vector<std::complex<double>> frame(kSize);
  for (size_t start = 0; start + kSize <= x.size(); start += kSize / 2, ++windows) {
    for (size_t i = 0; i < kSize; ++i) {
      frame[i] = x[start + i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / kSize));
    }
    dsp::fft(frame);
    for (size_t k = 0; k < kSize / 2; ++k) mean[k] += std::norm(frame[k]);
  }
  for (double& p : mean) p /= std::max(windows, 1);
  return mean;
}

double band_power(const std::vector<double>& spectrum, double low_hz, double high_hz) {
  double sum = 0;
  for (size_t k = bin_of_hz(low_hz); k < std::min(spectrum.size(), bin_of_hz(high_hz)); ++k) sum += spectrum[k];
  return sum;
}

TEST(MusicDrums, CymbalsAndHatsRingNoFixedTone) {
  // A tone shows as a line far above the noise around it; noise's spectrum,
  // averaged over many windows, stays within a few dB of its neighbourhood.
  for (int piece : {kCrash, kRide, kOpenHat, kHat}) {
    std::vector<float> strokes;
    for (int n = 0; n < 24; ++n) {
      std::vector<float> one = stroke(piece, 0.5, 100 + n);
      strokes.insert(strokes.end(), one.begin(), one.end());
    }
    std::vector<double> spectrum = averaged_spectrum(strokes);
    const size_t reach = bin_of_hz(500);
    double worst = -100, worst_hz = 0;
    for (size_t k = bin_of_hz(2000); k < bin_of_hz(16000); ++k) {
      std::vector<double> around(spectrum.begin() + static_cast<long>(k - reach),
                                 spectrum.begin() + static_cast<long>(k + reach));
      std::nth_element(around.begin(), around.begin() + static_cast<long>(reach), around.end());
      double above = 10 * std::log10(spectrum[k] / around[reach]);
      if (above > worst) {
        worst = above;
        worst_hz = hz_of_bin(k);
      }
    }
    EXPECT_LT(worst, 6.0) << "drum piece " << piece << " rings at " << worst_hz << " Hz, " << worst
                          << " dB over the noise";
  }
}

TEST(MusicDrums, TheKickHasAClickAndABodyButNoBoom) {
  std::vector<float> kick = stroke(kKick, 0.5);
  std::vector<double> spectrum = whole_spectrum(kick, kick.size());
  size_t body = bin_of_hz(20);
  for (size_t k = bin_of_hz(20); k < bin_of_hz(200); ++k) {
    if (spectrum[k] > spectrum[body]) body = k;
  }
  EXPECT_GE(hz_of_bin(body), 55.0);
  EXPECT_LE(hz_of_bin(body), 100.0);
  EXPECT_LT(band_power(spectrum, 0, 50) / band_power(spectrum, 0, 24000), 0.01) << "sub-bass boom";
  // The click: the first 10 ms carry sound above 2 kHz.
  std::vector<double> attack = whole_spectrum(kick, kSampleRate / 100);
  EXPECT_GT(band_power(attack, 2000, 12000) / band_power(attack, 0, 24000), 0.02) << "no click";
}

}  // namespace
