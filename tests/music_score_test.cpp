// The score format: words, arrangement, and the messages for bad sources.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "assetgen/music/pitch.hpp"
#include "assetgen/music/score.hpp"

namespace {

using namespace lajur::music;

// Short score texts, written inline, go through parse_score, and the tests read the Song that
// comes back: pitches and beats in its parts, seconds from its tempo and swing, velocities and
// nudges on its notes. The helpers for note names, durations and chord symbols are also called
// directly; they answer bad input with an empty result, while a bad score throws ScoreError naming
// file and line. Checking that a song has its needed parts is a separate step after parsing, so
// the small scores here may leave roles out.
TEST(MusicPitch, NoteNamesDurationsAndChords) {
  EXPECT_EQ(parse_note_name("C4"), 60);
  EXPECT_EQ(parse_note_name("A4"), 69);
  EXPECT_EQ(parse_note_name("C#5"), 73);
  EXPECT_EQ(parse_note_name("Bb3"), 58);
  EXPECT_EQ(parse_note_name("Cb4"), 59);  // an accidental may cross the octave
  EXPECT_EQ(parse_note_name("E1"), 28);
  // Each string breaks one rule: a letter outside A to G, no octave, a second octave digit, lower
  // case, an accidental that is neither # nor b, or nothing at all.
  for (const char* bad : {"H4", "C", "C44", "c4", "C#", "Cx4", ""}) EXPECT_FALSE(parse_note_name(bad)) << bad;

  // Durations are in beats, with q as one. A dot adds half, so e. is 0.5 * 1.5 = 0.75, and a plus
  // sums its two sides, so h+e is 2 + 0.5.
  EXPECT_DOUBLE_EQ(*parse_duration("q"), 1.0);
  EXPECT_DOUBLE_EQ(*parse_duration("e."), 0.75);
  EXPECT_DOUBLE_EQ(*parse_duration("h+e"), 2.5);
  EXPECT_DOUBLE_EQ(*parse_duration("t"), 1.0 / 3.0);
  // Only one dot is allowed, and a plus needs a duration on both sides.
  for (const char* bad : {"x", "q..", "+", "q+", "", "4"}) EXPECT_FALSE(parse_duration(bad)) << bad;

  auto minor = parse_chord_symbol("F#m7");
  ASSERT_TRUE(minor);
  // Roots are semitones above C: F is 5 and the sharp makes 6. Intervals count from the root, so m
  // gives the 3 and the 7 gives the 10.
  EXPECT_EQ(minor->root, 6);
  EXPECT_EQ(minor->intervals, (std::vector<int>{0, 3, 7, 10}));
  // Roots wrap within the octave: one below C is 11, not -1. This differs from note names, where
  // Cb4 simply falls to 59.
  EXPECT_EQ(parse_chord_symbol("Cb")->root, 11);
  EXPECT_FALSE(parse_chord_symbol("Cmaj13"));
  EXPECT_FALSE(parse_chord_symbol("X"));
}

// The order of declaration matters: the test below reads kit, lead and pad as parts 0, 1 and 2.
// Each line gives the instrument's name, then its type. The last newline lets a pattern follow
// directly.
constexpr const char* kHeader =
    "tempo 120\n"
    "instrument kit drums\n"
    "instrument lead square\n"
    "instrument pad pad\n";

TEST(MusicScore, ArrangesSectionsRepeatsAndTranspositions) {
  // The beat pattern is one bar of 16 steps, four to a beat; spaces and the bar sign do not count
  // as steps. In the tune, D5 has no duration and takes the quarter of the note before it.
  std::string text = std::string(kHeader) +
                     "pattern beat kit\n"
                     "  kick:  x... x... | x... X...\n"
                     "  snare: .... o... .... x...\n"
                     "end\n"
                     "pattern tune lead\n"
                     "  C5:q D5 E5:h\n"
                     "end\n"
                     "pattern chords pad\n"
                     "  Am:w\n"
                     "end\n"
                     "section a\n"
                     "  kit: beat*2\n"
                     "  lead: tune tune^2\n"
                     "end\n"
                     "section b\n"
                     "  lead: rest tune^-12\n"
                     "  pad: chords\n"
                     "end\n"
                     "form a b*2\n";
  Song song = parse_score(text, "t.score");
  EXPECT_DOUBLE_EQ(song.tempo, 120);
  // A section lasts as long as its longest line. In b the rest and the tune fill 8 beats, while
  // the pad's single bar is not repeated to match, which is why only one chord sounds in each b.
  EXPECT_DOUBLE_EQ(song.length_beats, 8 + 2 * 8);
  EXPECT_DOUBLE_EQ(song.seconds_at(song.length_beats), 12.0);
  // The form's sections where they are played: a's two bars, then b twice.
  std::vector<std::tuple<std::string, double, double>> spans;
  for (const SectionSpan& s : song.sections) spans.emplace_back(s.name, s.beat, s.length_beats);
  EXPECT_EQ(spans, (std::vector<std::tuple<std::string, double, double>>{{"a", 0, 8}, {"b", 8, 8}, {"b", 16, 8}}));

  const Part& kit = song.parts[0];
  ASSERT_EQ(kit.notes.size(), 12u);  // six hits a bar, two bars
  EXPECT_EQ(kit.notes[0].pitch, kKick);
  // The second bar starts at beat 4, and step 12 of 16 lies 3 beats into it: 4 + 3 = 7.
  EXPECT_DOUBLE_EQ(kit.notes.back().beat, 7.0);

  const Part& lead = song.parts[1];
  std::vector<std::pair<double, int>> heard;
  for (const Note& n : lead.notes) heard.push_back({n.beat, n.pitch});
  // The second tune is raised by 2 semitones, so 72 becomes 74. Section b starts at beat 8, its
  // rest takes one bar, and the tune enters at 12, an octave down; the repeat of b puts it at 20
  // again.
  std::vector<std::pair<double, int>> expected = {{0, 72},  {1, 74},  {2, 76},  {4, 74},  {5, 76},  {6, 78},
                                                  {12, 60}, {13, 62}, {14, 64}, {20, 60}, {21, 62}, {22, 64}};
  EXPECT_EQ(heard, expected);
  // Downbeats sound a little stronger than the notes after them.
  EXPECT_GT(lead.notes[0].velocity, lead.notes[1].velocity);

  const Part& pad = song.parts[2];
  ASSERT_EQ(pad.notes.size(), 6u);  // an A minor triad in each of two b sections
  // Only the pitch class is checked, A being 9 semitones above C, so the octave of the voicing may
  // change without failing here.
  EXPECT_EQ(pad.notes[0].pitch % 12, 9);
  EXPECT_DOUBLE_EQ(pad.notes[0].length, 4.0);
  EXPECT_EQ(song.parts_of(Role::kChords).size(), 1u);
  EXPECT_EQ(song.parts_of(Role::kLead).front()->instrument.name, "lead");
}

TEST(MusicScore, ASectionsLevelScalesItsNotesOnly) {
  Song song = parse_score(
      "tempo 120\ninstrument k drums\ninstrument l square\n"
      "pattern d k\n  kick: x... .... .... ....\nend\npattern t l\n  C5:w\nend\n"
      "section a\n  k: d\n  l: t\nend\nsection b level=-6\n  k: d\n  l: t\nend\nform a b a\n",
      "l.score");
  for (const Part& part : song.parts) {
    // Each part plays one note a section, so with the form a b a, note 1 belongs to b and notes 0
    // and 2 to a.
    ASSERT_EQ(part.notes.size(), 3u) << part.instrument.name;
    // The level is in decibels of amplitude: -6 gives 10^(-0.3), about half the velocity.
    EXPECT_NEAR(part.notes[1].velocity / part.notes[0].velocity, std::pow(10.0, -6.0 / 20), 1e-9);
    // The second a must come back to full strength; a level that carried over from b would show
    // here.
    EXPECT_DOUBLE_EQ(part.notes[2].velocity, part.notes[0].velocity);
  }
}

TEST(MusicScore, SwingDelaysTheSecondOfEachPair) {
  // 120 beats a minute: half a second a beat.
  struct Case {
    // A whole line of the score with its own newline, or nothing for straight time; without the
    // newline it would run into the instrument line.
    const char* swing;
    double beat, seconds;
  } cases[] = {
      {"", 0.5, 0.25},
      {"swing 0.6\n", 0.5, 0.3},
      {"swing 0.6\n", 1.0, 0.5},
      {"swing 0.6\n", 1.25, 0.65},
      {"swing 0.6\n", 1.75, 0.9},
      {"swing 0.6 sixteenths\n", 0.25, 0.15},
      {"swing 0.6 sixteenths\n", 0.5, 0.25},
      {"swing 0.6 sixteenths\n", 0.375, 0.2},
  };
  for (const Case& c : cases) {
    Song song = parse_score(std::string("tempo 120\n") + c.swing +
                                "instrument l square\npattern p l\n  C5:w\nend\nsection s\n  l: p\nend\nform s\n",
                            "s.score");
    // Swing bends time linearly within each half of a pair. With 0.6, beat 1.25 is halfway through
    // the first half, so it falls at 1 + 0.3 = 1.3 beats, or 0.65 s. With sixteenths the pair is
    // half a beat long, so beat 0.25 moves to 0.3, or 0.15 s.
    EXPECT_NEAR(song.seconds_at(c.beat), c.seconds, 1e-9) << c.swing << " beat " << c.beat;
  }
  // A note's hold runs from where it is played to where its end is.
  Song swung = parse_score(
      "tempo 120\nswing 0.6\ninstrument l square\npattern p l\n  C5:e D5 E5:h.\nend\nsection s\n  l: p\nend\n"
      "form s\n",
      "h.score");
  const auto& notes = swung.parts[0].notes;
  // C5 ends at beat 0.5, which swing moves to 0.3 s. D5 then has only the 0.2 s left before beat 1
  // at 0.5 s, though both are written as eighths.
  EXPECT_NEAR(swung.held_seconds(notes[0]), 0.3, 1e-9);
  EXPECT_NEAR(swung.held_seconds(notes[1]), 0.2, 1e-9);
  EXPECT_NEAR(swung.seconds_of(notes[2]), 0.5, 1e-9);
}

TEST(MusicScore, HumanisedOnsetsStrayRepeatablyAndChordsTogether) {
  const char* text =
      "tempo 100\ninstrument k drums humanise=8\ninstrument p keys humanise=5\ninstrument l square\n"
      "pattern d k\n  kick: x.x.x.x.x.x.x.x.\n  snare: x.x.x.x.x.x.x.x.\nend\n"
      "pattern c p\n  C:q F G C\nend\npattern t l\n  C5:q D5 E5 F5\nend\n"
      "section s\n  k: d*4\n  p: c*4\n  l: t*4\nend\nform s\n";
  // The same text under two file names: the nudges must not depend on the name or change from one
  // parse to the next.
  Song a = parse_score(text, "a.score"), b = parse_score(text, "b.score");
  std::set<double> kit_nudges;
  for (size_t i = 0; i < a.parts[0].notes.size(); ++i) {
    const Note& note = a.parts[0].notes[i];
    // The humanise option is given in milliseconds and the nudge is in seconds, so 8 bounds it at
    // 0.008 either way.
    EXPECT_LE(std::abs(note.nudge), 0.008);
    EXPECT_DOUBLE_EQ(note.nudge, b.parts[0].notes[i].nudge) << "not repeatable";
    kit_nudges.insert(note.nudge);
  }
  // Kick and snare each play 8 strokes a bar for 4 bars, 64 notes at 32 times. A set of 32
  // therefore needs both drums to share the nudge at each time and no two times to share one.
  EXPECT_EQ(kit_nudges.size(), 32u) << "each stroke time strays its own way, kick and snare together";
  for (const Note& note : a.parts[1].notes) {
    EXPECT_LE(std::abs(note.nudge), 0.005);
    // The bound above would also pass if nothing strayed, so zero is ruled out as well.
    EXPECT_NE(note.nudge, 0.0);
  }
  for (const Note& note : a.parts[2].notes) EXPECT_EQ(note.nudge, 0.0) << "the lead was not asked to stray";
}

TEST(MusicScore, InstrumentOptionsAndRoles) {
  Song song = parse_score(
      "tempo 90\nkey F# minor\ninstrument gtr power vol=0.4 pan=-0.5 drive=6 role=chords\n"
      "pattern p gtr\n  E:w\nend\nsection s\n  gtr: p\nend\nform s\n",
      "o.score");
  const Instrument& gtr = song.parts[0].instrument;
  EXPECT_DOUBLE_EQ(gtr.volume, 0.4);
  EXPECT_DOUBLE_EQ(gtr.pan, -0.5);
  EXPECT_DOUBLE_EQ(gtr.drive, 6);
  EXPECT_EQ(gtr.role, Role::kChords);
  EXPECT_EQ(song.key, "F# minor");
  // A power chord is root, fifth and octave, low in the guitar's range.
  ASSERT_EQ(song.parts[0].notes.size(), 3u);
  // The lowest note is E2, 40; the fifth adds 7 and the octave 12.
  EXPECT_EQ(song.parts[0].notes[0].pitch, 40);
  EXPECT_EQ(song.parts[0].notes[1].pitch, 47);
  EXPECT_EQ(song.parts[0].notes[2].pitch, 52);
}

// One broken score and the error it must give. The message begins with the line number, so a case
// also pins the line that gets the blame.
struct BadSource {
  const char* text;
  const char* message;  // expected after "bad.score:"
};

class MusicScoreErrors : public testing::TestWithParam<BadSource> {};

TEST_P(MusicScoreErrors, NameFileAndLine) {
  try {
    parse_score(GetParam().text, "bad.score");
    FAIL() << "accepted: " << GetParam().text;
  } catch (const ScoreError& error) {
    std::string what = error.what();
    std::string expected = std::string("bad.score:") + GetParam().message;
    // Only the start is compared, so the parser may add detail after the expected words. If the
    // message is shorter, substr returns all of it and the comparison fails.
    EXPECT_EQ(what.substr(0, expected.size()), expected) << what;
  }
}

// Faults that show only at the end of the text still need a line: a missing tempo or form is
// reported at the last line, but a pattern without its end at the line that opened it. Many
// sources stop right after their fault, so it must be reported before the lack of a form.
INSTANTIATE_TEST_SUITE_P(
    Table, MusicScoreErrors,
    testing::Values(
        BadSource{"tempo 100\ninstrument x violin\n", "2: unknown instrument type 'violin'"},
        BadSource{"tempo 100\ninstrument l square\npattern p l\n  C4:q H4:q\nend\n", "4: bad note name 'H4'"},
        BadSource{"tempo 100\ninstrument l square\npattern p l\n  C4:x\nend\n", "4: bad duration 'x'"},
        BadSource{"instrument l square\npattern p l\n  C4:w\nend\nsection s\n  l: p\nend\nform s\n",
                  "8: the score gives no tempo"},
        BadSource{"tempo 100\ninstrument l square\npattern p nobody\n", "3: unknown instrument 'nobody'"},
        BadSource{"tempo 100\ninstrument l square\npattern p l\n  C4:w\nend\nsection s\n  ghost: p\nend\n",
                  "7: unknown instrument 'ghost'"},
        BadSource{"tempo 100\ninstrument l square\npattern p l\n  C4:w\nend\nsection s\n  l: q\nend\n",
                  "7: unknown pattern 'q'"},
        BadSource{"tempo 100\ninstrument l square\npattern p l\n  C4:q\nend\nsection s\n  l: p\nend\n",
                  "7: the line of 'l' lasts 1 beats, not whole bars"},
        BadSource{"tempo 100\ninstrument k drums\npattern p k\n  cowbell: x...\nend\n", "4: unknown drum 'cowbell'"},
        BadSource{"tempo 100\ninstrument k drums\npattern p k\n  kick: x...\n  snare: x.\nend\n",
                  "5: drum line has 2 steps"},
        BadSource{"tempo 100\ninstrument k drums\npattern p k\n  kick: x..z\nend\n", "4: bad drum step 'z'"},
        BadSource{"tempo 100\ninstrument k drums\npattern p k\n  kick: x...x...x...x...\nend\n"
                  "section s\n  k: p^2\nend\n",
                  "7: drum pattern 'p' cannot be transposed"},
        BadSource{"tempo 100\ninstrument l square vol=9\n", "2: instrument option 'vol' needs a number"},
        BadSource{"tempo 100\ninstrument l square wobble=1\n", "2: unknown instrument option 'wobble'"},
        BadSource{"tempo 100\ninstrument l square\npattern p l\n  C4:w\n", "3: pattern 'p' has no 'end'"},
        BadSource{"tempo 100\nform nowhere\n", "2: unknown section 'nowhere'"},
        BadSource{"tempo 100\ninstrument l square\n", "2: the score gives no form"},
        BadSource{"tempo fast\n", "1: tempo needs one number"},
        BadSource{"tempo 100\nkey H major\n", "2: key needs a root"},
        BadSource{"tempo 100\nsong s\n", "2: unknown word 'song'"},
        BadSource{"tempo 100\nend\n", "2: 'end' without an open pattern or section"},
        BadSource{"tempo 100\nsection s level=loud\n", "2: a section's level needs the form level=DB"},
        BadSource{"tempo 100\nsection s level=30\n", "2: a section's level needs the form level=DB"},
        BadSource{"tempo 100\nsection s t\n", "2: a section's level needs the form level=DB"},
        BadSource{"tempo 100\nswing 0.9\n", "2: swing needs a share from 0.5 to 0.75"},
        BadSource{"tempo 100\nswing 0.6 triplets\n", "2: swing needs a share from 0.5 to 0.75"},
        BadSource{"tempo 100\ninstrument l square humanise=40\n", "2: instrument option 'humanise' needs a number"}));

TEST(MusicScore, SongsNeedEveryRoleAndOneLead) {
  // Drums, lead and chords are all present, so bass is the one role this song lacks.
  const char* no_bass =
      "tempo 100\ninstrument k drums\ninstrument l square\ninstrument p pad\n"
      "pattern d k\n  kick: x...x...x...x...\nend\npattern m l\n  C5:w\nend\npattern c p\n  C:w\nend\n"
      "section s\n  k: d\n  l: m\n  p: c\nend\nform s\n";
  // Parsing stays outside the try block because this score is valid as text; only
  // require_song_parts may refuse it.
  Song song = parse_score(no_bass, "nobass.score");
  try {
    require_song_parts(song);
    FAIL() << "a song without bass was accepted";
  } catch (const ScoreError& error) {
    // That call receives only the Song, so the file name in the message has to come from the Song
    // itself.
    EXPECT_NE(std::string(error.what()).find("nobass.score:1: a song needs a bass part"), std::string::npos);
  }
}

}  // namespace
