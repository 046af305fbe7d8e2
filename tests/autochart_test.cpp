// The audio analysis on made-up music whose every attack is known: the mix
// of stems, the spectra, the tempo and beat grid, and the three charts (where
// notes land, their lanes, holds and chords, and that every level is playable).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "library/analysis/analysis.hpp"
#include "library/analysis/fft.hpp"
#include "library/analysis/ogg_decode.hpp"
#include "play/chart_placement.hpp"
#include "play/constants.hpp"
#include "play/lane_book.hpp"
#include "tests/autochart_play.hpp"
#include "tests/autochart_synth.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

namespace an = lajur::analysis;
using test::SynthSong;

// One frame at 60 frames per second, in seconds like every note and click time below.
constexpr double kFrame = 1.0 / 60.0;

// [SECTION] Downmix

size_t loudest(const std::vector<float>& s, size_t from, size_t to) {
  // The strict comparison keeps the earliest of equally loud samples, and an empty range gives
  // back `from` without reading a sample.
  size_t best = from;
  for (size_t i = from; i < std::min(to, s.size()); ++i)
    if (std::abs(s[i]) > std::abs(s[best])) best = i;
  return best;
}

// Interleaved stereo with one click at `at` seconds.
std::vector<float> stereo_click(double rate, double seconds, double at) {
  // Two floats per frame, so frame i sits at 2i and 2i + 1; at 44100 Hz a click at 1 s is written
  // to floats 88200 and 88201. `at` must lie before the end.
  std::vector<float> out(static_cast<size_t>(rate * seconds) * 2, 0.0f);
  size_t i = static_cast<size_t>(std::llround(at * rate));
  out[2 * i] = out[2 * i + 1] = 1.0f;
  return out;
}

// A low-pass filter whose delay were left in the output would shift the peak, so the loudest
// output sample must stay within one output sample of 1 s, at each of the three input rates.
TEST(Downmix, DecimatesWithoutMovingAttacksInTime) {
  for (double rate : {44100.0, 48000.0, 22050.0}) {
    an::Downmix mix;
    ASSERT_TRUE(mix.begin_stem(static_cast<int>(rate)));
    auto click = stereo_click(rate, 2.0, 1.0);
    // In uneven chunks, as a decoder hands them over.
    mix.add(click.data(), 1000, 2);
    // The counts are in frames but the pointer moves in floats: the first 1000 stereo frames take
    // 2000 floats, and the rest are size / 2 - 1000 frames.
    mix.add(click.data() + 2000, click.size() / 2 - 1000, 2);
    an::MonoSignal out = mix.take();
    EXPECT_NEAR(out.sample_rate, rate / an::decimation_for(rate), 1e-9);
    EXPECT_NEAR(out.seconds(), 2.0, 0.01) << rate;
    double at = double(loudest(out.samples, 0, out.samples.size())) / out.sample_rate;
    EXPECT_NEAR(at, 1.0, 1.0 / out.sample_rate) << rate;
  }
}

// The output is split at 1.5 s so that each half holds one stem's click. Without resampling, the
// 48 kHz stem's click would show up at 2 * 48000 / 44100, about 2.18 s, far outside the
// millisecond allowed.
TEST(Downmix, SumsStemsAndResamplesOneAtAnotherRate) {
  an::Downmix mix;
  ASSERT_TRUE(mix.begin_stem(44100));
  auto first = stereo_click(44100, 3.0, 1.0);
  mix.add(first.data(), first.size() / 2, 2);
  ASSERT_TRUE(mix.begin_stem(48000));
  auto second = stereo_click(48000, 3.0, 2.0);
  mix.add(second.data(), second.size() / 2, 2);
  an::MonoSignal out = mix.take();
  size_t half = static_cast<size_t>(1.5 * out.sample_rate);
  EXPECT_NEAR(double(loudest(out.samples, 0, half)) / out.sample_rate, 1.0, 1e-3);
  EXPECT_NEAR(double(loudest(out.samples, half, out.samples.size())) / out.sample_rate, 2.0, 1e-3);
}

// A steady 0.001 has to come up to 0.25, while silence must stay exactly 0: a gain found by
// dividing by its level would give NaN, which the last comparison would catch.
TEST(Downmix, RefusesImpossibleRatesAndEvensOutLevels) {
  an::Downmix mix;
  EXPECT_FALSE(mix.begin_stem(0));
  EXPECT_FALSE(mix.begin_stem(999));
  an::MonoSignal quiet{22050, std::vector<float>(22050, 0.001f)};
  an::even_out_level(quiet);
  EXPECT_NEAR(quiet.samples[100], 0.25, 1e-4);
  an::MonoSignal silent{22050, std::vector<float>(22050, 0.0f)};
  an::even_out_level(silent);
  EXPECT_EQ(silent.samples[100], 0.0f);
}

// [SECTION] Spectra

TEST(RealFft, MagnitudesMatchADirectTransform) {
  // A fixed seed, so a failing frame comes back on the next run.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-1, 1);
  for (size_t size : {4u, 8u, 64u, 2048u}) {
    std::vector<float> frame(size);
    for (float& v : frame) v = value(random);
    an::RealFft fft(size);
    // A real frame of n samples has n / 2 + 1 distinct bins, from 0 to half the sample rate; for 8
    // samples that is 5.
    std::vector<float> got(size / 2 + 1);
    fft.magnitudes(frame.data(), got.data());
    double worst = 0;
    for (size_t k = 0; k <= size / 2; ++k) {
      // The plain sum over all samples, in double, serves as the reference. It costs size squared
      // over two steps, about two million for 2048, which is still quick enough for a test.
      std::complex<double> sum = 0;
      for (size_t n = 0; n < size; ++n)
        sum += double(frame[n]) * std::polar(1.0, -2 * M_PI * double(k * n) / double(size));
      // The error is relative for large bins, and the 1 added below keeps a bin near zero from
      // blowing up a harmless rounding difference.
      worst = std::max(worst, std::abs(std::abs(sum) - got[k]) / (1 + std::abs(sum)));
    }
    EXPECT_LT(worst, 1e-4) << size;
  }
}

// [SECTION] Tempo and beats

SynthSong click_track(double bpm, double seconds, double start = 0.5) {
  SynthSong song(seconds);
  // Stops 0.2 s before the end so that the last 0.06 s burst is whole. At 120 BPM over 30 s the
  // clicks run from 0.5 to 29.5 s.
  for (double t = start; t < seconds - 0.2; t += 60 / bpm) song.click(t);
  return song;
}

// Hands back the caller's own job, so references taken from its grid or result stay good as long
// as that job lives. Some tests call this again on a finished job and rely on the result staying
// the same.
an::SongAnalysis& analysed(an::SongAnalysis& job) {
  job.run();
  return job;
}

// The distance from `t` to the nearest of `times` (ascending).
double distance_to(const std::vector<double>& times, double t) {
  // Only the neighbours on either side of `t` can be nearest, which is why the list must be
  // ascending. For {1, 2} and 1.7 they lie 0.3 and 0.7 away, so 0.3 is returned; an empty list
  // gives 1e9, far from everything.
  auto it = std::lower_bound(times.begin(), times.end(), t);
  double best = 1e9;
  if (it != times.end()) best = *it - t;
  if (it != times.begin()) best = std::min(best, t - *(it - 1));
  return best;
}

TEST(Beats, ATempoIsReadFromClicksAtItsMostLikelyOctave) {
  struct Case {
    double bpm, beat;
  };
  // 60 reads as 120 (the likelier pulse); 230 lies past the fastest tempo.
  for (Case c : {Case{120, 0.5}, Case{95, 60 / 95.0}, Case{160, 0.375}, Case{60, 0.5}, Case{230, 2 * 60 / 230.0}}) {
    // One percent is narrow enough to tell octaves apart: the 230 BPM track must come out near
    // 0.522 s, which is 115 BPM, and neither 0.261 nor 1.04 would pass.
    SynthSong song = click_track(c.bpm, 30);
    an::SongAnalysis job(song.signal());
    EXPECT_NEAR(analysed(job).grid().beat_seconds, c.beat, c.beat * 0.01) << c.bpm;
  }
}

TEST(Beats, TheGridFollowsATempoChange) {
  SynthSong song(40);
  // `t` runs on from the first loop into the second, so the tempo changes on a beat without a gap:
  // the last click at 110 BPM falls at 19.59 s and the first of the faster ones at 20.14 s.
  double t = 0.5;
  std::vector<double> clicks;
  for (; t < 20; t += 60 / 110.0) clicks.push_back(t);
  for (; t < 39.5; t += 60 / 140.0) clicks.push_back(t);
  for (double c : clicks) song.click(c);
  an::SongAnalysis job(song.signal());
  const an::BeatGrid& grid = analysed(job).grid();
  std::vector<double> errors;
  for (double c : clicks) errors.push_back(distance_to(grid.tatums, c));
  // Sorting turns an index into a percentile. The 82 clicks give index 82 * 95 / 100 = 77, so at
  // most the four largest errors may exceed the limit.
  std::sort(errors.begin(), errors.end());
  // Nearly every click lies within half a frame of the grid, the few around the change included.
  EXPECT_LT(errors[errors.size() * 95 / 100], 0.5 * kFrame);
}

// [SECTION] Charts

// A song with a beat (a click on each beat, a louder one on the bar) and a
// melody of plucked tones: the times of every tone, and of everything heard.
struct Melody {
  SynthSong song;
  // `attacks` holds beats and tones together, ascending, and a tone on a beat puts its time in
  // twice, which does no harm to a nearest-time search.
  std::vector<double> tones, attacks;
};

Melody melody(const std::vector<int>& semitones, double step, double tone_seconds, double bpm = 120) {
  double start = 1.0;
  // One second of lead-in, the tones, then a tail for the last one to ring out: 48 tones at 0.25 s
  // give 1 + 12 + 1.5 = 14.5 s.
  double seconds = start + double(semitones.size()) * step + 1.5;
  Melody m{SynthSong(seconds), {}, {}};
  for (double t = start; t < seconds - 1; t += 60 / bpm) {
    // The beat number modulo 4 is 0 on a bar. At the default 120 BPM a beat is exactly 0.5 s, so
    // bars fall at 1, 3, 5 s without rounding error.
    bool bar = std::fmod((t - start) * bpm / 60, 4) < 0.01;
    m.song.click(t, bar ? 0.8 : 0.4);
    m.attacks.push_back(t);
  }
  for (size_t i = 0; i < semitones.size(); ++i) {
    double t = start + double(i) * step;
    m.song.tone(t, test::semitone_hz(semitones[i]), tone_seconds);
    m.tones.push_back(t);
    m.attacks.push_back(t);
  }
  // Beats and tones were appended one after the other, but distance_to searches by halves and
  // needs them in order.
  std::sort(m.attacks.begin(), m.attacks.end());
  return m;
}

const std::vector<an::NoteEvent>& sulit(const an::SongAnalysis& job) { return job.result().levels[an::kSulit]; }

// The Sulit notes that lie within a frame of one of `times`, in order.
std::vector<an::NoteEvent> notes_on(const an::SongAnalysis& job, const std::vector<double>& times) {
  // Each note of a chord is kept by itself, so sizes taken from this list count notes and not
  // moments.
  std::vector<an::NoteEvent> on;
  for (const an::NoteEvent& n : sulit(job))
    if (distance_to(times, n.time) <= kFrame) on.push_back(n);
  return on;
}

TEST(Charts, NotesLandWithinAFrameOfWhatIsHeard) {
  std::vector<int> line;
  // 5 and 12 share no factor, so the line goes through all twelve semitones (0, 5, 10, 3, 8, ...)
  // before it repeats, and neighbours always differ.
  for (int i = 0; i < 48; ++i) line.push_back((i * 5) % 12);
  Melody m = melody(line, 0.25, 0.2);
  an::SongAnalysis job(m.song.signal());
  analysed(job);
  // Without this, a chart with no notes would pass the comparison of sizes below as 0 == 0.
  ASSERT_FALSE(sulit(job).empty());
  // The filter drops notes that have no attack nearby, so equal sizes mean that no note was put
  // where nothing sounds.
  size_t on_attacks = notes_on(job, m.attacks).size();
  EXPECT_EQ(on_attacks, sulit(job).size());
  // Most of the melody is taken.
  EXPECT_GE(double(notes_on(job, m.tones).size()), 0.8 * double(m.tones.size()));
}

// The notes standing alone at their time (a chord's lanes say nothing of the line).
std::vector<an::NoteEvent> single_notes(const std::vector<an::NoteEvent>& notes) {
  std::vector<an::NoteEvent> out;
  // Relies on the notes being in time order, which puts a chord's notes side by side with equal
  // times. From times 1.0, 1.0, 1.5 only the last is kept.
  for (size_t i = 0; i < notes.size(); ++i) {
    bool shared =
        (i > 0 && notes[i - 1].time == notes[i].time) || (i + 1 < notes.size() && notes[i + 1].time == notes[i].time);
    if (!shared) out.push_back(notes[i]);
  }
  return out;
}

TEST(Charts, ARisingLineClimbsToTheRightAndAFallingOneDescends) {
  for (int direction : {1, -1}) {
    std::vector<int> line;
    for (int i = 0; i < 24; ++i) line.push_back(direction * 2 * (i % 8));  // three runs of eight
    Melody m = melody(line, 0.5, 0.3);
    an::SongAnalysis job(m.song.signal());
    std::vector<an::NoteEvent> notes = single_notes(notes_on(analysed(job), m.tones));
    ASSERT_GE(notes.size(), 18u);
    int against = 0, along = 0;
    for (size_t i = 1; i < notes.size(); ++i) {
      int step = notes[i].lane - notes[i - 1].lane;
      // Neighbouring tones are 0.5 s apart and a missed one leaves 1 s. Such a pair is skipped,
      // since it may reach over the restart of a run.
      if (notes[i].time - notes[i - 1].time > 0.6) continue;  // across a gap
      // The jump back to the start of a run goes against the line, once a run.
      bool restart = std::lround((notes[i].time - m.tones[0]) / 0.5) % 8 == 0;
      // The tone's number comes from its time: at 5.0 s it is (5 - 1) / 0.5 = 8, and 8 % 8 = 0
      // marks the first tone of the second run.
      if (restart) continue;
      // Multiplying by `direction` lets one test serve both ways. A repeated lane counts for
      // neither, as eight tones must share five lanes: a run can climb at most four times, three
      // runs twelve, and eight are asked for.
      along += step * direction > 0, against += step * direction < 0;
    }
    EXPECT_GE(along, 8) << direction;
    EXPECT_EQ(against, 0) << direction;
  }
}

TEST(Charts, ARepeatedSoundKeepsItsLane) {
  Melody m = melody(std::vector<int>(24, 3), 0.5, 0.3);
  an::SongAnalysis job(m.song.signal());
  std::vector<an::NoteEvent> notes = single_notes(notes_on(analysed(job), m.tones));
  ASSERT_GE(notes.size(), 20u);
  for (const an::NoteEvent& n : notes) EXPECT_EQ(n.lane, notes[0].lane) << n.time;
}

TEST(Charts, AHeldToneHoldsAndAShortOneIsATap) {
  struct Case {
    double step, length;
    bool held;
  };
  for (Case c : {Case{2.0, 1.8, true}, Case{0.5, 0.1, false}}) {
    SynthSong song(20);
    std::vector<double> tones;
    for (double t = 1.0; t < 18; t += c.step) {
      // Two pitches take turns, so each tone differs from the one before it and can't pass for the
      // same sound going on.
      song.tone(t, test::semitone_hz(tones.size() % 2 ? 5 : 0), c.length);
      tones.push_back(t);
    }
    an::SongAnalysis job(song.signal());
    std::vector<an::NoteEvent> notes = single_notes(notes_on(analysed(job), tones));
    // Integer division: the 9 long tones need at least 6 single notes, the 34 short ones at least
    // 25.
    ASSERT_GE(notes.size(), tones.size() * 3 / 4) << c.step;
    for (const an::NoteEvent& n : notes) {
      if (c.held) {
        // The end of a decaying tone is hard to place, so a 1.8 s tone may hold from 1.3 to 1.9 s.
        // A sustain of exactly 0 is what makes a note a tap.
        EXPECT_GT(n.sustain, c.length - 0.5) << n.time;
        EXPECT_LT(n.sustain, c.length + 0.1) << n.time;
      } else {
        EXPECT_EQ(n.sustain, 0) << n.time;
      }
    }
  }
}

// A busier song: a beat with a crash and kick on every bar and a melody on eighths.
Melody busy_song() {
  std::vector<int> line;
  for (int i = 0; i < 160; ++i) line.push_back((i * 7) % 15 - 3);
  Melody m = melody(line, 0.25, 0.2);
  // Every 2 s is a bar at 120 BPM, so these bursts land on clicks already listed in `attacks`. The
  // other seed makes them a different noise, not just a louder copy of the beat.
  for (double t = 1.0; t < m.song.samples.size() / m.song.rate - 1; t += 2.0) m.song.click(t, 1.0, 0.25, 9);
  return m;
}

TEST(Charts, LevelsGrowFromMudahToSulitOnFewerLanesWithChordsOnAccents) {
  Melody m = busy_song();
  an::SongAnalysis job(m.song.signal());
  const auto& levels = analysed(job).result().levels;
  EXPECT_LT(levels[an::kMudah].size(), levels[an::kSedang].size());
  EXPECT_LT(levels[an::kSedang].size(), levels[an::kSulit].size());
  for (int level = 0; level < an::kLevelCount; ++level) {
    int lanes = level == an::kMudah ? 3 : level == an::kSedang ? 4 : 5;
    int top = 0, chords = 0;
    for (size_t i = 0; i < levels[level].size(); ++i) {
      // Comparing the highest lane for equality checks two things at once: no note goes past the
      // level's lanes, and the outermost one is really used.
      top = std::max(top, levels[level][i].lane);
      // Counts each further note at the same time, so a chord of two adds one.
      if (i > 0 && levels[level][i].time == levels[level][i - 1].time) ++chords;
    }
    EXPECT_EQ(top, lanes - 1) << an::kLevelNames[level];
    if (level == an::kMudah) {
      EXPECT_EQ(chords, 0);
    } else if (level == an::kSulit) {
      EXPECT_GT(chords, 0);
    }
  }
}

// Every lane takes a note only once its fret can again: a fresh press after a
// tap's flash, and some room after a hold ends.
void expect_playable(const std::vector<an::NoteEvent>& notes, const char* level) {
  // The first frame at which each lane may take another note; -1000 leaves every lane free from
  // the start.
  std::array<int, play::kLaneCount> free_from;
  free_from.fill(-1000);
  std::array<double, play::kLaneCount> last_time;
  last_time.fill(-1);
  for (const an::NoteEvent& n : notes) {
    // These two are ASSERTs because they leave the function before a bad lane can index the
    // arrays.
    ASSERT_GE(n.lane, 0);
    ASSERT_LT(n.lane, play::kLaneCount);
    int frame = play::frame_of_seconds(n.time);
    EXPECT_GE(frame, free_from[n.lane]) << level << " lane " << n.lane << " at " << n.time;
    EXPECT_NE(n.time, last_time[n.lane]) << level << ": two notes in one lane at once";
    last_time[n.lane] = n.time;
    // A hold keeps its lane busy until its end plus kFramesAfterHold, a tap only for its flash and
    // one frame more.
    free_from[n.lane] = n.sustain > 0 ? play::frame_of_seconds(n.time + n.sustain) + play::kFramesAfterHold
                                      : frame + play::kFlashFrames + 1;
  }
}

TEST(Charts, EveryLevelLetsEachFretTakeItsNextNote) {
  Melody m = busy_song();
  an::SongAnalysis job(m.song.signal());
  for (int level = 0; level < an::kLevelCount; ++level)
    expect_playable(analysed(job).result().levels[level], an::kLevelNames[level]);
}

TEST(Charts, EveryLevelConvertsWholeAndTheBotPlaysItWithoutAMiss) {
  Melody m = busy_song();
  an::SongAnalysis job(m.song.signal());
  test::expect_every_level_played_perfectly(analysed(job).result());
}

// [SECTION] The job

TEST(SongAnalysis, SlicedOrWholeItWritesTheSameChartsAndShowsItsProgress) {
  Melody m = melody({0, 4, 7, 12, 7, 4, 0, 4, 7, 12, 7, 4}, 0.5, 0.3);
  an::SongAnalysis whole(m.song.signal());
  whole.run();
  an::SongAnalysis sliced(m.song.signal());
  double last = -1;
  EXPECT_EQ(sliced.progress(), 0.0);
  int calls = 0;
  // step returns false once the work is done. Progress may stand still between slices but must
  // never go back.
  while (sliced.step(200)) {
    EXPECT_GE(sliced.progress(), last);
    last = sliced.progress();
    ++calls;
  }
  // Makes sure that the work really was cut up; a job done within one slice would make the
  // comparison below prove nothing.
  EXPECT_GT(calls, 5);
  EXPECT_TRUE(sliced.done());
  EXPECT_EQ(sliced.progress(), 1.0);
  for (int level = 0; level < an::kLevelCount; ++level) {
    const auto& a = whole.result().levels[level];
    const auto& b = sliced.result().levels[level];
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      // Exact equality on purpose: where the slices fall must not change any of the arithmetic.
      EXPECT_EQ(a[i].time, b[i].time);
      EXPECT_EQ(a[i].lane, b[i].lane);
      EXPECT_EQ(a[i].sustain, b[i].sustain);
    }
  }
}

TEST(SongAnalysis, SilenceAndScrapsOfSoundGiveNoNotes) {
  // No samples at all, 220 samples, half a second and 20 s: signals too short to hold a beat, and
  // one that is long enough but silent.
  for (double seconds : {0.0, 0.01, 0.5, 20.0}) {
    an::SongAnalysis job(an::MonoSignal{22050, std::vector<float>(static_cast<size_t>(seconds * 22050), 0.0f)});
    job.run();
    EXPECT_TRUE(job.done());
    for (const auto& level : job.result().levels) EXPECT_TRUE(level.empty()) << seconds;
  }
  // A single click: nothing to find a beat in, and nothing breaks.
  SynthSong one(5);
  one.click(2.0);
  an::SongAnalysis job(one.signal());
  job.run();
  EXPECT_TRUE(job.done());
}

// [SECTION] OGG files

TEST(OggStem, AFileThatIsNotOggIsRefusedWithItsName) {
  test::TempDir dir;
  std::string missing = dir.str() + "/nothing.ogg";
  std::string text = dir.str() + "/text.ogg";
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read.
  std::ofstream(text) << "not an ogg file at all";
  for (const std::string& path : {missing, text}) {
    an::Downmix mix;
    std::string error;
    EXPECT_FALSE(an::add_ogg_stem(path, mix, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // A refused file must leave nothing behind in the mix.
    EXPECT_TRUE(mix.take().samples.empty());
  }
}

}  // namespace
}  // namespace lajur
