// The desktop sound service on SDL's dummy audio driver. The dummy driver
// keeps no real time (it runs a few percent fast), so every wait here is on
// audio the mixer has mixed, counted by a post-mix hook: the mixer's own clock.
#if defined(LAJUR_HAVE_SDL_SOUND) && defined(LAJUR_MUSIC_ASSET_DIR)

#include "tests/sdl_sound_fixture.hpp"

namespace {

using namespace lajur::test;
using lajur::Availability;
using lajur::desktop::SdlSound;
namespace fs = std::filesystem;

// Compares positions before, during and after a pause. The tone lasts 1.5 s, far longer than the
// audio mixed here, so it can't end and turn the position negative.
TEST_F(SdlSoundTest, PositionFollowsMixedAudioAndStandsWhilePaused) {
  sound().play("long_tone", false, 0);
  ASSERT_TRUE(sound().playing("long_tone"));
  ASSERT_TRUE(wait_until([&] { return sound().position("long_tone") > 0.1; }));

  sound().pause("long_tone");
  wait_mixed(0.03);  // a mix under way when pausing may still count
  const double paused_at = sound().position("long_tone");
  ASSERT_TRUE(wait_mixed(0.15));
  EXPECT_DOUBLE_EQ(sound().position("long_tone"), paused_at);
  EXPECT_TRUE(sound().playing("long_tone")) << "a paused sound still counts as playing";

  // The mark is taken before resume, so all that is mixed after resuming lies behind it. The
  // position may have grown by no more than that plus one buffer; a sound that had counted on
  // through the pause would be over by 0.15 s or more.
  const double mark = meter_.seconds();
  sound().resume("long_tone");
  double resumed = -1;
  ASSERT_TRUE(wait_until([&] { return (resumed = sound().position("long_tone")) > paused_at; }));
  EXPECT_LE(resumed - paused_at, meter_.seconds() - mark + kBuffer) << "resuming goes on from where it stood";
}

// Takes two pairs of position and mixer total at least 0.3 s of audio apart and compares how far
// each has moved. Only the differences count, so it doesn't matter when the sound started.
TEST_F(SdlSoundTest, PositionGrowsExactlyWithTheMixedAudio) {
  sound().play("long_tone", false, 0);
  ASSERT_TRUE(wait_until([&] { return sound().position("long_tone") > 0.05; }));
  // Position and mixer total read between two mixes, or within one at worst.
  auto sample = [&] {
    double before = 0, position = 0;
    // Reads again when a mix was counted during the reading, as the position and the total would
    // then not belong together.
    do {
      before = meter_.seconds();
      position = sound().position("long_tone");
    } while (meter_.seconds() != before);
    return std::make_pair(position, before);
  };
  const auto [position_before, mixed_before] = sample();
  ASSERT_TRUE(wait_mixed(0.3));
  const auto [position_after, mixed_after] = sample();
  // One buffer, 512 frames or about 10.7 ms, is the largest difference allowed, however long the
  // stretch; an error that grew with time would go beyond it.
  EXPECT_NEAR(position_after - position_before, mixed_after - mixed_before, kBuffer + 1e-9);
}

// Plays a sound that is already playing, then one that is paused, and last stops it. Each step
// starts from the state the one before it left.
TEST_F(SdlSoundTest, PlayingAgainRestartsAndStopEnds) {
  sound().play("long_tone", false, 0);
  ASSERT_TRUE(wait_until([&] { return sound().position("long_tone") > 0.3; }));
  const double mark = meter_.seconds();
  sound().play("long_tone", false, 0);
  // The sound was past 0.3 s at the mark. Had it gone on from there, its position would be far
  // above the few milliseconds mixed since then plus one buffer.
  EXPECT_LE(sound().position("long_tone"), meter_.seconds() - mark + kBuffer) << "it starts again from the top";

  sound().pause("long_tone");
  sound().play("long_tone", false, 0);
  EXPECT_TRUE(wait_until([&] { return sound().position("long_tone") > 0.05; })) << "playing a paused sound unpauses it";

  sound().stop("long_tone");
  EXPECT_FALSE(sound().playing("long_tone"));
  EXPECT_LT(sound().position("long_tone"), 0);
  sound().resume("long_tone");
  EXPECT_FALSE(sound().playing("long_tone")) << "resume does not bring back a stopped sound";
}

// Reads the length before and after the first play, lets the sound run out, then loops it. The
// length is known only once play has decoded the file, so it is negative until then.
TEST_F(SdlSoundTest, ASoundEndsByItselfUnlessLooped) {
  EXPECT_LT(sound().length("beep"), 0) << "nothing is decoded before the first play";
  sound().play("beep", false, 0);
  EXPECT_NEAR(sound().length("beep"), 0.25, 0.001);
  ASSERT_TRUE(wait_until([&] { return !sound().playing("beep"); }));
  EXPECT_LT(sound().position("beep"), 0);

  sound().play("beep", true, 0);
  // 0.6 s is 2.4 rounds of the 0.25 s sound: it has passed its end twice, and a position counted
  // on without a wrap would be 0.6 or more.
  ASSERT_TRUE(wait_mixed(0.6));
  EXPECT_TRUE(sound().playing("beep"));
  const double looped = sound().position("beep");
  EXPECT_GE(looped, 0);
  EXPECT_LT(looped, 0.25) << "a looped sound's position starts again with each round";
}

// Measures the tone at full gain first and divides the later levels by it, so a small change of
// level from encoding the file cancels out. The tone loops so that it can't run out between the
// measurements.
TEST_F(SdlSoundTest, GainActsAtOnceAndOnTheNextPlay) {
  sound().play("long_tone", true, 0);
  const double full = loudness_over(0.05);
  ASSERT_NEAR(full, kSineLevel, 0.05);

  sound().set_gain("long_tone", 0.1);
  EXPECT_NEAR(loudness_over(0.05) / full, 0.1, 0.02);

  sound().stop("long_tone");
  sound().play("long_tone", true, 0);
  EXPECT_NEAR(loudness_over(0.05) / full, 0.1, 0.02) << "the gain stays for the next play";

  sound().set_gain("long_tone", 1);
  EXPECT_NEAR(loudness_over(0.05) / full, 1.0, 0.02);
}

// Sets gains inside and outside the range from 0 to 1 and compares the peak with the level of the
// written sine.
TEST_F(SdlSoundTest, GainIsKeptWithinSilenceAndFullVolume) {
  struct Case {
    double gain, heard;
  };
  // The sine peaks at half of full scale, so a gain of 2 let through would be heard as twice the
  // level and not be hidden by clipping. NaN has its own row because it compares false with both
  // ends of the range, so an ordinary clamp would pass it on.
  const Case cases[] = {{0.5, 0.5}, {2.0, 1.0}, {-1.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
  sound().set_gain("long_tone", 0.25);  // set before any play: the entry exists before the file is read
  sound().play("long_tone", true, 0);
  EXPECT_NEAR(loudness_over(0.05) / kSineLevel, 0.25, 0.03);
  for (const Case& c : cases) {
    SCOPED_TRACE("gain " + std::to_string(c.gain));
    sound().set_gain("long_tone", c.gain);
    EXPECT_NEAR(loudness_over(0.05) / kSineLevel, c.heard, 0.05);
  }
}

// Fills two channels and then asks for more. A newcomer must have a strictly higher priority than
// the lowest one playing, and it takes that sound's channel. The steps build on each other, so
// their order matters.
TEST_F(SdlSoundTest, AHigherPriorityTakesTheChannelOfTheLowest) {
  for (const char* name : {"low", "middle", "high", "lowest"}) {
    fs::copy_file(assets_.path() / "sounds/long_tone.ogg", assets_.path() / "sounds" / (std::string(name) + ".ogg"));
  }
  // Starts the service again with two channels, after the four copies have been made.
  start(assets_.str(), 2);
  sound().play("low", true, 0);
  sound().play("middle", true, 5);
  ASSERT_TRUE(sound().playing("low") && sound().playing("middle"));

  // Playing are low at 0 and middle at 5. A priority of 10 beats both, and the lower of the two
  // gives way.
  sound().play("high", true, 10);
  EXPECT_TRUE(sound().playing("high"));
  EXPECT_FALSE(sound().playing("low"));
  EXPECT_TRUE(sound().playing("middle"));

  // The lowest priority now playing is 5, that of middle, so neither a 1 nor the equal 5 below
  // gets a channel.
  sound().play("lowest", true, 1);
  EXPECT_FALSE(sound().playing("lowest"));
  sound().play("low", true, 5);
  EXPECT_FALSE(sound().playing("low")) << "an equal priority does not take a channel";
  EXPECT_TRUE(sound().playing("middle") && sound().playing("high"));

  // Lets middle get well past its start, so that a restart can be told from a sound that simply
  // went on.
  ASSERT_TRUE(wait_until([&] { return sound().position("middle") > 0.1; }));
  const double mark = meter_.seconds();
  sound().play("middle", true, 0);
  EXPECT_LE(sound().position("middle"), meter_.seconds() - mark + kBuffer)
      << "a sound restarts on its own channel whatever its priority";
  EXPECT_TRUE(sound().playing("high"));

  sound().stop("high");
  sound().play("lowest", true, 1);
  EXPECT_TRUE(sound().playing("lowest")) << "a stopped sound frees its channel";
}

// Both channels are taken until the beep ends. The newcomer's priority of 0 beats neither the
// beep's 10 nor the equal 0 of the looped tone, so it can play only if the ended beep has given
// its channel back.
TEST_F(SdlSoundTest, ASoundThatEndedFreesItsChannel) {
  fs::copy_file(assets_.path() / "sounds/long_tone.ogg", assets_.path() / "sounds/other_tone.ogg");
  start(assets_.str(), 2);
  sound().play("long_tone", true, 0);
  sound().play("beep", false, 10);
  ASSERT_TRUE(wait_until([&] { return !sound().playing("beep"); }));
  sound().play("other_tone", true, 0);
  EXPECT_TRUE(sound().playing("other_tone"));
  EXPECT_TRUE(sound().playing("long_tone")) << "nothing had to give up its channel";
}

// Tries names with no file, files that can't be decoded and names that are paths. Each must play
// nothing, throw nothing and leave the service able to play a good sound.
TEST_F(SdlSoundTest, BadFilesAndNamesPlayNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // no file at all when empty
  };
  std::string truncated(256, '\0');
  // The first 256 bytes of a real Ogg file: it begins correctly but is cut off long before its
  // end.
  std::ifstream(assets_.path() / "sounds/beep.ogg", std::ios::binary).read(truncated.data(), 256);
  const Case cases[] = {
      {"missing", std::nullopt},    {"garbage", std::string("this is not an ogg file\x01\x02\x03", 26)},
      {"empty", std::string()},     {"truncated", truncated},
      {"", std::nullopt},           {"../sounds/beep", std::nullopt},
      {"sounds/beep", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("sound \"") + c.name + "\"");
    // This asks whether bytes were given, not whether there are any, so the case with an empty
    // string does get a file, of zero length.
    if (c.bytes) write_bytes(assets_.path() / "sounds" / (std::string(c.name) + ".ogg"), *c.bytes);
    // The second attempt meets whatever the service kept from the first failure and must end the
    // same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_NO_THROW(sound().play(c.name, false, 0));
      EXPECT_FALSE(sound().playing(c.name));
      EXPECT_LT(sound().position(c.name), 0);
      EXPECT_EQ(sound().loaded_path(c.name), "");
    }
    EXPECT_EQ(sound().availability(c.name), Availability::kMissing) << "the game is told it cannot be had";
    EXPECT_NO_THROW(sound().set_gain(c.name, 0.5));
    EXPECT_NO_THROW(sound().pause(c.name));
    EXPECT_NO_THROW(sound().resume(c.name));
    EXPECT_NO_THROW(sound().stop(c.name));
  }
  EXPECT_EQ(sound().availability("beep"), Availability::kReady);
  sound().play("beep", false, 0);
  EXPECT_TRUE(sound().playing("beep")) << "the service still plays good sounds";
  EXPECT_EQ(sound().availability("beep"), Availability::kReady);
}

// The player's file is written after the service has started and is still found. It lasts 0.6 s
// and ours 0.3 s, so the length confirms which of the two was decoded.
TEST_F(SdlSoundTest, APlayersOwnRecordingReplacesOurs) {
  const fs::path own = data_.path() / "music/song_one.ogg";
  write_sine(own, 0.6, 300);
  sound().play("song_one", false, 0);
  EXPECT_EQ(sound().loaded_path("song_one"), own.string());
  EXPECT_NEAR(sound().length("song_one"), 0.6, 0.001);
  EXPECT_TRUE(sound().playing("song_one"));

  sound().play("beep", false, 0);
  EXPECT_EQ(sound().loaded_path("beep"), (assets_.path() / "sounds/beep.ogg").string())
      << "only music is looked for in the data folder";
}

// The player's file exists but can't be decoded. Its presence alone must not silence the music:
// the service goes on to the asset of the same name.
TEST_F(SdlSoundTest, AnUnreadableOwnRecordingFallsBackToOurs) {
  write_bytes(data_.path() / "music/song_one.ogg", "OggS but nothing after");
  sound().play("song_one", false, 0);
  EXPECT_EQ(sound().loaded_path("song_one"), (assets_.path() / "music/song_one.ogg").string());
  EXPECT_TRUE(sound().playing("song_one"));
}

// The same replacement against the real asset folder, skipped when the build has not made the
// song. start changes only the asset folder; the data folder stays the test's own.
TEST_F(SdlSoundTest, APlayersRecordingOfARealSong) {
  const std::string ours = built_asset("music/garuda_pancasila.ogg");
  if (!fs::exists(ours)) GTEST_SKIP() << "the build has not made " << ours;
  const fs::path own = data_.path() / "music/garuda_pancasila.ogg";
  write_sine(own, 0.5, 300);
  start(LAJUR_ASSET_DIR);
  sound().play("garuda_pancasila", false, 0);
  EXPECT_EQ(sound().loaded_path("garuda_pancasila"), own.string());
  EXPECT_NEAR(sound().length("garuda_pancasila"), 0.5, 0.001) << "our recording lasts minutes";
}

// An empty loaded path shows that a sound is not decoded. Playing one music drops the other, tried
// in both directions, while a looped effect started first shows that effects are not dropped with
// it.
TEST_F(SdlSoundTest, OnlyOneSongMusicStaysDecoded) {
  sound().play("beep", true, 0);
  sound().play("song_one", false, 0);
  ASSERT_NE(sound().loaded_path("song_one"), "");
  sound().play("song_two", false, 0);
  EXPECT_EQ(sound().loaded_path("song_one"), "");
  EXPECT_FALSE(sound().playing("song_one"));
  EXPECT_NE(sound().loaded_path("song_two"), "");
  EXPECT_NE(sound().loaded_path("beep"), "") << "effects stay decoded";
  EXPECT_TRUE(sound().playing("beep"));

  sound().play("song_one", false, 0);
  EXPECT_TRUE(sound().playing("song_one")) << "a dropped music is decoded again when played";
  EXPECT_EQ(sound().loaded_path("song_two"), "");
}

// Uses two built effects at once to show that a pause holds only the sound it names. The combo
// sound has to outlast the pause, since an ended sound would report a negative position.
TEST_F(SdlSoundTest, BuiltEffectsPlayPauseAndEnd) {
  const std::string button = built_asset("sounds/button_sound.ogg");
  if (!fs::exists(button)) GTEST_SKIP() << "the build has not made " << button;
  start(LAJUR_ASSET_DIR);
  sound().play("button_sound", false, 0);
  sound().play("combo_combo", false, 10);
  EXPECT_EQ(sound().loaded_path("button_sound"), button);
  const double length = sound().length("button_sound");
  ASSERT_GT(length, 0.05);
  ASSERT_TRUE(wait_until([&] { return sound().position("button_sound") > 0.03; }));

  sound().pause("button_sound");
  wait_mixed(0.03);
  const double paused_at = sound().position("button_sound");
  const double combo_at = sound().position("combo_combo");
  ASSERT_TRUE(wait_mixed(0.1));
  EXPECT_DOUBLE_EQ(sound().position("button_sound"), paused_at);
  EXPECT_GT(sound().position("combo_combo"), combo_at) << "the combo sound plays on beside the paused one";

  sound().resume("button_sound");
  // Starts from the paused position, so last holds a real value even if the sound ends before the
  // first look at it.
  double last = paused_at;
  ASSERT_TRUE(wait_until(
      [&] {
        const double now = sound().position("button_sound");
        if (now < 0) return true;
        last = now;
        return false;
      },
      length + 0.5));
  EXPECT_LE(last, length) << "the counted position never passes the sound's end";
  EXPECT_FALSE(sound().playing("button_sound"));
}

// The service is stopped first, so that the new one opens audio with the changed variable. SetUp
// has already saved the earlier value and TearDown puts it back, so the test may overwrite it.
TEST_F(SdlSoundTest, WithoutAnAudioDeviceItPlaysSilentlyOnTheDummyDriver) {
  stop_service();
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  start(assets_.str());
  ASSERT_TRUE(sound().audio_open());
  EXPECT_EQ(sound().driver(), "dummy");
  sound().play("long_tone", false, 0);
  EXPECT_TRUE(wait_until([&] { return sound().position("long_tone") > 0.05; }));
  EXPECT_STREQ(std::getenv("SDL_AUDIODRIVER"), "no_such_driver") << "the player's choice is left as it was";
}

// SDL_mixer keeps its device and channels for the whole process, so a second service could disturb
// the first. It has to stay closed and play nothing.
TEST_F(SdlSoundTest, ASecondServiceStaysSilentAndLeavesTheFirstAlone) {
  sound().play("long_tone", false, 0);
  {
    // The inner block destroys the second service before the position is read again, so the check
    // below also covers what its destructor does.
    SdlSound second(assets_.str(), data_.str());
    EXPECT_FALSE(second.audio_open());
    second.play("beep", false, 0);
    EXPECT_FALSE(second.playing("beep"));
  }
  const double before = sound().position("long_tone");
  EXPECT_TRUE(wait_until([&] { return sound().position("long_tone") > before + 0.05; }))
      << "closing the second service must not close the first one's audio";
}

}  // namespace

#endif
