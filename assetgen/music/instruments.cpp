#include "assetgen/music/instruments.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assetgen/music/dsp.hpp"
#include "assetgen/music/pitch.hpp"

namespace lajur::music {
namespace {

using dsp::decay;
using dsp::kTwoPi;
constexpr double kDt = 1.0 / kSampleRate;
// Filters are retuned every few samples: a sweep needs no finer steps.
constexpr int kControlSamples = 16;

dsp::Adsr envelope_for(const Instrument& instrument, dsp::Adsr defaults) {
  if (instrument.attack >= 0) defaults.attack = std::max(instrument.attack, 1e-4);
  if (instrument.decay >= 0) defaults.decay = instrument.decay;
  if (instrument.sustain >= 0) defaults.sustain = instrument.sustain;
  if (instrument.release >= 0) defaults.release = instrument.release;
  return defaults;
}

double cutoff_for(const Instrument& instrument, double fallback) {
  return instrument.cutoff > 0 ? instrument.cutoff : fallback;
}

// A slow vibrato that fades in, as a singer or a flute player would.
double vibrato(double t, double delay, double cents, double rate) {
  double depth = std::clamp((t - delay) / 0.25, 0.0, 1.0) * cents;
  return std::pow(2.0, depth * std::sin(kTwoPi * rate * t) / 1200.0);
}

size_t samples_for(double seconds, size_t capacity) {
  return std::min(capacity, static_cast<size_t>(std::max(seconds, 0.0) * kSampleRate));
}

// ---- drum kits ----------------------------------------------------------

size_t kick(const NoteRequest& n, float* out, size_t cap) {
  size_t count = samples_for(0.45, cap);
  dsp::Oscillator body;
  dsp::Noise noise(n.seed);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double f = 48.0 + 120.0 * decay(t, 0.035);
    double click = noise.next() * decay(t, 0.003) * 0.35;
    double x = std::tanh(1.6 * body.sine(f * kDt) * decay(t, 0.28)) + click;
    out[i] += static_cast<float>(x * n.velocity);
  }
  return count;
}

size_t snare(const NoteRequest& n, float* out, size_t cap, double tone_hz, double length) {
  size_t count = samples_for(length, cap);
  dsp::Oscillator tone;
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  filter.set(3200.0, 0.2, kSampleRate);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double body = tone.sine(tone_hz * (1.0 + 0.4 * decay(t, 0.01)) * kDt) * decay(t, 0.07) * 0.55;
    auto f = filter.process(noise.next());
    double rattle = (f.band * 1.2 + f.high * 0.5) * decay(t, length * 0.4);
    out[i] += static_cast<float>((body + rattle) * n.velocity);
  }
  return count;
}

size_t hat(const NoteRequest& n, float* out, size_t cap, double length, double level) {
  size_t count = samples_for(length * 4.0, cap);
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  filter.set(8000.0, 0.3, kSampleRate);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double x = filter.process(noise.next()).high * decay(t, length) * level;
    out[i] += static_cast<float>(x * n.velocity);
  }
  return count;
}

size_t tom(const NoteRequest& n, float* out, size_t cap, double base_hz) {
  size_t count = samples_for(0.6, cap);
  dsp::Oscillator body;
  dsp::Noise noise(n.seed);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double f = base_hz * (1.0 + 0.6 * decay(t, 0.04));
    double x = body.sine(f * kDt) * decay(t, 0.22) * 0.9 + noise.next() * decay(t, 0.004) * 0.3;
    out[i] += static_cast<float>(x * n.velocity);
  }
  return count;
}

size_t clap(const NoteRequest& n, float* out, size_t cap) {
  size_t count = samples_for(0.4, cap);
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  filter.set(1300.0, 0.45, kSampleRate);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    // Three quick hands and a short room after them.
    double bursts = 0;
    for (double start : {0.0, 0.011, 0.022}) {
      if (t >= start) bursts += decay(t - start, 0.005);
    }
    double env = t < 0.03 ? bursts : decay(t - 0.03, 0.09) * 0.7 + bursts;
    out[i] += static_cast<float>(filter.process(noise.next()).band * env * 1.6 * n.velocity);
  }
  return count;
}

size_t crash(const NoteRequest& n, float* out, size_t cap, double length) {
  size_t count = samples_for(length * 3.0, cap);
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  filter.set(5000.0, 0.1, kSampleRate);
  dsp::Oscillator ping(0.0), ping2(0.3);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double metal = 0.12 * (ping.square(5271.0 * kDt) + ping2.square(7113.0 * kDt));
    double x = (filter.process(noise.next()).high + metal) * decay(t, length) * 0.45;
    out[i] += static_cast<float>(x * n.velocity);
  }
  return count;
}

size_t drum_kit(const NoteRequest& n, float* out, size_t cap) {
  switch (n.pitch) {
    case kKick: return kick(n, out, cap);
    case kSnare: return snare(n, out, cap, 190.0, 0.3);
    case kHat: return hat(n, out, cap, 0.03, 0.5);
    case kOpenHat: return hat(n, out, cap, 0.22, 0.4);
    case kTom: return tom(n, out, cap, 105.0);
    case kHighTom: return tom(n, out, cap, 165.0);
    case kClap: return clap(n, out, cap);
    case kCrash: return crash(n, out, cap, 0.9);
    case kRide: return crash(n, out, cap, 0.35);
    default: return 0;
  }
}

// A hand drum: a membrane whose pitch may bend up after the stroke (the
// low strokes of a kendang rise while the heel presses the skin), plus the
// slap of the hand.
size_t membrane(const NoteRequest& n, float* out, size_t cap, double from_hz, double to_hz, double bend_seconds,
                double ring, double slap) {
  size_t count = samples_for(ring * 5.0, cap);
  dsp::Oscillator body, overtone(0.25);
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  filter.set(2600.0, 0.3, kSampleRate);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double f = to_hz + (from_hz - to_hz) * decay(t, bend_seconds);
    double tone = body.sine(f * kDt) + 0.3 * overtone.sine(f * 1.58 * kDt) * decay(t, ring * 0.4);
    double hand = filter.process(noise.next()).band * decay(t, 0.012) * slap;
    out[i] += static_cast<float>((tone * decay(t, ring) + hand) * n.velocity);
  }
  return count;
}

size_t kendang(const NoteRequest& n, float* out, size_t cap) {
  switch (n.pitch) {
    case kDung: return membrane(n, out, cap, 82.0, 112.0, 0.05, 0.2, 0.6);
    case kDut: return membrane(n, out, cap, 75.0, 150.0, 0.09, 0.26, 0.5);
    case kTung: return membrane(n, out, cap, 230.0, 205.0, 0.03, 0.14, 0.9);
    case kTak: return membrane(n, out, cap, 480.0, 420.0, 0.01, 0.045, 2.4);
    case kKet: return membrane(n, out, cap, 340.0, 320.0, 0.01, 0.022, 1.8);
    default: return 0;
  }
}

// ---- pitched instruments -------------------------------------------------

size_t bass(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.003, 0.25, 0.65, 0.05});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  double base = cutoff_for(in, 300.0 + 3.0 * f);
  dsp::Oscillator saw, sub;
  dsp::Svf filter;
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    if (i % kControlSamples == 0) filter.set(base * (1.0 + 5.0 * decay(t, 0.09)), 0.25, kSampleRate);
    double x = 0.6 * saw.saw(f * kDt) + 0.7 * sub.sine(f * kDt);
    double y = std::tanh(1.4 * filter.process(x).low);
    out[i] += static_cast<float>(y * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

size_t pad(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.06, 0.6, 0.75, 0.45});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  dsp::Oscillator a(0.0), b(0.37), c(0.71);
  dsp::Svf filter;
  filter.set(cutoff_for(in, 1900.0), 0.1, kSampleRate);
  const double detune = std::pow(2.0, 9.0 / 1200.0);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double x = a.saw(f * kDt) + b.saw(f * detune * kDt) + c.saw(f / detune * kDt);
    out[i] += static_cast<float>(filter.process(x * 0.28).low * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

// An electric piano: a sine struck by a fading frequency modulation.
size_t keys(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.002, 1.1, 0.3, 0.25});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  double carrier = 0, modulator = 0, tine = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double index = 1.6 * decay(t, 0.35) + 0.25;
    double m = std::sin(kTwoPi * modulator) * index;
    double x = std::sin(kTwoPi * carrier + m) + 0.15 * std::sin(kTwoPi * tine) * decay(t, 0.05);
    carrier += f * kDt;
    modulator += f * kDt;
    tine += f * 7.0 * kDt;
    carrier -= std::floor(carrier);
    modulator -= std::floor(modulator);
    tine -= std::floor(tine);
    out[i] += static_cast<float>(x * 0.45 * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

size_t power(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.002, 0.3, 0.8, 0.06});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  dsp::Oscillator a(0.0), b(0.5);
  const double detune = std::pow(2.0, 6.0 / 1200.0);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double x = 0.5 * (a.saw(f * detune * kDt) + b.saw(f / detune * kDt));
    out[i] += static_cast<float>(x * 0.4 * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

size_t square_lead(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.004, 0.18, 0.7, 0.08});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  double base = cutoff_for(in, 3200.0);
  dsp::Oscillator osc;
  dsp::Svf filter;
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    if (i % kControlSamples == 0) filter.set(base * (1.0 + 1.5 * decay(t, 0.12)), 0.2, kSampleRate);
    double width = 0.5 - 0.13 * (0.5 + 0.5 * std::sin(kTwoPi * 0.8 * t));
    double x = osc.square(f * vibrato(t, 0.3, 14.0, 5.5) * kDt, width);
    out[i] += static_cast<float>(filter.process(x * 0.4).low * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

size_t saw_lead(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.004, 0.2, 0.72, 0.1});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  double base = cutoff_for(in, 2600.0);
  dsp::Oscillator a(0.0), b(0.43);
  dsp::Svf filter;
  const double detune = std::pow(2.0, 7.0 / 1200.0);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    if (i % kControlSamples == 0) filter.set(base * (1.0 + 2.0 * decay(t, 0.15)), 0.3, kSampleRate);
    double bend = vibrato(t, 0.3, 16.0, 5.2);
    double x = a.saw(f * detune * bend * kDt) + b.saw(f / detune * bend * kDt);
    out[i] += static_cast<float>(filter.process(x * 0.25).low * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

// A plucked string (Karplus-Strong): a burst of noise circulating in a delay
// as long as one period, softened a little on every pass.
size_t pluck(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.001, 10.0, 1.0, 0.12});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  size_t period = std::max<size_t>(2, static_cast<size_t>(kSampleRate / f));
  std::vector<double> line(period);
  dsp::Noise noise(n.seed);
  double smooth = 0;
  for (double& s : line) {
    smooth = 0.6 * smooth + 0.4 * noise.next();
    s = smooth;
  }
  // Lower strings ring longer, as real ones do.
  double feedback = std::pow(0.001, 1.0 / (f * std::clamp(2.4 - f / 800.0, 0.6, 2.4)));
  dsp::Svf filter;
  filter.set(cutoff_for(in, 5000.0), 0.0, kSampleRate);
  size_t pos = 0;
  double previous = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double current = line[pos];
    double next = feedback * 0.5 * (current + previous);
    previous = current;
    line[pos] = next;
    pos = (pos + 1) % period;
    out[i] += static_cast<float>(filter.process(current).low * 0.8 * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

// A bamboo flute: a soft tone that scoops up into pitch, a breath in its
// sound and a chiff of air at the start of each note.
size_t suling(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.018, 0.25, 0.85, 0.09});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  dsp::Noise noise(n.seed);
  dsp::Svf breath, chiff;
  breath.set(f * 2.0, 0.6, kSampleRate);
  chiff.set(std::min(f * 4.0, 9000.0), 0.4, kSampleRate);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double scoop = std::pow(2.0, -45.0 * decay(t, 0.03) / 1200.0);
    phase += f * scoop * vibrato(t, 0.2, 20.0, 5.0) * kDt;
    phase -= std::floor(phase);
    double tone = std::sin(kTwoPi * phase) + 0.2 * std::sin(2 * kTwoPi * phase) + 0.07 * std::sin(3 * kTwoPi * phase);
    double air = noise.next();
    double x = tone * 0.5 + breath.process(air).band * 0.18 + chiff.process(air).band * decay(t, 0.018) * 0.9;
    out[i] += static_cast<float>(x * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

size_t bell(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {0.001, 1.4, 0.0, 0.6});
  size_t count = samples_for(n.held_seconds + env.tail() + env.decay, cap);
  double f = midi_to_hz(n.pitch);
  double carrier = 0, modulator = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double index = 2.2 * decay(t, 0.25) + 0.4;
    double x = std::sin(kTwoPi * carrier + index * std::sin(kTwoPi * modulator));
    carrier += f * kDt;
    modulator += f * 3.5 * kDt;
    carrier -= std::floor(carrier);
    modulator -= std::floor(modulator);
    out[i] += static_cast<float>(x * 0.4 * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

// A band of noise whose centre glides by `sweep` semitones over the note.
size_t noise_band(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr env = envelope_for(in, {n.held_seconds * 0.4, 0.5, 0.6, 0.35});
  size_t count = samples_for(n.held_seconds + env.tail(), cap);
  double f = midi_to_hz(n.pitch);
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    if (i % kControlSamples == 0) {
      double progress = std::clamp(t / std::max(n.held_seconds, 1e-3), 0.0, 1.0);
      filter.set(f * std::pow(2.0, in.sweep * progress / 12.0), 0.55, kSampleRate);
    }
    out[i] += static_cast<float>(filter.process(noise.next()).band * 1.5 * env.at(t, n.held_seconds) * n.velocity);
  }
  return count;
}

}  // namespace

size_t add_note(const Instrument& instrument, const NoteRequest& note, float* out, size_t capacity) {
  switch (instrument.type) {
    case InstrumentType::kDrums: return drum_kit(note, out, capacity);
    case InstrumentType::kKendang: return kendang(note, out, capacity);
    case InstrumentType::kBass: return bass(instrument, note, out, capacity);
    case InstrumentType::kPad: return pad(instrument, note, out, capacity);
    case InstrumentType::kKeys: return keys(instrument, note, out, capacity);
    case InstrumentType::kPower: return power(instrument, note, out, capacity);
    case InstrumentType::kSquare: return square_lead(instrument, note, out, capacity);
    case InstrumentType::kSaw: return saw_lead(instrument, note, out, capacity);
    case InstrumentType::kPluck: return pluck(instrument, note, out, capacity);
    case InstrumentType::kSuling: return suling(instrument, note, out, capacity);
    case InstrumentType::kBell: return bell(instrument, note, out, capacity);
    case InstrumentType::kNoise: return noise_band(instrument, note, out, capacity);
  }
  return 0;
}

}  // namespace lajur::music
