// The desktop sound service's test fixture: a service on SDL's dummy audio
// driver over a folder of generated sounds, and a meter on everything the
// mixer puts out. The dummy driver keeps no real time (it runs a few percent
// fast), so every wait is on audio the mixer has mixed: the mixer's own clock.
#pragma once

#if defined(LAJUR_HAVE_SDL_SOUND) && defined(LAJUR_MUSIC_ASSET_DIR)

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assetgen/music/vorbis_io.hpp"
#include "platform/desktop/sound/sdl_sound.hpp"
#include "tests/test_support.hpp"

namespace lajur::test {

using lajur::desktop::SdlSound;
namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr double kBytesPerSecond = kRate * 2 * 2;  // stereo, 16 bit
constexpr double kFullScale = 32767;
constexpr double kSineLevel = 0.5;
constexpr double kBuffer = 512.0 / kRate;  // the most the mixer mixes at once

inline void write_sine(const fs::path& path, double seconds, double hertz) {
  fs::create_directories(path.parent_path());
  lajur::music::StereoBuffer audio;
  const size_t frames = static_cast<size_t>(std::lround(seconds * kRate));
  for (size_t i = 0; i < frames; ++i) {
    const float sample = static_cast<float>(kSineLevel * std::sin(2 * M_PI * hertz * double(i) / kRate));
    audio.left.push_back(sample);
    audio.right.push_back(sample);
  }
  lajur::music::write_ogg(path.string(), audio, kRate);
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string built_asset(const std::string& relative) { return std::string(LAJUR_ASSET_DIR) + "/" + relative; }

// What the mixer has put out: its total, the loudest sample of each side
// since the last reset, and, while capturing, the samples themselves.
struct MixerMeter {
  std::atomic<uint64_t> bytes{0};
  std::atomic<int> peak{0}, peak_left{0}, peak_right{0};
  std::vector<int16_t> captured;  // interleaved stereo, sized before capturing
  std::atomic<size_t> captured_samples{0};
  std::atomic<bool> capturing{false};

  static void raise(std::atomic<int>& to, int loudest) {
    int seen = to.load();
    while (loudest > seen && !to.compare_exchange_weak(seen, loudest)) {
    }
  }
  static void listen(void* meter, Uint8* stream, int length) {
    auto* self = static_cast<MixerMeter*>(meter);
    const auto* samples = reinterpret_cast<const Sint16*>(stream);
    int left = 0, right = 0;
    for (int i = 0; i + 1 < length / 2; i += 2) {
      left = std::max(left, std::abs(int(samples[i])));
      right = std::max(right, std::abs(int(samples[i + 1])));
    }
    raise(self->peak, std::max(left, right));
    raise(self->peak_left, left);
    raise(self->peak_right, right);
    if (self->capturing) {
      size_t at = self->captured_samples.load();
      for (int i = 0; i < length / 2 && at < self->captured.size(); ++i) self->captured[at++] = samples[i];
      self->captured_samples = at;
    }
    self->bytes += static_cast<uint64_t>(length);
  }
  double seconds() const { return double(bytes.load()) / kBytesPerSecond; }
  // Keeps the next `seconds` of output, from the next mix on.
  void capture(double seconds) {
    capturing = false;
    captured.assign(static_cast<size_t>(seconds * kRate) * 2, 0);
    captured_samples = 0;
    capturing = true;
  }
  bool captured_all() const { return captured_samples.load() >= captured.size(); }
};

class SdlSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* driver = std::getenv("SDL_AUDIODRIVER")) saved_driver_ = driver;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    write_sine(assets_.path() / "sounds/beep.ogg", 0.25, 440);
    write_sine(assets_.path() / "sounds/long_tone.ogg", 1.5, 330);
    write_sine(assets_.path() / "music/song_one.ogg", 0.3, 220);
    write_sine(assets_.path() / "music/song_two.ogg", 0.4, 262);
    start(assets_.str());
    if (!sound().audio_open()) GTEST_SKIP() << "SDL cannot start audio, not even on its dummy driver";
  }

  void TearDown() override {
    stop_service();
    if (saved_driver_) {
      setenv("SDL_AUDIODRIVER", saved_driver_->c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
  }

  void start(const std::string& asset_dir, int channels = SdlSound::kDefaultChannels) {
    stop_service();
    sound_ = std::make_unique<SdlSound>(asset_dir, data_.str(), channels);
    if (sound_->audio_open()) Mix_SetPostMix(MixerMeter::listen, &meter_);
  }

  void stop_service() {
    if (sound_ && sound_->audio_open()) Mix_SetPostMix(nullptr, nullptr);
    sound_.reset();
  }

  SdlSound& sound() { return *sound_; }

  // Waits until `done` holds; false once the mixer has mixed `limit` seconds more without it.
  template <class Done>
  bool wait_until(Done done, double limit = 1.0) {
    const double until = meter_.seconds() + limit;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      // The wall clock only guards against a mixer that stopped altogether.
      if (meter_.seconds() > until || std::chrono::steady_clock::now() > give_up) return false;
      SDL_Delay(1);
    }
    return true;
  }

  bool wait_mixed(double seconds) {
    const double until = meter_.seconds() + seconds;
    return wait_until([&] { return meter_.seconds() >= until; }, seconds + 0.5);
  }

  // The loudest sample of what is mixed over the next `seconds`, after letting mixes under way finish.
  double loudness_over(double seconds) {
    wait_mixed(0.025);
    meter_.peak = 0;
    wait_mixed(seconds);
    return meter_.peak.load() / kFullScale;
  }
  // The same for the left and the right side apart.
  std::pair<double, double> sides_over(double seconds) {
    wait_mixed(0.025);
    meter_.peak_left = meter_.peak_right = 0;
    wait_mixed(seconds);
    return {meter_.peak_left.load() / kFullScale, meter_.peak_right.load() / kFullScale};
  }

  lajur::test::TempDir assets_, data_;
  MixerMeter meter_;

 private:
  std::unique_ptr<SdlSound> sound_;
  std::optional<std::string> saved_driver_;
};

}  // namespace lajur::test

#endif
