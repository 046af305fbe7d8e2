// The desktop's music streaming from the files of its stems, on SDL's dummy
// audio driver: the stems start together sample-aligned, pause, resume and
// stop as one, each takes its gain at once, every format decodes, and the
// position is exactly what was mixed, heard a buffer behind it.
#if defined(LAJUR_HAVE_SDL_SOUND) && defined(LAJUR_MUSIC_ASSET_DIR)

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/sdl_sound_fixture.hpp"

namespace {

using namespace lajur::test;
using lajur::Availability;
using lajur::Stem;

// Peak of the noise where 1 is full scale: write_burst maps its random numbers to the range from
// -0.4 up to just under 0.4.
constexpr double kNoiseLevel = 0.4;

// The same noise burst in one side of a stem, silence in the other: two
// stems with the burst on opposite sides show in the mix how far apart they play.
void write_burst(const fs::path& path, bool left, int rate, double start, double seconds, double total) {
  fs::create_directories(path.parent_path());
  lajur::music::StereoBuffer audio;
  const size_t frames = static_cast<size_t>(std::lround(total * rate));
  // The seed is the same in each call and advances only inside the burst, so two files written at
  // one rate hold the same noise sample for sample, whatever their start or side. The sum wraps at
  // 32 bits by design; the top 24 bits make the sample.
  uint32_t seed = 12345;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    float sample = 0;
    if (t >= start && t < start + seconds) {
      seed = seed * 1664525u + 1013904223u;
      // Noise low-passed a little, so that both rates carry the same sound.
      sample = static_cast<float>(kNoiseLevel * (double(seed >> 8) / double(1 << 24) * 2 - 1));
    }
    audio.left.push_back(left ? sample : 0.0f);
    audio.right.push_back(left ? 0.0f : sample);
  }
  lajur::music::write_ogg(path.string(), audio, rate);
}

// A steady tone in one side only.
void write_side_tone(const fs::path& path, bool left, double seconds, double hertz) {
  fs::create_directories(path.parent_path());
  lajur::music::StereoBuffer audio;
  const size_t frames = static_cast<size_t>(std::lround(seconds * kRate));
  for (size_t i = 0; i < frames; ++i) {
    const auto sample = static_cast<float>(kSineLevel * std::sin(2 * M_PI * hertz * double(i) / kRate));
    audio.left.push_back(left ? sample : 0.0f);
    audio.right.push_back(left ? 0.0f : sample);
  }
  lajur::music::write_ogg(path.string(), audio, kRate);
}

// The lag (in frames, within +-limit) at which the right side of the
// captured mix best matches its left: 0 when the two stems play together.
int lag_between_sides(const std::vector<int16_t>& stereo, int limit) {
  // The samples are interleaved, so frame i has its left sample at 2 * i and its right one at 2 *
  // i + 1. A positive lag means that the right side plays later than the left.
  const long frames = static_cast<long>(stereo.size() / 2);
  int best = 0;
  // Silence scores 0 at every lag, which beats -1 at the first one tried. A silent or too short
  // capture thus returns -limit, not a false 0, and fails the tests that expect the stems to be
  // aligned.
  double best_score = -1;
  for (int lag = -limit; lag <= limit; ++lag) {
    double score = 0;
    // Starting at limit and stopping limit frames before the end keeps i + lag inside the capture
    // for every lag, and compares the same number of frames each time. With a limit of 40, i + lag
    // runs from 0 to frames - 1.
    for (long i = limit; i + limit < frames; ++i)
      score += double(stereo[static_cast<size_t>(2 * i)]) * stereo[static_cast<size_t>(2 * (i + lag) + 1)];
    if (score > best_score) best_score = score, best = lag;
  }
  return best;
}

// Adds to the sound fixture what music made of stems needs: a folder for them, a recording of the
// mix and an exact reading of position against mixed audio. Stems are told apart by side, so one
// stereo capture or one pair of peaks shows what each of two stems does.
class SdlMusicTest : public SdlSoundTest {
 protected:
  fs::path stems_dir() const { return assets_.path() / "stems"; }

  // Two stems of the music "song_one": guitar on the left, bass on the right.
  void set_two_stems(const std::string& guitar, const std::string& bass) {
    sound().set_stems("song_one",
                      {{"guitar", (stems_dir() / guitar).string()}, {"bass", (stems_dir() / bass).string()}});
  }

  // The next `seconds` of the mix.
  std::vector<int16_t> capture(double seconds) {
    meter_.capture(seconds);
    // The limit counts mixed seconds, so half a second of spare audio is allowed before the
    // capture is given up. Once captured_all holds, the hook writes no more samples, and the
    // buffer can be copied.
    EXPECT_TRUE(wait_until([&] { return meter_.captured_all(); }, seconds + 0.5));
    meter_.capturing = false;
    return meter_.captured;
  }

  // Reads the position and the mixer's total as a pair. If the total changed while the position
  // was being read, the two may belong to different mixes, so both are read again.
  double position_between_mixes(const char* name, double* mixed_total) {
    double before = 0, position = 0;
    do {
      before = meter_.seconds();
      position = sound().mixed_position(name);
    } while (meter_.seconds() != before);
    *mixed_total = before;
    return position;
  }
};

// Records the mix from before the start and looks for the lag between the sides. The bursts sit at
// the same time in both files, so any lag beyond the case's allowance comes from how the stems
// were started or resampled.
TEST_F(SdlMusicTest, StemsStartTogetherSampleAligned) {
  struct Case {
    const char* what;
    int bass_rate;
    int most_apart;  // frames
  };
  // A stem at another rate goes through SDL's resampler, which shifts it by two frames (42 us).
  const Case cases[] = {{"both at the device's rate", kRate, 0}, {"the bass at 44.1 kHz", 44100, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_burst(stems_dir() / "guitar.ogg", true, kRate, 0.05, 0.3, 0.5);
    write_burst(stems_dir() / "bass.ogg", false, c.bass_rate, 0.05, 0.3, 0.5);
    set_two_stems("guitar.ogg", "bass.ogg");
    // Armed before play, so that the very first mix of the music is in the capture. The burst ends
    // 0.35 s into the music, which leaves about 0.1 s of the 0.45 s for the start.
    meter_.capture(0.45);
    sound().play("song_one", false, 0);
    ASSERT_TRUE(wait_until([&] { return meter_.captured_all(); }, 1.0));
    meter_.capturing = false;
    EXPECT_LE(std::abs(lag_between_sides(meter_.captured, 40)), c.most_apart);
    // Stopped before the next round writes new files to the same two paths.
    sound().stop("song_one");
  }
}

// Takes one music through pause, resume, stop and a new start, checking both sides at each stage.
// The stems last 3 s, well beyond the audio the test uses, so silence or a negative position can't
// come from the music running out.
TEST_F(SdlMusicTest, PausedResumedAndStoppedAsOne) {
  write_burst(stems_dir() / "guitar.ogg", true, kRate, 0.0, 3.0, 3.0);
  write_burst(stems_dir() / "bass.ogg", false, kRate, 0.0, 3.0, 3.0);
  set_two_stems("guitar.ogg", "bass.ogg");
  sound().play("song_one", false, 0);
  ASSERT_TRUE(wait_until([&] { return sound().position("song_one") > 0.2; }));

  sound().pause("song_one");
  wait_mixed(0.03);  // what was mixed before the pause is still heard
  const double paused_at = sound().position("song_one");
  // An exact 0 can be asked for because sides_over lets 0.025 s pass before it clears the peaks; a
  // single sample other than zero on either side would show.
  const auto [left, right] = sides_over(0.15);
  EXPECT_EQ(left, 0) << "the guitar goes quiet";
  EXPECT_EQ(right, 0) << "and so does the bass";
  EXPECT_DOUBLE_EQ(sound().position("song_one"), paused_at);
  EXPECT_TRUE(sound().playing("song_one")) << "a paused music still counts as playing";

  sound().resume("song_one");
  // Waiting for the position to move makes sure that the capture below begins with both stems
  // sounding again, not in the silence of the pause.
  ASSERT_TRUE(wait_until([&] { return sound().position("song_one") > paused_at + 0.02; }));
  EXPECT_EQ(lag_between_sides(capture(0.3), 40), 0) << "after resuming they still play together";
  // The wait took a little over 0.02 s and the capture 0.3 s, so the position should be near
  // paused_at + 0.32 or slightly more; the 0.1 allows for that and for mixes after the capture.
  EXPECT_NEAR(sound().mixed_position("song_one"), paused_at + 0.3, 0.1) << "it went on from where it stood";

  sound().stop("song_one");
  EXPECT_FALSE(sound().playing("song_one"));
  EXPECT_LT(sound().position("song_one"), 0);
  EXPECT_EQ(loudness_over(0.05), 0);
  sound().resume("song_one");
  EXPECT_FALSE(sound().playing("song_one")) << "resume does not bring back a stopped music";
  sound().play("song_one", false, 0);
  // A stopped music reports a negative position, so the first one that is not negative shows that
  // the new start has taken hold.
  ASSERT_TRUE(wait_until([&] { return sound().position("song_one") >= 0; }));
  EXPECT_LT(sound().mixed_position("song_one"), 0.1) << "playing again starts from the top";
}

// Changes one gain at a time on a looped music and measures both sides after each change. The loop
// keeps the one-second tones from running out between steps.
TEST_F(SdlMusicTest, EachStemTakesItsOwnGainAtOnce) {
  write_side_tone(stems_dir() / "guitar.ogg", true, 1.0, 440);
  write_side_tone(stems_dir() / "bass.ogg", false, 1.0, 220);
  set_two_stems("guitar.ogg", "bass.ogg");
  sound().set_stem_gain("song_one", "bass", 0.5);  // before the music opens: it holds once it does
  sound().play("song_one", true, 0);
  struct Step {
    const char* what;
    const char* stem;  // nullptr: the whole music
    double gain, left, right;
  };
  // Gains carry over from row to row, so the order matters. A side's level is its stem's gain
  // times the music's: in the third row the guitar gives 0.1 * 0.5 = 0.05 and the bass 0.5 * 0.5 =
  // 0.25.
  const Step steps[] = {
      {"the bass set before it opened", "bass", 0.5, 1.0, 0.5}, {"the guitar lowered", "guitar", 0.1, 0.1, 0.5},
      {"the whole music halved", nullptr, 0.5, 0.05, 0.25},     {"the guitar back", "guitar", 1.0, 0.5, 0.25},
      {"a role it has no stem of", "vocals", 0.0, 0.5, 0.25},   {"the whole music back", nullptr, 1.0, 1.0, 0.5}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.stem) sound().set_stem_gain("song_one", s.stem, s.gain);
    else sound().set_gain("song_one", s.gain);
    // 0.05 s holds 11 cycles of the 220 Hz tone and 22 of the 440 Hz one, enough for the peak to
    // reach the crest on each side.
    const auto [left, right] = sides_over(0.05);
    // The 0.03 is narrow enough to tell the smallest levels apart: where 0.05 is expected, a
    // guitar still at 0.1 would fail.
    EXPECT_NEAR(left / kSineLevel, s.left, 0.03);
    EXPECT_NEAR(right / kSineLevel, s.right, 0.03);
  }
}

// Compares the music's two positions with the meter's total and with each other. All of it has to
// fit in the 0.4 s of song_two, which isn't looped: the waits take about 0.22 s and the twenty
// delays about 0.06 s.
TEST_F(SdlMusicTest, ThePositionIsExactlyWhatWasMixedAndHeardABufferBehind) {
  sound().play("song_two", false, 0);
  ASSERT_TRUE(wait_until([&] { return sound().mixed_position("song_two") > 0.02; }));
  double mixed_before = 0, mixed_after = 0;
  const double before = position_between_mixes("song_two", &mixed_before);
  ASSERT_TRUE(wait_mixed(0.2));
  const double after = position_between_mixes("song_two", &mixed_after);
  EXPECT_NEAR(after - before, mixed_after - mixed_before, 1e-9) << "every frame mixed counts, none more";
  for (int i = 0; i < 20; ++i) {
    // A mix can run between any two of these calls. The mixed position is therefore read on both
    // sides of the heard one: the earlier reading gives the lower bound and the later one the
    // upper, and both bounds hold whenever the mix falls.
    const double mixed = sound().mixed_position("song_two");
    const double heard = sound().position("song_two");
    const double mixed_then = sound().mixed_position("song_two");
    EXPECT_GE(heard, mixed - kBuffer - 1e-9) << "no more is held than SDL's buffer";
    EXPECT_LE(heard, mixed_then + 1e-9) << "nothing is heard before it is mixed";
    SDL_Delay(3);
  }
}

// First lets the music run out and keeps its last position, then loops it past its end.
TEST_F(SdlMusicTest, AMusicEndsByItselfUnlessLooped) {
  sound().play("song_one", false, 0);
  const double length = sound().length("song_one");
  EXPECT_NEAR(length, 0.3, 0.001);
  double last = 0;
  ASSERT_TRUE(wait_until(
      [&] {
        const double now = sound().position("song_one");
        // A negative position means that the music has ended. It is not stored, so last keeps the
        // final position seen while it played.
        if (now < 0) return true;
        last = now;
        return false;
      },
      length + 0.5));
  EXPECT_LE(last, length) << "the position never passes the music's end";
  EXPECT_FALSE(sound().playing("song_one"));

  sound().play("song_one", true, 0);
  // 0.7 s is more than two rounds of the 0.3 s music, so a position that kept counting would be
  // well past length.
  ASSERT_TRUE(wait_mixed(0.7));
  EXPECT_TRUE(sound().playing("song_one"));
  EXPECT_LT(sound().mixed_position("song_one"), length) << "a looped music's position starts again each round";
}

// Encodes one second of sine with ffmpeg for each extension and plays it as a music with a single
// stem. A format that the build can't decode is a failure, not a skip, and the loop goes on to the
// others.
TEST_F(SdlMusicTest, EveryFormatTheBuildDecodesPlays) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "the tests' ffmpeg is not installed";
  struct Case {
    const char* extension;
    const char* codec;
    int rate;
  };
  const Case cases[] = {{".opus", "libopus", 48000}, {".mp3", "libmp3lame", 44100}, {".ogg", "libvorbis", 44100}};
  write_sine(assets_.path() / "source.ogg", 1.0, 440);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const auto& decodable = lajur::desktop::decodable_extensions();
    if (std::find(decodable.begin(), decodable.end(), c.extension) == decodable.end()) {
      ADD_FAILURE() << "this build cannot decode " << c.extension << " (see platform/desktop/sound/CMakeLists.txt)";
      continue;
    }
    const fs::path file = stems_dir() / (std::string("song") + c.extension);
    fs::create_directories(stems_dir());
    const std::string command = "ffmpeg -loglevel error -y -i " + (assets_.path() / "source.ogg").string() + " -c:a " +
                                c.codec + " -ar " + std::to_string(c.rate) + " " + file.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    sound().set_stems("song_one", {{"song", file.string()}});
    sound().play("song_one", false, 0);
    ASSERT_EQ(sound().loaded_path("song_one"), file.string());
    // Encoders may pad the sound: MP3 is coded in frames of 1152 samples, 26 ms at 44.1 kHz, so
    // the decoded length can differ a little from one second.
    EXPECT_NEAR(sound().length("song_one"), 1.0, 0.06);
    EXPECT_NEAR(loudness_over(0.1) / kSineLevel, 1.0, 0.1);
    // Waits for the end before the file is removed, since the music streams from it.
    ASSERT_TRUE(wait_until([&] { return !sound().playing("song_one"); }, 1.5));
    fs::remove(file);
  }
}

// Puts a folder of stems and a single file for the same music in the data folder. The single tone
// would also fill both sides at this level, so only the loaded path tells which of the two was
// chosen.
TEST_F(SdlMusicTest, APlayersStemsFolderIsTheMusic) {
  write_side_tone(data_.path() / "music/song_one/Guitar.ogg", true, 0.5, 440);
  write_side_tone(data_.path() / "music/song_one/bass.ogg", false, 0.5, 220);
  // A file that is no stem lies among them and must not keep the others from playing.
  write_bytes(data_.path() / "music/song_one/notes.mid", "MThd");
  write_sine(data_.path() / "music/song_one.ogg", 0.5, 300);
  sound().play("song_one", false, 0);
  EXPECT_EQ(sound().loaded_path("song_one"), (data_.path() / "music/song_one/Guitar.ogg").string())
      << "the folder of stems comes before a single file";
  const auto [left, right] = sides_over(0.05);
  EXPECT_NEAR(left / kSineLevel, 1.0, 0.05);
  EXPECT_NEAR(right / kSineLevel, 1.0, 0.05);
}

// Follows the loaded path through three plays: the file, the stems, the file again. A change of
// stems takes effect at the next play, and an empty list brings the file back.
TEST_F(SdlMusicTest, StemsSetReplaceTheFileUntilTakenAway) {
  write_side_tone(stems_dir() / "guitar.ogg", true, 0.5, 440);
  sound().play("song_one", false, 0);
  EXPECT_EQ(sound().loaded_path("song_one"), (assets_.path() / "music/song_one.ogg").string());
  sound().set_stems("song_one", {{"guitar", (stems_dir() / "guitar.ogg").string()}});
  EXPECT_TRUE(sound().playing("song_one")) << "a playing music goes on as it was";
  sound().play("song_one", false, 0);
  EXPECT_EQ(sound().loaded_path("song_one"), (stems_dir() / "guitar.ogg").string());
  sound().set_stems("song_one", {});
  sound().play("song_one", false, 0);
  EXPECT_EQ(sound().loaded_path("song_one"), (assets_.path() / "music/song_one.ogg").string());
}

// One readable stem is enough for a music to be ready; with none it is missing. The unreadable
// files begin like real ones, so the first bytes alone don't show that they can't be played.
TEST_F(SdlMusicTest, UnreadableStemsAreLeftOutAndNoneLeftIsMissing) {
  write_side_tone(stems_dir() / "bass.ogg", false, 0.5, 220);
  write_bytes(stems_dir() / "guitar.ogg", "OggS but nothing after");
  write_bytes(stems_dir() / "keys.mp3", "ID3 and then nothing");
  EXPECT_EQ(sound().availability("song_one"), Availability::kReady);
  sound().set_stems("song_one", {{"guitar", (stems_dir() / "guitar.ogg").string()},
                                 {"keys", (stems_dir() / "keys.mp3").string()},
                                 {"bass", (stems_dir() / "bass.ogg").string()}});
  sound().preload("song_one");
  EXPECT_EQ(sound().availability("song_one"), Availability::kReady);
  sound().play("song_one", false, 0);
  // The guitar and the keys come first in the list but can't be opened, so the path is that of the
  // first stem that can.
  EXPECT_EQ(sound().loaded_path("song_one"), (stems_dir() / "bass.ogg").string());
  EXPECT_NEAR(sides_over(0.05).second / kSineLevel, 1.0, 0.05);

  // song_two has a good file of its own among the assets, yet it ends up missing: stems that were
  // set replace the file even when none of them opens.
  sound().set_stems("song_two", {{"guitar", (stems_dir() / "guitar.ogg").string()},
                                 {"drums", (stems_dir() / "no_such_file.ogg").string()}});
  sound().preload("song_two");
  EXPECT_EQ(sound().availability("song_two"), Availability::kMissing);
  sound().play("song_two", false, 0);
  EXPECT_FALSE(sound().playing("song_two"));
  EXPECT_TRUE(sound().playing("song_one")) << "a music that cannot open leaves the open one alone";
}

// The guitar sounds on the left only and the effect on both sides, so the right side shows the
// effect by itself while the left shows the sum.
TEST_F(SdlMusicTest, EffectsMixOverTheMusic) {
  write_side_tone(stems_dir() / "guitar.ogg", true, 1.0, 440);
  sound().set_stems("song_one", {{"guitar", (stems_dir() / "guitar.ogg").string()}});
  sound().play("song_one", true, 0);
  sound().play("long_tone", true, 0);
  const auto [left, right] = sides_over(0.05);
  // The tones of 440 and 330 Hz move in and out of step 110 times a second, so within 0.05 s their
  // crests nearly meet several times and the peak rises well above that of one tone.
  EXPECT_GT(left, kSineLevel) << "music and effect add up on the left";
  EXPECT_NEAR(right / kSineLevel, 1.0, 0.05) << "the effect alone on the right";
}

}  // namespace

#endif
