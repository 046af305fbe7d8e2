/*
 * Synthesises single notes and adds them to a caller's buffer of floats. add_note picks a
 * generator by instrument type; drums and kendang read the pitch as a stroke code, the others as a
 * MIDI note. A pitched generator merges the instrument's settings with its own defaults, sizes the
 * note from its held time plus the envelope's tail, then runs a loop sample by sample.
 * Oscillators, filters and fades are local to each call, so notes share nothing but the buffer
 * they are summed into. Each generator returns how many samples it covered, which is never more
 * than the capacity given.
 */
#include "assetgen/music/instruments.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "assetgen/music/dsp.hpp"
#include "assetgen/music/pitch.hpp"

namespace lajur::music {
namespace {

using dsp::kTwoPi;
using dsp::sin_cycles;
// Seconds per sample. A frequency times this is the part of a cycle to advance per sample, the
// unit the oscillators are stepped in.
constexpr double kDt = 1.0 / kSampleRate;
// Filters are retuned every few samples: a sweep needs no finer steps.
constexpr int kControlSamples = 16;

// The fades step once per next() call, so a loop must call each one exactly once a sample, even
// where its value is not needed, or it runs at the wrong speed.
dsp::Decay decay_of(double seconds) { return dsp::Decay(seconds, kSampleRate); }

// A negative field means that the score left it unset and the instrument's default stays. Zero is
// a real setting, though an attack of 0 is raised to 0.0001 s, so a note never starts with a bare
// step.
dsp::Adsr envelope_for(const Instrument& instrument, dsp::Adsr defaults) {
  if (instrument.attack >= 0) defaults.attack = std::max(instrument.attack, 1e-4);
  if (instrument.decay >= 0) defaults.decay = instrument.decay;
  if (instrument.sustain >= 0) defaults.sustain = instrument.sustain;
  if (instrument.release >= 0) defaults.release = instrument.release;
  return defaults;
}

// Unlike the envelope's fields, a cutoff of 0 also counts as unset.
double cutoff_for(const Instrument& instrument, double fallback) {
  return instrument.cutoff > 0 ? instrument.cutoff : fallback;
}

// A slow vibrato that fades in, as a singer or a flute player would.
double vibrato(double t, double delay, double cents, double rate) {
  // The depth grows over a quarter of a second once the delay has passed. With a delay of 0.3 s
  // and 14 cents, it is 0 until 0.3 s, 7 cents at 0.425 s and full from 0.55 s.
  double depth = std::clamp((t - delay) / 0.25, 0.0, 1.0) * cents;
  return depth > 0 ? dsp::cents_ratio(depth * sin_cycles(rate * t)) : 1.0;
}

// Negative times are raised to 0 first, since converting a negative double to an unsigned size is
// undefined. The cap is what keeps the loops inside the caller's buffer.
size_t samples_for(double seconds, size_t capacity) {
  return std::min(capacity, static_cast<size_t>(std::max(seconds, 0.0) * kSampleRate));
}

// ---- drum kits ----------------------------------------------------------

// A kick for small speakers and large ones alike: the beater's click, a
// body that falls from a knock to about 60 Hz, and nothing under 40 Hz.
size_t kick(const NoteRequest& n, float* out, size_t cap) {
  // Drums have a fixed length and ignore the held time of the note.
  size_t count = samples_for(0.4, cap);
  dsp::Oscillator body, overtone(0.25);
  dsp::Noise noise(n.seed);
  dsp::Svf click_band, floor;
  click_band.set(3800.0, 0.35, kSampleRate);
  floor.set(42.0, 0.3, kSampleRate);
  dsp::Decay pitch = decay_of(0.022), level = decay_of(0.15), knock = decay_of(0.04), click = decay_of(0.0035);
  for (size_t i = 0; i < count; ++i) {
    // With the fade at 1 the body is at 173 Hz, and it settles towards 58 Hz as the fade nears 0.
    // The overtone is tuned from the same value, so both fall together.
    double f = 58.0 + 115.0 * pitch.next();
    double k = knock.next();
    // Only the body goes through the clipper, which adds harmonics that a small speaker can play.
    // Its level is applied after the clipping, so the tone keeps its colour while it fades.
    double x = dsp::soft_clip(1.8 * body.sine(f * kDt)) * level.next() + 0.35 * overtone.sine(f * 1.6 * kDt) * k +
               click_band.process(noise.next()).band * click.next() * 1.6;
    // Added, not assigned: notes that overlap share the buffer. The high-pass comes last so that
    // it also takes out what the clipper and the falling pitch put below 40 Hz.
    out[i] += static_cast<float>(floor.process(x).high * n.velocity);
  }
  return count;
}

// Two parts with separate fades: a tuned shell that dies fast, and noise for the wires whose fade
// scales with the length, 0.12 s for a snare of 0.3 s.
size_t snare(const NoteRequest& n, float* out, size_t cap, double tone_hz, double length) {
  size_t count = samples_for(length, cap);
  dsp::Oscillator tone, ring(0.4);
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  filter.set(3200.0, 0.2, kSampleRate);
  dsp::Decay bend = decay_of(0.01), body = decay_of(0.07), rattle = decay_of(length * 0.4);
  for (size_t i = 0; i < count; ++i) {
    double b = body.next();
    // Only the main tone bends, starting up to 1.4 times its pitch. The ring stays at 1.72 times
    // tone_hz, about 327 Hz for 190, which is no whole multiple and so sounds like a drum rather
    // than a note.
    double shell = tone.sine(tone_hz * (1.0 + 0.4 * bend.next()) * kDt) + 0.35 * ring.sine(tone_hz * 1.72 * kDt);
    auto f = filter.process(noise.next());
    double wires = (f.band * 1.2 + f.high * 0.5) * rattle.next();
    out[i] += static_cast<float>((shell * b * 0.5 + wires) * n.velocity);
  }
  return count;
}

// Here length is the fade, not the duration: the sound runs four times as long, 0.12 s for the
// closed hat's 0.03 and 0.88 s for the open hat's 0.22.
size_t hat(const NoteRequest& n, float* out, size_t cap, double length, double level) {
  size_t count = samples_for(length * 4.0, cap);
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  filter.set(8000.0, 0.3, kSampleRate);
  dsp::Decay fade = decay_of(length);
  for (size_t i = 0; i < count; ++i) {
    double x = filter.process(noise.next()).high * fade.next() * level;
    out[i] += static_cast<float>(x * n.velocity);
  }
  return count;
}

size_t tom(const NoteRequest& n, float* out, size_t cap, double base_hz) {
  size_t count = samples_for(0.6, cap);
  dsp::Oscillator body;
  dsp::Noise noise(n.seed);
  dsp::Decay bend = decay_of(0.04), ring = decay_of(0.22), stick = decay_of(0.004);
  for (size_t i = 0; i < count; ++i) {
    // The stroke starts up to 1.6 times sharp and sinks to the base: 168 Hz down to 105 for the
    // low tom.
    double f = base_hz * (1.0 + 0.6 * bend.next());
    double x = body.sine(f * kDt) * ring.next() * 0.9 + noise.next() * stick.next() * 0.3;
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
      if (t >= start) bursts += dsp::decay(t - start, 0.005);
    }
    // The bursts go on under the room's tail after 0.03 s; dropping them there would cut off the
    // last hand, which began only 8 ms before.
    double env = t < 0.03 ? bursts : dsp::decay(t - 0.03, 0.09) * 0.7 + bursts;
    out[i] += static_cast<float>(filter.process(noise.next()).band * env * 1.6 * n.velocity);
  }
  return count;
}

// Cymbals are noise and nothing else: a bright wash over a darker body
// that fades sooner, so no fixed tone rings through the song.
size_t cymbal(const NoteRequest& n, float* out, size_t cap, double length, double body_hz) {
  // Three times the fade: 2.7 s for the crash, 1.05 s for the ride.
  size_t count = samples_for(length * 3.0, cap);
  dsp::Noise noise(n.seed);
  dsp::Svf wash, body;
  wash.set(6500.0, 0.15, kSampleRate);
  body.set(body_hz, 0.25, kSampleRate);
  dsp::Decay bright = decay_of(length), dark = decay_of(length * 0.35), strike = decay_of(0.006);
  for (size_t i = 0; i < count; ++i) {
    // One noise sample feeds both filters, so wash and body are two colours of one sound. A second
    // call would also change the noise that follows.
    double white = noise.next();
    double x =
        wash.process(white).high * (bright.next() + strike.next()) + body.process(white).band * dark.next() * 0.5;
    out[i] += static_cast<float>(x * 0.45 * n.velocity);
  }
  return count;
}

// The pitch is a code for a drum here. A code not listed adds nothing and returns 0.
size_t drum_kit(const NoteRequest& n, float* out, size_t cap) {
  switch (n.pitch) {
    case kKick: return kick(n, out, cap);
    case kSnare: return snare(n, out, cap, 190.0, 0.3);
    case kHat: return hat(n, out, cap, 0.03, 0.5);
    case kOpenHat: return hat(n, out, cap, 0.22, 0.4);
    case kTom: return tom(n, out, cap, 105.0);
    case kHighTom: return tom(n, out, cap, 165.0);
    case kClap: return clap(n, out, cap);
    case kCrash: return cymbal(n, out, cap, 0.9, 3600.0);
    case kRide: return cymbal(n, out, cap, 0.35, 5200.0);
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
  dsp::Decay bend = decay_of(bend_seconds), tone_fade = decay_of(ring), overtone_fade = decay_of(ring * 0.4),
             hand_fade = decay_of(0.012);
  for (size_t i = 0; i < count; ++i) {
    // The bend can go either way: from 75 up to 150 Hz for kDut, from 480 down to 420 for kTak. A
    // shorter bend_seconds reaches to_hz sooner.
    double f = to_hz + (from_hz - to_hz) * bend.next();
    // The overtone's fade is multiplied again by the tone's fade below, so it goes well before the
    // fundamental does.
    double tone = body.sine(f * kDt) + 0.3 * overtone.sine(f * 1.58 * kDt) * overtone_fade.next();
    double hand = filter.process(noise.next()).band * hand_fade.next() * slap;
    out[i] += static_cast<float>((tone * tone_fade.next() + hand) * n.velocity);
  }
  return count;
}

// The numbers are start and end pitch, bend time, ring and slap. The two low strokes rise and ring
// on; the others fall slightly, and the shortest two lean on the slap.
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

// A bass that a phone's speaker can still carry: its fundamental is there,
// but much of what is heard is its growl, the harmonics around 800 Hz
// raised above the rest. It is built from its harmonics, each with its own
// phase, so that no pulse marks every period (a saw's jump would) and its
// peaks stay low for its loudness. The upper harmonics fade after the pluck.
size_t bass(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  // One period of the steady part and one of the part that fades after the
  // pluck, summed once per note and then read as tables.
  constexpr int kTable = 2048;
  dsp::Adsr adsr = envelope_for(in, {0.003, 0.25, 0.65, 0.05});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  // The tail leaves room for the release after the note is let go. If the capacity is smaller, the
  // note is cut off there.
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  double centre = cutoff_for(in, 800.0);
  // The extra entry repeats the start of the period, so reading k + 1 is valid at the last
  // position.
  std::vector<double> steady(kTable + 1, 0.0), fading(kTable + 1, 0.0);
  // Harmonics stop below 2500 Hz, which keeps the table free of aliasing: a 100 Hz note gets 24.
  // The second limit leaves more than eight table points to a cycle of the highest harmonic.
  for (int h = 1; h * f < 2500.0 && h < kTable / 8; ++h) {
    double hz = h * f, distance = (hz - centre) / (0.6 * centre);
    double floor = hz < 40.0 ? hz / 40.0 : 1.0;  // no boom under 40 Hz
    // The usual 1/h slope plus a hump around the cutoff, which here is a centre and not a filter's
    // edge. At the default 800 Hz the hump adds 0.3, and at 1280 Hz about 0.11.
    double level = floor * (1.0 / h + 0.3 * std::exp(-distance * distance));
    // The phase depends on the harmonic's number alone, so a given pitch has the same waveform on
    // every note.
    double phase = std::fmod(h * 0.618034 + h * h * 0.137, 1.0);
    // The share that fades after the pluck grows with frequency: 12% at 300 Hz, 60% from 1500 Hz
    // up. The two tables together hold the whole harmonic.
    double fade = 0.6 * std::min(1.0, hz / 1500.0);
    for (int k = 0; k <= kTable; ++k) {
      double value = level * sin_cycles(phase + double(h) * k / kTable);
      steady[k] += value * (1.0 - fade);
      fading[k] += value * fade;
    }
  }
  dsp::Decay pluck = decay_of(0.09);
  double position = 0, step = f * kDt * kTable;
  for (size_t i = 0; i < count; ++i) {
    int k = static_cast<int>(position);
    double between = position - k;
    double x = steady[k] + (steady[k + 1] - steady[k]) * between +
               (fading[k] + (fading[k + 1] - fading[k]) * between) * pluck.next();
    position += step;
    // One subtraction is enough because a step is shorter than the table for any pitch below the
    // sample rate. It keeps k within the table.
    if (position >= kTable) position -= kTable;
    out[i] += static_cast<float>(x * 0.5 * env.next() * n.velocity);
  }
  return count;
}

size_t pad(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr adsr = envelope_for(in, {0.06, 0.6, 0.75, 0.45});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  // Different starting phases keep the jumps of the three saws from landing together at the note's
  // start.
  dsp::Oscillator a(0.0), b(0.37), c(0.71);
  dsp::Svf filter;
  filter.set(cutoff_for(in, 1900.0), 0.1, kSampleRate);
  // Nine cents up and down around the middle saw. At 440 Hz the upper one is near 442.3, so the
  // pair beats about 2.3 times a second, which makes the pad shimmer.
  const double detune = std::pow(2.0, 9.0 / 1200.0);
  for (size_t i = 0; i < count; ++i) {
    double x = a.saw(f * kDt) + b.saw(f * detune * kDt) + c.saw(f / detune * kDt);
    out[i] += static_cast<float>(filter.process(x * 0.28).low * env.next() * n.velocity);
  }
  return count;
}

// An electric piano: a sine struck by a fading frequency modulation.
size_t keys(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr adsr = envelope_for(in, {0.002, 1.1, 0.3, 0.25});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  double carrier = 0, tine = 0;
  dsp::Decay brightness = decay_of(0.35), strike = decay_of(0.05);
  for (size_t i = 0; i < count; ++i) {
    // The modulation index, in cycles of the carrier rather than radians.
    double index = (1.6 * brightness.next() + 0.25) / kTwoPi;
    // The carrier is modulated at its own frequency, so the sidebands fall on harmonics and the
    // note stays in tune. As the index sinks, the sound nears a plain sine. The tine, seven times
    // higher, is heard only at the strike.
    double x = sin_cycles(carrier + sin_cycles(carrier) * index) + 0.15 * sin_cycles(tine) * strike.next();
    carrier += f * kDt;
    tine += f * 7.0 * kDt;
    if (carrier >= 1.0) carrier -= 1.0;
    // Its step is seven times the carrier's, so the wrap takes off however many whole cycles have
    // passed.
    if (tine >= 1.0) tine -= std::floor(tine);
    out[i] += static_cast<float>(x * 0.45 * env.next() * n.velocity);
  }
  return count;
}

// Two saws 12 cents apart that start half a cycle out of step. There is no filter, so an
// instrument's cutoff has no effect here.
size_t power(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr adsr = envelope_for(in, {0.002, 0.3, 0.8, 0.06});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  dsp::Oscillator a(0.0), b(0.5);
  const double detune = std::pow(2.0, 6.0 / 1200.0);
  for (size_t i = 0; i < count; ++i) {
    double x = 0.5 * (a.saw(f * detune * kDt) + b.saw(f / detune * kDt));
    out[i] += static_cast<float>(x * 0.4 * env.next() * n.velocity);
  }
  return count;
}

size_t square_lead(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr adsr = envelope_for(in, {0.004, 0.18, 0.7, 0.08});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  double base = cutoff_for(in, 3200.0);
  dsp::Oscillator osc;
  dsp::Svf filter;
  dsp::Decay sweep = decay_of(0.12);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double s = sweep.next();
    // Sample 0 passes this test, so the filter is tuned before its first use. The cutoff sinks
    // from up to 2.5 times the base, 8000 Hz for the default 3200. The sweep itself is stepped
    // outside the test, to keep its time.
    if (i % kControlSamples == 0) filter.set(base * (1.0 + 1.5 * s), 0.2, kSampleRate);
    // The pulse width drifts between 0.5 and 0.37, starting at 0.435, so a held note keeps
    // changing in colour.
    double width = 0.5 - 0.13 * (0.5 + 0.5 * sin_cycles(0.8 * t));
    double x = osc.square(f * vibrato(t, 0.3, 14.0, 5.5) * kDt, width);
    out[i] += static_cast<float>(filter.process(x * 0.4).low * env.next() * n.velocity);
  }
  return count;
}

size_t saw_lead(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr adsr = envelope_for(in, {0.004, 0.2, 0.72, 0.1});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  double base = cutoff_for(in, 2600.0);
  dsp::Oscillator a(0.0), b(0.43);
  dsp::Svf filter;
  const double detune = std::pow(2.0, 7.0 / 1200.0);
  dsp::Decay sweep = decay_of(0.15);
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    double s = sweep.next();
    if (i % kControlSamples == 0) filter.set(base * (1.0 + 2.0 * s), 0.3, kSampleRate);
    // Both saws take the same bend, which keeps them 14 cents apart throughout the vibrato.
    double bend = vibrato(t, 0.3, 16.0, 5.2);
    double x = a.saw(f * detune * bend * kDt) + b.saw(f / detune * bend * kDt);
    out[i] += static_cast<float>(filter.process(x * 0.25).low * env.next() * n.velocity);
  }
  return count;
}

// A plucked string (Karplus-Strong): a burst of noise circulating in a delay
// as long as one period, softened a little on every pass.
size_t pluck(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  // The default sustain is full because the string dies away by itself in the loop below; the
  // envelope mostly adds the release.
  dsp::Adsr adsr = envelope_for(in, {0.001, 10.0, 1.0, 0.12});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  // At least two samples, so the line is never empty, however high the pitch.
  size_t period = std::max<size_t>(2, static_cast<size_t>(kSampleRate / f));
  std::vector<double> line(period);
  dsp::Noise noise(n.seed);
  double smooth = 0;
  for (double& s : line) {
    // The noise is smoothed before it enters the string, which softens the pick's attack.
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
    double current = line[pos];
    // Averaging neighbours is what dulls the string on each pass. The old value has to be kept in
    // previous before its place is overwritten, as the next sample needs it unaltered.
    double next = feedback * 0.5 * (current + previous);
    previous = current;
    line[pos] = next;
    if (++pos == period) pos = 0;
    out[i] += static_cast<float>(filter.process(current).low * 0.8 * env.next() * n.velocity);
  }
  return count;
}

// A bamboo flute: a soft tone that scoops up into pitch, a breath in its
// sound and a chiff of air at the start of each note.
size_t suling(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  dsp::Adsr adsr = envelope_for(in, {0.018, 0.25, 0.85, 0.09});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  dsp::Noise noise(n.seed);
  dsp::Svf breath, chiff;
  breath.set(f * 2.0, 0.6, kSampleRate);
  // The chiff sits two octaves above the note but stops at 9000 Hz, which keeps the filter's
  // centre in range for high notes.
  chiff.set(std::min(f * 4.0, 9000.0), 0.4, kSampleRate);
  dsp::Decay scoop = decay_of(0.03), puff = decay_of(0.018);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = i * kDt;
    // The phase is summed step by step because the pitch keeps moving; computing it from t times
    // the current frequency would make it jump. The scoop starts up to 45 cents flat.
    phase += f * dsp::cents_ratio(-45.0 * scoop.next()) * vibrato(t, 0.2, 20.0, 5.0) * kDt;
    phase -= std::floor(phase);
    // The partials can share one wrapped phase because they are whole multiples: when it drops by
    // 1, they drop by 2 and 3 full cycles, and no click is heard.
    double tone = sin_cycles(phase) + 0.2 * sin_cycles(2 * phase) + 0.07 * sin_cycles(3 * phase);
    double air = noise.next();
    double x = tone * 0.5 + breath.process(air).band * 0.18 + chiff.process(air).band * puff.next() * 0.9;
    out[i] += static_cast<float>(x * env.next() * n.velocity);
  }
  return count;
}

size_t bell(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  // With a sustain of 0 the note dies away over its decay even while it is held, as a struck bell
  // does.
  dsp::Adsr adsr = envelope_for(in, {0.001, 1.4, 0.0, 0.6});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail() + adsr.decay, cap);
  double f = midi_to_hz(n.pitch);
  double carrier = 0, modulator = 0;
  dsp::Decay brightness = decay_of(0.25);
  for (size_t i = 0; i < count; ++i) {
    double index = 2.2 * brightness.next() + 0.4;
    double x = sin_cycles(carrier + index * sin_cycles(modulator) / kTwoPi);
    carrier += f * kDt;
    // A modulator at 3.5 times the pitch puts sidebands between the harmonics, at 4.5 times the
    // note for one, and that gives the metallic ring. It needs its own phase, as 3.5 is not a
    // whole multiple.
    modulator += f * 3.5 * kDt;
    carrier -= std::floor(carrier);
    modulator -= std::floor(modulator);
    out[i] += static_cast<float>(x * 0.4 * env.next() * n.velocity);
  }
  return count;
}

// A band of noise whose centre glides by `sweep` semitones over the note.
size_t noise_band(const Instrument& in, const NoteRequest& n, float* out, size_t cap) {
  // The default attack is 40% of the held time, so a riser of 2 s swells for 0.8 s.
  dsp::Adsr adsr = envelope_for(in, {n.held_seconds * 0.4, 0.5, 0.6, 0.35});
  dsp::Envelope env(adsr, n.held_seconds, kSampleRate);
  size_t count = samples_for(n.held_seconds + adsr.tail(), cap);
  double f = midi_to_hz(n.pitch);
  dsp::Noise noise(n.seed);
  dsp::Svf filter;
  for (size_t i = 0; i < count; ++i) {
    if (i % kControlSamples == 0) {
      // The glide ends with the held time, and the release stays at the final pitch. The lower
      // bound on the divisor covers a note held for no time. A sweep of 12 ends an octave up, -12
      // an octave down.
      double progress = std::clamp(i * kDt / std::max(n.held_seconds, 1e-3), 0.0, 1.0);
      filter.set(f * std::pow(2.0, in.sweep * progress / 12.0), 0.55, kSampleRate);
    }
    out[i] += static_cast<float>(filter.process(noise.next()).band * 1.5 * env.next() * n.velocity);
  }
  return count;
}

}  // namespace

// The buffer must hold at least capacity floats and already contain valid values, since notes are
// added to them. The result tells the caller how far from out the note reached.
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
  // Reached only for a type with no case above: the buffer is left as it was. Without a default in
  // the switch, compilers can warn when a new type is not handled.
  return 0;
}

}  // namespace lajur::music
