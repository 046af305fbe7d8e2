// The deterministic backend: no window and no audio device. Sound keeps a
// virtual playback clock and records every call; the device answers from the
// script (network state, message-box answers) and records what the game
// asked of it. Every run with the same input gives the same output.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/device.hpp"
#include "platform/device/input.hpp"
#include "platform/headless/script.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::headless {

struct SoundEvent {
  std::string sound, event;  // event: play, loop, pause, resume, stop, gain
  std::string stem;          // a gain of one stem of a music; empty for the whole sound
  double value = 0;
  bool has_value = false;
};

class HeadlessSound final : public Sound {
 public:
  void play(std::string_view name, bool loop, int priority) override;
  void pause(std::string_view name) override;
  void resume(std::string_view name) override;
  void stop(std::string_view name) override;
  void set_gain(std::string_view name, double gain) override;
  double position(std::string_view name) const override;
  bool playing(std::string_view name) const override;
  void set_stems(std::string_view name, std::vector<Stem> stems) override;
  void set_stem_gain(std::string_view name, std::string_view role, double gain) override;
  // Ready unless a test says otherwise (a music on its way over a slow
  // network, or that cannot be had, as a song's music offline is on the web):
  // the virtual clock has every sound at hand.
  Availability availability(std::string_view name) const override;
  void set_availability(std::string_view name, Availability a) { voice(name).availability = a; }

  // A sound stops by itself after this many seconds (unknown lengths never end).
  void set_length(std::string_view name, double seconds);
  double gain(std::string_view name) const;
  bool paused(std::string_view name) const;
  const std::vector<Stem>& stems(std::string_view name) const;
  double stem_gain(std::string_view name, std::string_view role) const;
  // The virtual clock: one frame of playback.
  void advance(double seconds);

  std::vector<SoundEvent> events;  // since the last clear

 private:
  struct Voice {
    bool playing = false, paused = false, loop = false;
    double position = 0, gain = 1, length = -1;
    std::vector<Stem> stems;
    std::map<std::string, double, std::less<>> stem_gains;
    Availability availability = Availability::kReady;
  };
  Voice& voice(std::string_view name);
  void record(std::string_view name, const char* event, double value, bool has_value);
  std::map<std::string, Voice, std::less<>> voices_;
};

struct BannerCall {
  std::string call;  // init, add, move
  std::vector<std::string> text_args;
  std::vector<double> number_args;
};

class HeadlessDevice final : public Device {
 public:
  void haptic(int effect) override { haptics.push_back(effect); }
  bool network_connected() override { return network; }
  void open_url(const std::string& url) override { urls.push_back(url); }
  bool message_box(const std::string& text, bool with_cancel) override;
  void banner_init(const std::string& unit_id) override;
  void banner_add(const std::string& unit_id, int size_code) override;
  void banner_move(double x, double y) override;
  void quit() override { quit_asked = quit_now = true; }
  bool quit_requested() const override { return quit_asked; }

  void clear_frame_records();

  bool network = true;
  std::deque<bool> answers;  // the next message boxes' answers; unanswered ones are confirmed
  std::vector<int> haptics;
  std::vector<std::string> urls, messages;
  std::vector<BannerCall> banner;
  bool quit_now = false;  // asked during the current frame

 private:
  bool quit_asked = false;
};

// The backend's services and its virtual clock: a frame is 1/60 s of playback.
struct Backend {
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  HeadlessSound sound;
  HeadlessDevice device;

  // A script action: input goes to `input`, the bot's switch to `autoplay`,
  // the network and message-box answers to the device.
  void apply(const ScriptAction& action, InputFeed& input, const std::function<void(bool on)>& autoplay);
  // After a frame was dumped: what it asked for is forgotten, its room
  // change (`room_change`) belongs to the next frame, then playback moves on.
  void end_frame(const std::function<void()>& room_change);
};

// The runner's loop: frames 0 to frames - 1 (or until the game quits), the
// script's actions applied at the start of their frame.
struct RunDesc {
  long frames = -1;
  std::vector<ScriptAction> script;
  InputFeed::Sink event;
  std::function<void(bool on)> autoplay;
  std::function<void(long frame)> frame;  // up to the frame's drawing; its dump belongs here
  std::function<void()> finish;           // the frame's end (Backend::end_frame)
  std::function<void()> quit;             // the game asked to quit in the frame just ended
};
void run(Backend& backend, const RunDesc& desc);

}  // namespace lajur::headless
