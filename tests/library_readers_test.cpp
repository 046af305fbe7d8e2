// The song library's readers on small files made by hand: song.ini in its
// encodings, notes.mid in both track conventions and every event kind, and
// notes.chart with tempo changes, resolutions and offsets; and broken files,
// each with the message that says what is wrong.
#include <gtest/gtest.h>

#include <cmath>

#include "library/dot_chart.hpp"
#include "library/midi.hpp"
#include "library/song_ini.hpp"
#include "tests/library_fixtures.hpp"

namespace lajur {
namespace {

using namespace library;
using test::MidiEvent;

// [SECTION] song.ini

struct IniCase {
  const char* what;
  std::string bytes;
  std::string name, artist, charter;
  // Stays 0 in the cases that leave it out, so those also check that no delay is made up.
  double delay_ms = 0;
};

TEST(SongIni, ReadsTheSongSectionInEveryEncoding) {
  // The UTF-16 case gives its length, 30, because every second byte of its text is NUL and a plain
  // literal would end at the first one: 2 bytes of mark and 14 characters of 2 bytes. The Latin-1
  // case is not valid UTF-8 (E9 is followed by a space), and its name is expected back as UTF-8,
  // E9 becoming C3 A9.
  const IniCase cases[] = {
      {"plain UTF-8", "[song]\nname = Lagu\nartist = Band\ncharter = Ana\ndelay = 120\n", "Lagu", "Band", "Ana", 120},
      {"a byte-order mark", "\xEF\xBB\xBF[song]\nname = Lagu\nartist = Band\n", "Lagu", "Band", ""},
      {"UTF-8 beyond ASCII", "[song]\nname = Caf\xC3\xA9\nartist = \xE6\x9D\xB1\n", "Caf\xC3\xA9", "\xE6\x9D\xB1", ""},
      {"Latin-1 of old songs", "[song]\nname = Caf\xE9 M\xFCller\n", "Caf\xC3\xA9 M\xC3\xBCller", "", ""},
      {"UTF-16 with its mark", std::string("\xFF\xFE[\0s\0o\0n\0g\0]\0\n\0n\0a\0m\0e\0=\0X\0\xE9\0", 30), "X\xC3\xA9",
       "", ""},
      {"any case, CRLF, comments", "; saved by an editor\r\n[Song]\r\nNAME=Lagu\r\nArtist= Band \r\n#x=1\r\n", "Lagu",
       "Band", ""},
      {"frets when there is no charter", "[song]\nfrets = Budi\n", "", "", "Budi"},
      {"charter before frets", "[song]\nfrets = Budi\ncharter = Ana\n", "", "", "Ana"},
      {"other sections left alone", "[other]\nname = no\n[song]\nname = yes\n[more]\nname = no\n", "yes", "", ""},
      {"a delay that is no number", "[song]\ndelay = soon\n", "", "", "", 0},
      {"a delay that is not finite", "[song]\ndelay = nan\n", "", "", "", 0},
      {"a negative delay", "[song]\ndelay = -250.5\n", "", "", "", -250.5},
  };
  for (const IniCase& c : cases) {
    const Parsed<SongInfo> r = read_song_ini(c.bytes);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    EXPECT_EQ(r->name, c.name) << c.what;
    EXPECT_EQ(r->artist, c.artist) << c.what;
    EXPECT_EQ(r->charter, c.charter) << c.what;
    EXPECT_EQ(r->delay_ms, c.delay_ms) << c.what;
  }
}

TEST(SongIni, ReadsTimesAndTheDifficultyNumber) {
  const Parsed<SongInfo> r = read_song_ini(
      "[song]\nalbum = A\ngenre = Rock\nyear = 1999\nsong_length = 185000\npreview_start_time = 30000\ndiff_guitar = "
      "4\n");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->album, "A");
  EXPECT_EQ(r->genre, "Rock");
  EXPECT_EQ(r->year, "1999");
  EXPECT_EQ(r->song_length_ms, 185000);
  EXPECT_EQ(r->preview_start_ms, 30000);
  EXPECT_EQ(r->diff_guitar, 4);
  // A length of 0 counts as not given, so a caller sees an empty optional and not a song that ends
  // at once. A difficulty that is no number reads as -1, which keeps it apart from a real 0.
  const Parsed<SongInfo> none = read_song_ini("[song]\nsong_length = 0\ndiff_guitar = many\n");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->song_length_ms.has_value());
  EXPECT_EQ(none->diff_guitar, -1);
}

TEST(SongIni, BrokenFilesSayWhy) {
  // "[songs]" checks that the section name is matched whole and not by its beginning. The NUL case
  // needs its explicit length to carry the zero bytes, and the last case is 7 bytes over the
  // limit, the length of "[song]" and its line break.
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", "tidak punya bagian [song]"},
      {"name = Lagu\n", "tidak punya bagian [song]"},
      {"[songs]\nname = Lagu\n", "tidak punya bagian [song]"},
      {std::string("[song]\nname=\0\0\x01", 14), "bukan teks"},
      {"[song]\n" + std::string(kMaxSongIniBytes, 'x'), "terlalu besar"},
  };
  for (const auto& c : cases) {
    const Parsed<SongInfo> r = read_song_ini(c.bytes);
    ASSERT_FALSE(r.ok()) << c.message;
    // Only a fragment is looked for, so the wording around it may change without breaking the
    // test.
    EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
  }
}

// [SECTION] notes.mid

constexpr int kDivision = 480;

// Joins the parts and sorts them by tick. The sort is needed because track_chunk writes unsigned
// differences between neighbouring ticks, and a step backwards would wrap to a huge delta. Events
// of one tick keep the order given, so a note-off listed before a note-on at the same tick stays
// before it.
std::vector<MidiEvent> events(std::initializer_list<std::vector<MidiEvent>> parts) {
  std::vector<MidiEvent> all;
  for (const auto& p : parts) all = all + p;
  return test::in_order(all);
}

// The reference points into `r`, so `r` must outlive it and must have parsed: call this after the
// check of r.ok(), and not on a temporary.
const std::vector<SourceNote>& expert(const Parsed<SongChart>& r) { return r->notes[kExpert]; }

TEST(Midi, TicksBecomeSecondsThroughTheTempoChanges) {
  // 120 beats per minute for four beats (2 s), then 240.
  const std::string file = test::smf(
      1, kDivision,
      {test::track_chunk({test::tempo(0, 500000), test::tempo(1920, 250000)}),
       test::track_chunk(events({test::guitar_note(960, kExpert, 0, 240), test::guitar_note(1440, kExpert, 1, 960),
                                 test::guitar_note(2400, kExpert, 2, 480)}))});
  const Parsed<SongChart> r = read_midi(file);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(expert(r).size(), 3u);
  EXPECT_DOUBLE_EQ(expert(r)[0].seconds, 1.0);
  EXPECT_DOUBLE_EQ(expert(r)[0].sustain, 0.25);
  EXPECT_DOUBLE_EQ(expert(r)[1].seconds, 1.5);
  // The note runs from tick 1440 to 2400: 480 ticks up to the change at 1920 take 0.5 s, the 480
  // after it 0.25 s. Timing the whole length by the tempo at its start would give 1.0.
  EXPECT_DOUBLE_EQ(expert(r)[1].sustain, 0.5 + 0.25);  // a sustain over the tempo change
  EXPECT_DOUBLE_EQ(expert(r)[2].seconds, 2.25);
  EXPECT_DOUBLE_EQ(expert(r)[2].sustain, 0.25);
  EXPECT_EQ(expert(r)[2].fret, 2);
}

TEST(Midi, EachDifficultyIsItsFiveNoteNumbers) {
  std::vector<MidiEvent> notes;
  // Every note gets a tick of its own, 100 apart and rising with the fret, so the order within a
  // difficulty is known and can be checked by index below.
  for (int d = 0; d < kDifficultyCount; ++d)
    for (int fret = 0; fret < 5; ++fret) notes = notes + test::guitar_note(100 * (d * 5 + fret), d, fret, 50);
  // Numbers between and around the ranges are not guitar notes.
  for (int other : {59, 65, 66, 71, 77, 83, 89, 95, 101, 103, 108})
    notes = notes + std::vector{test::note_on(7, other)};
  const Parsed<SongChart> r = read_midi(test::smf(0, kDivision, {test::track_chunk(test::in_order(notes))}));
  ASSERT_TRUE(r.ok()) << r.error();
  for (int d = 0; d < kDifficultyCount; ++d) {
    ASSERT_EQ(r->notes[d].size(), 5u) << kDifficulties[d].shown;
    for (int fret = 0; fret < 5; ++fret) EXPECT_EQ(r->notes[d][fret].fret, fret);
  }
}

TEST(Midi, TheGuitarTrackByNameOrTheFirstWithNotes) {
  // An empty name writes no name event at all, which is how the unnamed tracks below are made.
  // Within a case each track has a different fret, so the fret that comes back tells which track
  // was chosen.
  const auto track = [](const std::string& name, int fret) {
    std::vector<MidiEvent> e;
    if (!name.empty()) e.push_back(test::track_name(name));
    return test::track_chunk(events({e, test::guitar_note(480, kExpert, fret, 100)}));
  };
  const std::string tempo_track = test::track_chunk({test::tempo(0, 600000)});
  // The tempo track comes first in every case but holds no notes, so "first" has to mean the first
  // track with notes. The name wins over position in the first two cases; without it position
  // alone decides, whether or not that track is named.
  const struct {
    const char* what;
    std::vector<std::string> tracks;
    int fret;
  } cases[] = {
      {"PART GUITAR among others",
       {tempo_track, track("PART BASS", 1), track("PART GUITAR", 3), track("PART DRUMS", 4)},
       3},
      {"PART GUITAR in any case", {tempo_track, track("PART BASS", 1), track("part guitar ", 2)}, 2},
      {"the oldest: an unnamed first note track", {tempo_track, track("", 4), track("Sampler", 0)}, 4},
      {"the oldest: a differently named one", {tempo_track, track("Sampler (MIDI)", 1), track("", 0)}, 1},
  };
  for (const auto& c : cases) {
    const Parsed<SongChart> r = read_midi(test::smf(1, kDivision, c.tracks));
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    ASSERT_EQ(expert(r).size(), 1u) << c.what;
    EXPECT_EQ(expert(r)[0].fret, c.fret) << c.what;
    // The tempo of the first track times every track.
    EXPECT_DOUBLE_EQ(expert(r)[0].seconds, 0.6) << c.what;
  }
}

TEST(Midi, RunningStatusSysexAndMetaEventsAreReadAsTheFormatSays) {
  // Bytes spelled out: running status carries on over a meta event and a
  // sysex, a note-on of velocity 0 ends a note, data inside sysex and meta
  // events that looks like notes is skipped.
  const std::string body = test::vlq(0) + "\x90\x60\x64" +                // expert green on
                           test::vlq(0) + "\x61\x64" +                    // running: expert red on
                           test::vlq(10) + "\xF0\x03\x90\x62\x64" +       // sysex holding note-like bytes
                           test::vlq(0) + "\xFF\x01\x03\x90\x63\x64" +    // a text event likewise
                           test::vlq(470) + std::string("\x60\x00", 2) +  // running: green off (velocity 0)
                           test::vlq(480) + "\xF7\x01\x7F" +              // an escape sysex
                           test::vlq(0) + "\x80\x61\x40" +                // red off
                           test::vlq(0) + std::string("\xFF\x2F\x00", 3);
  const std::string file =
      test::smf(0, kDivision, {"MTrk" + test::be(static_cast<std::uint32_t>(body.size()), 4) + body});
  // With no tempo event the format's default holds, 500000 microseconds a beat. Green lasts from
  // tick 0 to 10 + 470 = 480, which is 0.5 s, and red to 960, which is 1.0 s.
  const Parsed<SongChart> r = read_midi(file);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(expert(r).size(), 2u);
  EXPECT_EQ(expert(r)[0].fret, 0);
  EXPECT_DOUBLE_EQ(expert(r)[0].sustain, 0.5);
  EXPECT_EQ(expert(r)[1].fret, 1);
  EXPECT_DOUBLE_EQ(expert(r)[1].sustain, 1.0);
}

TEST(Midi, ANoteStruckAgainEndsTheFirstAndAnUnendedOneLastsToTheTrackEnd) {
  // The second strike at 240 closes the first note there, and the note-off at 480 closes only the
  // second, so each lasts 240 ticks or 0.25 s. Note 97 has no note-off; the text event moves the
  // track's end to 1920, 960 ticks after it.
  const std::string file =
      test::smf(0, kDivision,
                {test::track_chunk({test::note_on(0, 96), test::note_on(240, 96), test::note_off(480, 96),
                                    test::note_on(960, 97), test::meta(1920, 0x01, "end")})});
  const Parsed<SongChart> r = read_midi(file);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(expert(r).size(), 3u);
  EXPECT_DOUBLE_EQ(expert(r)[0].sustain, 0.25);
  EXPECT_DOUBLE_EQ(expert(r)[1].sustain, 0.25);
  EXPECT_DOUBLE_EQ(expert(r)[2].sustain, 1.0);
}

TEST(Midi, SmpteTimeAndChunksOfOtherKinds) {
  // 25 frames a second of 40 ticks: 1000 ticks a second, whatever the tempo says.
  const int smpte = (256 - 25) << 8 | 40;
  // The high byte of the division is -25 in two's complement and the low byte is the ticks per
  // frame. A reader that took it for ticks per beat, or applied the tempo event, would miss the
  // 1.5 s expected for tick 1500.
  const std::string file = test::smf(1, smpte,
                                     {test::track_chunk({test::tempo(0, 250000)}), "XFIH" + test::be(3, 4) + "abc",
                                      test::track_chunk(events({test::guitar_note(1500, kHard, 4, 500)}))});
  // The alien chunk is not a track: the header counts the two tracks.
  std::string fixed = file;
  // Bytes 10 and 11 hold the track count, after the chunk name, its length and the format. The
  // writer counted all three chunks there.
  fixed.replace(10, 2, test::be(2, 2));
  const Parsed<SongChart> r = read_midi(fixed);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->notes[kHard].size(), 1u);
  EXPECT_DOUBLE_EQ(r->notes[kHard][0].seconds, 1.5);
  EXPECT_DOUBLE_EQ(r->notes[kHard][0].sustain, 0.5);
}

TEST(Midi, ANotePastHalfAnHourIsNoSongsAndNoSustainOutlastsOne) {
  // The slowest tempo a file can hold: almost 17 s a beat.
  const auto slow = [](std::uint32_t note_tick, std::uint32_t end_tick) {
    // One tick per beat makes every tick 16.777215 s long, so small tick numbers reach far: tick
    // 120 is about 2013 s, beyond the 1800 s of half an hour.
    return test::smf(0, 1,
                     {test::track_chunk(
                         {test::tempo(0, 0xFFFFFF), test::note_on(note_tick, 96), test::meta(end_tick, 0x01, "end")})});
  };
  const Parsed<SongChart> late = read_midi(slow(120, 121));
  ASSERT_FALSE(late.ok());
  EXPECT_NE(late.error().find("menit ke-30"), std::string::npos) << late.error();
  // This note starts within the limit, at about 17 s, but is never ended and the track runs to
  // tick 1000, over four and a half hours. The file is accepted and the sustain is cut, where a
  // late start is an error.
  const Parsed<SongChart> held = read_midi(slow(1, 1000));
  ASSERT_TRUE(held.ok()) << held.error();
  EXPECT_LE(expert(held)[0].seconds + expert(held)[0].sustain, kLongestSongSeconds);
}

std::string good_file() {
  // The sound file that the tests below damage. They patch it at fixed offsets, so its header must
  // stay 14 bytes long and its format and track count must stay in place.
  return test::smf(
      1, kDivision,
      {test::track_chunk({test::tempo(0, 500000)}),
       test::track_chunk(events({test::guitar_note(0, kExpert, 0, 100), test::guitar_note(480, kExpert, 1, 100)}))});
}

std::string with_track(const std::string& body) {
  // The chunk length always matches the body, so a failure comes from the events themselves. No
  // End of Track is added.
  return test::smf(0, kDivision, {"MTrk" + test::be(static_cast<std::uint32_t>(body.size()), 4) + body});
}

TEST(Midi, BrokenFilesSayWhy) {
  const std::string good = good_file();
  std::string long_chunk = good;
  // The first track starts at byte 14; its length follows the four letters of its name.
  long_chunk.replace(14 + 4, 4, test::be(1000000, 4));
  std::string three_tracks = good;
  three_tracks.replace(10, 2, test::be(3, 2));
  std::string type_two = good;
  type_two.replace(8, 2, test::be(2, 2));
  // The truncated case loses 7 bytes: the four of End of Track and the three of the last note-off.
  // The five-byte delta has its continuation bit set in four bytes running, one more than the
  // format lets a number have.
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "bukan berkas MIDI"},
      {"not MIDI", "RIFF....RMIDdata", "bukan berkas MIDI"},
      {"a header too short", "MThd" + test::be(4, 4) + "\0\0\0\1" + std::string(8, '\0'), "kepala MIDI terlalu pendek"},
      {"truncated", good.substr(0, good.size() - 7), "terpotong"},
      {"a chunk longer than the file", long_chunk, "panjangnya salah"},
      {"fewer tracks than the header says", three_tracks, "kepala menyebut 3 trek, ada 2"},
      {"type 2", type_two, "jenis 2 tidak didukung"},
      {"zero ticks per quarter", test::smf(0, 0, {test::track_chunk({})}), "resolusi MIDI tidak sah"},
      {"running status with none before", with_track(test::vlq(0) + "\x60\x64"), "byte data tanpa status"},
      {"a delta of five bytes", with_track("\x81\x81\x81\x81\x01\x90\x60\x64"), "panjang-variabel rusak"},
      {"an undefined status", with_track(test::vlq(0) + "\xF4"), "status tidak dikenal"},
      {"a data byte above 127", with_track(test::vlq(0) + "\x90\x60\xE4"), "di atas 127"},
      {"no guitar notes", test::smf(0, kDivision, {test::track_chunk({test::note_on(0, 40)})}), "tidak ada not gitar"},
  };
  // Checked first, because if the undamaged file were refused, the patched ones could fail for a
  // reason that has nothing to do with the patch.
  ASSERT_TRUE(read_midi(good).ok()) << read_midi(good).error();
  for (const auto& c : cases) {
    const Parsed<SongChart> r = read_midi(c.bytes);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().find(c.message), std::string::npos) << c.what << ": " << r.error();
    // A find at position 0 only: the message has to begin with the file's name.
    EXPECT_EQ(r.error().rfind("notes.mid", 0), 0u) << c.what << ": " << r.error();
  }
}

TEST(Midi, EveryCutOfAGoodFileFailsCleanly) {
  const std::string good = good_file();
  // The cuts include one right after the first track, where every chunk left is whole; it must
  // still fail, as the header promises two tracks and the notes are in the second.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(read_midi(good.substr(0, n)).ok()) << n << " bytes";
}

// [SECTION] notes.chart

std::string chart(const std::string& song, const std::string& sync, const std::string& expert_events) {
  return "[Song]\n{\n" + song + "}\n[SyncTrack]\n{\n" + sync + "}\n[ExpertSingle]\n{\n" + expert_events + "}\n";
}

TEST(DotChart, TempoChangesResolutionAndOffset) {
  // 480 ticks a beat; 120 beats per minute for four beats (2 s), then 240; tick 0 at 0.5 s of the audio.
  const Parsed<SongChart> r = read_dot_chart(chart("  Resolution = 480\n  Offset = 0.5\n",
                                                   "  0 = TS 4\n  0 = B 120000\n  1920 = B 240000\n  1920 = TS 3 3\n",
                                                   "  960 = N 0 0\n  1440 = N 1 960\n  2400 = N 2 480\n"));
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(expert(r).size(), 3u);
  // The offset moves starts and leaves sustains alone. Tick 960 is two beats at 0.5 s, so 1.0 +
  // 0.5; tick 2400 is 2.0 s to the change, one beat of 0.25 s, and the offset again.
  EXPECT_DOUBLE_EQ(expert(r)[0].seconds, 1.5);
  EXPECT_DOUBLE_EQ(expert(r)[0].sustain, 0);
  EXPECT_DOUBLE_EQ(expert(r)[1].seconds, 2.0);
  EXPECT_DOUBLE_EQ(expert(r)[1].sustain, 0.5 + 0.25);
  EXPECT_DOUBLE_EQ(expert(r)[2].seconds, 2.5 + 0.25);
  EXPECT_DOUBLE_EQ(expert(r)[2].sustain, 0.25);
}

TEST(DotChart, ChordsModifiersOpenNotesAndEveryDifficulty) {
  std::string text = "[Song]\n{\n  Name = \"Lagu\"\n}\n";
  for (int d = 0; d < kDifficultyCount; ++d) {
    text += "[" + std::string(kDifficulties[d].chart_section) + "]\n{\n";
    // Difficulty d gets d + 1 notes, one beat apart, so a section read into the wrong difficulty
    // shows in the counts.
    for (int k = 0; k <= d; ++k) text += "  " + std::to_string(192 * k) + " = N " + std::to_string(k) + " 0\n";
    text += "}\n";
  }
  // A chord, the two modifiers, an open note, star power and a text event.
  text +=
      "[ExpertSingle]\n{\n  768 = N 0 0\n  768 = N 4 96\n  768 = N 5 0\n  960 = N 6 0\n  1152 = N 7 0\n"
      "  768 = S 2 192\n  800 = E solo\n}\n";
  // The tempo may come after the notes; Resolution defaults to 192.
  text += "[SyncTrack]\n{\n  0 = B 60000\n}\n";
  const Parsed<SongChart> r = read_dot_chart(text);
  ASSERT_TRUE(r.ok()) << r.error();
  for (int d = 0; d < kDifficultyCount - 1; ++d) EXPECT_EQ(r->notes[d].size(), static_cast<size_t>(d + 1));
  const auto& x = expert(r);
  // The second ExpertSingle section adds to the first instead of replacing it: four notes from the
  // loop and five N events. The S and E lines give no note.
  ASSERT_EQ(x.size(), 4u + 5u);
  EXPECT_DOUBLE_EQ(x[1].seconds, 1.0);  // one beat a second
  EXPECT_DOUBLE_EQ(x[4].seconds, 4.0);
  EXPECT_EQ(x[5].fret, 4);
  // 96 ticks are half of the default 192, so half a beat at one beat a second. A tempo applied
  // only to the lines after it would leave these times wrong.
  EXPECT_DOUBLE_EQ(x[5].sustain, 0.5);
  // Modifiers and open notes come through as notes with special fret values; the conversion is
  // what leaves them out and counts them.
  EXPECT_EQ(x[6].fret, kForcedModifier);
  EXPECT_EQ(x[7].fret, kTapModifier);
  EXPECT_EQ(x[8].fret, kOpenNote);
  EXPECT_DOUBLE_EQ(x[8].seconds, 6.0);
}

TEST(DotChart, BrokenFilesSayWhereAndWhy) {
  // The line numbers in the messages count from 1 over the whole text, not within a section. An
  // infinite Offset parses as a number but would make every note's time infinite, so it has to be
  // refused here.
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {chart("", "  0 = B 120000\n", "  x = N 0 0\n"), "baris 10: peristiwa tidak sah"},
      {chart("", "  0 = B 120000\n", "  0 = N green 0\n"), "baris 10: not tidak sah"},
      {chart("", "  0 = B 120000\n", "  0 = N 0 -5\n"), "not tidak sah"},
      {chart("", "  -5 = B 120000\n", ""), "peristiwa tidak sah"},
      {chart("", "  0 = B 0\n", ""), "baris 6: tempo tidak sah"},
      {chart("  Resolution = 0\n", "", ""), "Resolution tidak sah"},
      {chart("  Offset = inf\n", "", ""), "Offset tidak sah"},
      {"just some words\nand more\n", "tidak ada bagian"},
      {std::string("[Song]\n\0\0", 9), "bukan teks"},
  };
  for (const auto& c : cases) {
    const Parsed<SongChart> r = read_dot_chart(c.bytes);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace lajur
