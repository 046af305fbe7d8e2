/*
 * Simulates sound playback and the device in memory and drives the frame loop. Calls change the
 * state and append to record lists, which stay readable until Backend::end_frame clears them and
 * moves playback on by one frame. run applies a frame's script actions, then calls the frame
 * callback and finish in that order. Voices, the network flag, queued answers and the quit request
 * outlive the frame.
 */
#include "platform/headless/headless.hpp"

namespace lajur::headless {

// Creates a default voice for a new name, so even a stop or a gain set before the first play
// leaves an entry. The const getters use find instead and answer with defaults.
HeadlessSound::Voice& HeadlessSound::voice(std::string_view name) {
  auto it = voices_.find(name);
  if (it == voices_.end()) it = voices_.emplace(std::string(name), Voice{}).first;
  return it->second;
}

void HeadlessSound::record(std::string_view name, const char* event, double value, bool has_value) {
  events.push_back({std::string(name), event, {}, value, has_value});
}

void HeadlessSound::play(std::string_view name, bool loop, int priority) {
  Voice& v = voice(name);
  v.playing = true;
  v.paused = false;
  v.loop = loop;
  v.position = 0;
  record(name, loop ? "loop" : "play", priority, true);
}

void HeadlessSound::pause(std::string_view name) {
  Voice& v = voice(name);
  // Keeps the rule that a paused voice is also a playing one; the event is recorded either way.
  if (v.playing) v.paused = true;
  record(name, "pause", 0, false);
}

void HeadlessSound::resume(std::string_view name) {
  Voice& v = voice(name);
  if (v.playing) v.paused = false;
  record(name, "resume", 0, false);
}

void HeadlessSound::stop(std::string_view name) {
  Voice& v = voice(name);
  v.playing = v.paused = false;
  v.position = 0;
  record(name, "stop", 0, false);
}

void HeadlessSound::set_gain(std::string_view name, double gain) {
  voice(name).gain = gain;
  record(name, "gain", gain, true);
}

// A paused voice still reports where it stands; -1 means unknown, stopped or run out.
double HeadlessSound::position(std::string_view name) const {
  const auto it = voices_.find(name);
  return it == voices_.end() || !it->second.playing ? -1 : it->second.position;
}

bool HeadlessSound::playing(std::string_view name) const {
  const auto it = voices_.find(name);
  return it != voices_.end() && it->second.playing;
}

Availability HeadlessSound::availability(std::string_view name) const {
  const auto it = voices_.find(name);
  return it == voices_.end() ? Availability::kReady : it->second.availability;
}

void HeadlessSound::set_length(std::string_view name, double seconds) { voice(name).length = seconds; }

double HeadlessSound::gain(std::string_view name) const {
  const auto it = voices_.find(name);
  return it == voices_.end() ? 1 : it->second.gain;
}

void HeadlessSound::set_stems(std::string_view name, std::vector<Stem> stems) { voice(name).stems = std::move(stems); }

void HeadlessSound::set_stem_gain(std::string_view name, std::string_view role, double gain) {
  voice(name).stem_gains[std::string(role)] = gain;
  events.push_back({std::string(name), "gain", std::string(role), gain, true});
}

const std::vector<Stem>& HeadlessSound::stems(std::string_view name) const {
  static const std::vector<Stem> none;
  const auto it = voices_.find(name);
  return it == voices_.end() ? none : it->second.stems;
}

double HeadlessSound::stem_gain(std::string_view name, std::string_view role) const {
  const auto it = voices_.find(name);
  if (it == voices_.end()) return 1;
  const auto stem = it->second.stem_gains.find(role);
  return stem == it->second.stem_gains.end() ? 1 : stem->second;
}

bool HeadlessSound::paused(std::string_view name) const {
  const auto it = voices_.find(name);
  return it != voices_.end() && it->second.paused;
}

void HeadlessSound::advance(double seconds) {
  for (auto& [name, v] : voices_) {
    if (!v.playing || v.paused) continue;
    v.position += seconds;
    // A loop keeps its overshoot: with length 2, position 1.99 plus 1/60 gives about 2.0067, so it
    // goes on from 0.0067. A length of zero or less never ends the voice.
    if (v.length > 0 && v.position >= v.length) {
      if (v.loop) v.position -= v.length;
      else v.playing = false;
    }
  }
}

bool HeadlessDevice::message_box(const std::string& text, bool) {
  messages.push_back(text);
  if (answers.empty()) return true;
  const bool ok = answers.front();
  answers.pop_front();
  return ok;
}

void HeadlessDevice::banner_init(const std::string& unit_id) { banner.push_back({"init", {unit_id}, {}}); }
void HeadlessDevice::banner_add(const std::string& unit_id, int size_code) {
  banner.push_back({"add", {unit_id}, {static_cast<double>(size_code)}});
}
void HeadlessDevice::banner_move(double x, double y) { banner.push_back({"move", {}, {x, y}}); }

// The quit request itself stays set, so quit_requested keeps answering true in later frames, and
// unused answers wait for later message boxes.
void HeadlessDevice::clear_frame_records() {
  haptics.clear();
  urls.clear();
  messages.clear();
  banner.clear();
  quit_now = false;
}

void Backend::apply(const ScriptAction& a, InputFeed& input, const std::function<void(bool on)>& autoplay) {
  using A = ScriptAction;
  switch (a.type) {
    case A::Press: input.key_down(a.key, a.before); break;
    case A::Release: input.key_up(a.key, a.before); break;
    case A::TouchDown: input.touch_down(a.touch_id, a.x, a.y, a.before); break;
    case A::TouchMove: input.touch_move(a.touch_id, a.x, a.y, a.before); break;
    case A::TouchUp: input.touch_up(a.touch_id, a.before); break;
    case A::Suspend: input.suspend(); break;
    case A::Network: device.network = a.on; break;
    case A::Answer: device.answers.push_back(a.on); break;
    case A::Autoplay: autoplay(a.on); break;
    case A::Wheel: input.wheel(a.y); break;
  }
}

// Clearing comes first so that sounds and device calls made by room_change stay recorded for the
// next dump. A sound started there is already 1/60 s in when the next frame begins.
void Backend::end_frame(const std::function<void()>& room_change) {
  sound.events.clear();
  device.clear_frame_records();
  room_change();
  sound.advance(kFrameSeconds);
}

void run(Backend& backend, const RunDesc& d) {
  InputFeed input(d.event);
  size_t next = 0;
  for (long frame = 0; d.frames < 0 || frame < d.frames; ++frame) {
    // The script must be sorted by frame, since next moves on only when the frame matches. With
    // frames 0, 5, 3 the last action never runs, and it would hold back whatever followed it.
    for (; next < d.script.size() && d.script[next].frame == frame; ++next)
      backend.apply(d.script[next], input, d.autoplay);
    d.frame(frame);
    // Read before finish, because end_frame resets quit_now; the last frame is still finished
    // before quit is called.
    const bool quit = backend.device.quit_now;
    d.finish();
    if (quit) {
      d.quit();
      break;
    }
  }
}

}  // namespace lajur::headless
