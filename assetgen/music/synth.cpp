/*
 * Renders the chosen parts of a song to a stereo buffer. A part's notes are added into a mono
 * scratch buffer, shaped by its drive, then panned into the mix and copied at its reverb level to
 * one mono feed. After the last part the room runs once over that feed and adds its output to the
 * mix. The drive acts on a part alone and the room is linear, so separate renders of the parts sum
 * to the full mix, up to float rounding.
 */
#include "assetgen/music/synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "assetgen/music/dsp.hpp"

namespace lajur::music {
namespace {

// A small room after the well-known parallel-comb and series-allpass design.
class Room {
 public:
  Room() {
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpasses[] = {556, 441, 341, 225};
    // The lengths are in samples at 44100 Hz; scaling keeps the delay times at another rate. At
    // 48000 Hz, 1116 would become 1214.
    constexpr double scale = kSampleRate / 44100.0;
    for (int side = 0; side < 2; ++side) {
      // The right side's delays are 23 samples longer before scaling, so the two tails differ and
      // a mono feed comes out wide.
      int spread = side * 23;
      for (int length : kCombs) combs_[side].push_back(Comb(static_cast<size_t>((length + spread) * scale)));
      for (int length : kAllpasses) allpasses_[side].push_back(Delay(static_cast<size_t>((length + spread) * scale)));
    }
  }

  // Adds to out instead of replacing it, so out must already hold at least as many frames as send.
  void process(const std::vector<float>& send, StereoBuffer& out, double wet) {
    for (size_t i = 0; i < send.size(); ++i) {
      double input = send[i] * 0.03;
      for (int side = 0; side < 2; ++side) {
        double sum = 0;
        for (Comb& comb : combs_[side]) sum += comb.process(input);
        for (Delay& allpass : allpasses_[side]) sum = allpass.allpass(sum);
        (side == 0 ? out.left : out.right)[i] += static_cast<float>(sum * wet);
      }
    }
  }

 private:
  struct Delay {
    explicit Delay(size_t length) : buffer(length, 0.0) {}
    double allpass(double x) {
      double delayed = buffer[pos];
      double y = delayed - x;
      buffer[pos] = x + delayed * 0.5;
      if (++pos == buffer.size()) pos = 0;
      return y;
    }
    std::vector<double> buffer;
    size_t pos = 0;
  };
  struct Comb {
    explicit Comb(size_t length) : buffer(length, 0.0) {}
    double process(double x) {
      double y = buffer[pos];
      // A lowpass inside the feedback loop, so high tones die away sooner than low ones. Its gain
      // is at most 1, which leaves 0.83 round the loop and lets the tail decay.
      store = y * 0.75 + store * 0.25;
      buffer[pos] = x + store * 0.83;
      if (++pos == buffer.size()) pos = 0;
      return y;
    }
    std::vector<double> buffer;
    size_t pos = 0;
    double store = 0;
  };
  std::vector<Comb> combs_[2];
  std::vector<Delay> allpasses_[2];
};

void render_notes(const Song& song, const Part& part, std::vector<float>& mono) {
  uint64_t seed = 1;
  for (const Note& note : part.notes) {
    size_t start = static_cast<size_t>(std::llround(std::max(0.0, song.seconds_of(note)) * kSampleRate));
    if (start >= mono.size()) continue;
    // Seeds restart at 1 for a part and count its rendered notes, so a part gets the same seeds
    // alone as in the whole song; stems rely on this to add up.
    NoteRequest request{note.pitch, note.velocity, song.held_seconds(note), seed++};
    add_note(part.instrument, request, mono.data() + start, mono.size() - start);
  }
}

// Saturates the whole part, as an amplifier would, then softens the fizz.
// A kit's drive only rounds off its hardest strokes, so nothing follows it
// that would dull the cymbals.
void apply_drive(const Instrument& instrument, std::vector<float>& mono) {
  double drive = instrument.drive;
  if (drive <= 0) return;
  bool kit = instrument.type == InstrumentType::kDrums || instrument.type == InstrumentType::kKendang;
  dsp::Svf filter;
  filter.set(instrument.type == InstrumentType::kPower && instrument.cutoff > 0 ? instrument.cutoff : 4200.0, 0.1,
             kSampleRate);
  // Fixes the level at half scale: an input of 0.5 comes out of the shaper as 0.5 whatever the
  // drive, so more drive changes the tone more than the loudness.
  double norm = 1.0 / dsp::soft_clip(drive * 0.5);
  for (float& sample : mono) {
    double shaped = dsp::soft_clip(drive * sample) * norm * 0.5;
    sample = static_cast<float>(kit ? shaped : filter.process(shaped).low);
  }
}

}  // namespace

StereoBuffer mix_song(const Song& song, const std::vector<Role>& roles) {
  return mix_parts(song, [&](const Part& part) {
    return std::find(roles.begin(), roles.end(), part.instrument.role) != roles.end();
  });
}

StereoBuffer mix_parts(const Song& song, const std::function<bool(const Part&)>& wanted) {
  size_t frames = static_cast<size_t>(std::ceil(song.duration_seconds() * kSampleRate));
  StereoBuffer mix{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
  std::vector<float> send(frames, 0.0f);
  std::vector<float> mono(frames);
  for (const Part& part : song.parts) {
    if (part.notes.empty() || !wanted(part)) continue;
    std::fill(mono.begin(), mono.end(), 0.0f);
    render_notes(song, part, mono);
    apply_drive(part.instrument, mono);
    const Instrument& in = part.instrument;
    // Constant-power pan: -1 gives angle 0, all left; 0 gives a quarter of pi, where cosine times
    // the root of 2 is 1, so a centred part plays at exactly its volume on both sides.
    double angle = (in.pan + 1.0) * std::numbers::pi / 4.0;
    double left = std::cos(angle) * std::numbers::sqrt2 * in.volume;
    double right = std::sin(angle) * std::numbers::sqrt2 * in.volume;
    double to_room = in.volume * in.reverb;
    for (size_t i = 0; i < frames; ++i) {
      mix.left[i] += static_cast<float>(mono[i] * left);
      mix.right[i] += static_cast<float>(mono[i] * right);
      send[i] += static_cast<float>(mono[i] * to_room);
    }
  }
  Room room;
  room.process(send, mix, 1.0);
  return mix;
}

StereoBuffer mix_song(const Song& song) {
  return mix_song(song, {Role::kDrums, Role::kBass, Role::kChords, Role::kLead, Role::kEffect});
}

double rms(const StereoBuffer& buffer) {
  // An empty buffer would divide zero by zero below.
  if (buffer.frames() == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < buffer.frames(); ++i) {
    sum += double(buffer.left[i]) * buffer.left[i] + double(buffer.right[i]) * buffer.right[i];
  }
  return std::sqrt(sum / (2.0 * buffer.frames()));
}

double peak(const StereoBuffer& buffer) {
  double highest = 0;
  for (size_t i = 0; i < buffer.frames(); ++i) {
    highest = std::max({highest, double(std::abs(buffer.left[i])), double(std::abs(buffer.right[i]))});
  }
  return highest;
}

}  // namespace lajur::music
