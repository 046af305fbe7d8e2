// The eight songs of Debian's fretsonfire-songs-sectoid and -muldjord, which
// nobody here wrote, for every difficulty: the reader finds the notes an
// independent reading (Debian's python3-mido) finds, the conversion keeps or
// counts every one of them, every placed note lies within a frame of its
// time in the MIDI file, and the bot plays the chart through the real game
// with no miss and the perfect score.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "library/midi.hpp"
#include "library/scan.hpp"
#include "platform/ini/placed.hpp"
#include "play/chart_placement.hpp"
#include "play/lanes.hpp"
#include "tests/library_fixtures.hpp"
#include "tests/library_play.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

using namespace library;
namespace fs = std::filesystem;

const fs::path kSongs = "/usr/share/games/fretsonfire/data/songs";
// Relative to kSongs. Some names hold spaces, which matters for the shell command and for the test
// names below.
constexpr std::array<const char*, 8> kSongFolders = {
    "muldjord/armygeddon",           "muldjord/chaos_god", "muldjord/internal_degeneration", "muldjord/mutilated_mime",
    "sectoid/Escape from chaosland", "sectoid/Feelings",   "sectoid/Metal madness",          "sectoid/War of freedom",
};

// Seconds count from the start of the MIDI file, before any delay from song.ini is added.
struct MidoNote {
  int fret;
  double seconds;
};

// The notes of each difficulty as tests/library/midi_notes.py reads them with mido.
std::array<std::vector<MidoNote>, kDifficultyCount> mido_notes(const fs::path& midi) {
  // One run of the script yields all difficulties of a file, so the result is kept for the other
  // tests in the same process.
  static std::map<fs::path, std::array<std::vector<MidoNote>, kDifficultyCount>> cache;
  if (auto it = cache.find(midi); it != cache.end()) return it->second;
  // The quotes keep a path such as "sectoid/Escape from chaosland" together as one argument.
  const std::string command =
      "/usr/bin/python3 '" + std::string(LAJUR_TEST_DIR) + "/library/midi_notes.py' '" + midi.string() + "'";
  std::array<std::vector<MidoNote>, kDifficultyCount> notes;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return notes;
  int d = 0, fret = 0;
  double seconds = 0;
  while (std::fscanf(out, "%d %d %lf", &d, &fret, &seconds) == 3)
    if (d >= 0 && d < kDifficultyCount) notes[d].push_back({fret, seconds});
  // A failing script may have printed part of its notes, so they are all dropped rather than taken
  // for a full reading.
  if (pclose(out) != 0) notes = {};
  return cache[midi] = notes;
}

struct Case {
  const char* folder;
  Difficulty difficulty;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then name the song and difficulty instead of showing raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.folder << " " << kDifficulties[c.difficulty].shown; }

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const char* folder : kSongFolders)
    for (int d = 0; d < kDifficultyCount; ++d) all.push_back({folder, static_cast<Difficulty>(d)});
  return all;
}

class DebianSong : public testing::TestWithParam<Case> {
 protected:
  // Runs the whole chain once per case: folder, entry, converted chart, plus the independent
  // reading. A failed ASSERT here makes GoogleTest skip the test body, so the tests may use these
  // members without checking them again.
  void SetUp() override {
    folder_ = kSongs / GetParam().folder;
    ASSERT_TRUE(fs::exists(folder_ / "notes.mid"))
        << folder_ << " is missing: scripts/install-deps --test installs Debian's fretsonfire-songs packages";
    files_ = disk_folder(folder_);
    entry_ = read_song(files_);
    ASSERT_TRUE(entry_.readable()) << entry_.reason;
    mido_ = mido_notes(folder_ / "notes.mid")[GetParam().difficulty];
    const Parsed<ConvertedChart> chart = converted_chart(files_, entry_, GetParam().difficulty);
    ASSERT_TRUE(chart.ok()) << chart.error();
    chart_ = *chart;
  }

  // Judged by mido's notes and not by the entry, so a difficulty our own reader missed would not
  // pass as an absent one.
  bool has_difficulty() const { return !mido_.empty(); }

  fs::path folder_;
  FolderFiles files_;
  SongEntry entry_;
  std::vector<MidoNote> mido_;
  ConvertedChart chart_;
};

TEST_P(DebianSong, TheReaderFindsWhatMidoFinds) {
  const Parsed<std::string> bytes = files_.read("notes.mid", kMaxChartBytes);
  ASSERT_TRUE(bytes.ok());
  const Parsed<SongChart> read = read_midi(*bytes);
  ASSERT_TRUE(read.ok()) << read.error();
  const std::vector<SourceNote>& ours = read->notes[GetParam().difficulty];
  ASSERT_EQ(ours.size(), mido_.size());
  // Notes are counted per fret, which does not depend on how the two readers order a chord. The
  // braces set the counts to zero.
  std::array<int, kFretCount> by_fret_ours{}, by_fret_mido{};
  for (const SourceNote& n : ours) ++by_fret_ours[n.fret];
  for (const MidoNote& n : mido_) ++by_fret_mido[n.fret];
  EXPECT_EQ(by_fret_ours, by_fret_mido);
  EXPECT_EQ(entry_.difficulties[GetParam().difficulty].read, static_cast<int>(mido_.size()));
}

TEST_P(DebianSong, EveryNoteIsPlacedOrCounted) {
  EXPECT_EQ(chart_.read, static_cast<int>(mido_.size()));
  // No note may vanish silently: what was not placed must appear under one of the left_out
  // reasons.
  EXPECT_EQ(chart_.notes + chart_.left_out_total(), static_cast<int>(mido_.size()));
  // A report for the log; nothing is checked here. The zero test avoids dividing by zero for a
  // difficulty without notes.
  std::printf("[ share ] %s %s: %d notes, %d left out (%.1f%%):", GetParam().folder,
              std::string(kDifficulties[GetParam().difficulty].shown).c_str(), chart_.read, chart_.left_out_total(),
              chart_.read ? 100.0 * chart_.left_out_total() / chart_.read : 0.0);
  for (int k = 0; k < kLeftOutCount; ++k)
    if (chart_.left_out[k]) std::printf(" %s %d", std::string(kLeftOutText[k]).c_str(), chart_.left_out[k]);
  std::printf("\n");
}

TEST_P(DebianSong, EveryPlacedNoteLiesWithinAFrameOfItsMidiTime) {
  if (!has_difficulty()) {
    EXPECT_EQ(chart_.notes, 0);
    return;
  }
  int checked = 0;
  // Goes through the same chart text the bot is given, so writing and parsing are covered as well
  // as the conversion.
  for (const PlacedInstance& p : ini::read_placed(ini::Document::parse(test::chart_text(chart_.objects)))) {
    int lane = -1;
    for (int l = 0; l < play::kLaneCount; ++l)
      if (p.kind == play::kLanes[l].tap_note || p.kind == play::kLanes[l].long_note) lane = l;
    // Objects that are neither a tap nor a long note of some lane have no note time of their own
    // to compare.
    if (lane < 0) continue;
    // Turns position back into time: an object kUnitsPerSecond beyond kFretX is due at second 1.
    const double seconds = (p.x - play::kFretX) / play::kUnitsPerSecond;
    // Starts out huge, so a placed note with no source note on its fret fails the check below.
    double nearest = 1e9;
    for (const MidoNote& m : mido_)
      if (m.fret == lane) nearest = std::min(nearest, std::fabs(m.seconds + entry_.info.delay_ms / 1000 - seconds));
    EXPECT_LE(nearest, 1.0 / play::kFramesPerSecond) << p.kind << " at " << seconds << " s";
    ++checked;
  }
  // Without this count the loop would also pass if it recognised no notes at all.
  EXPECT_EQ(checked, chart_.notes);
}

TEST_P(DebianSong, TheBotPlaysItToTheEndWithNoMissAndThePerfectScore) {
  if (!has_difficulty()) {
    EXPECT_FALSE(entry_.difficulties[GetParam().difficulty].present());
    return;
  }
  test::expect_perfect_play(test::chart_text(chart_.objects), chart_.notes);
}

// Test names may hold just letters, digits and underscores, so "sectoid/Metal madness" becomes
// "sectoid_Metal_madness" and the difficulty follows.
INSTANTIATE_TEST_SUITE_P(EveryDifficulty, DebianSong, testing::ValuesIn(cases()), [](const auto& info) {
  std::string name = std::string(info.param.folder) + "_" + std::string(kDifficulties[info.param.difficulty].shown);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// [SECTION] Hand-made song folders, end to end

class HandMadeSong : public testing::Test {
 protected:
  // Reads the folder, converts the difficulty and plays it with the bot.
  SongEntry read_and_play(Difficulty difficulty) {
    const FolderFiles files = disk_folder(dir_.path());
    SongEntry entry = read_song(files);
    // ASSERT cannot be used in a function that returns a value, so failures are recorded here and
    // the chart is tested again before it is used.
    EXPECT_TRUE(entry.readable()) << entry.reason;
    const Parsed<ConvertedChart> chart = converted_chart(files, entry, difficulty);
    EXPECT_TRUE(chart.ok()) << chart.error();
    if (chart.ok()) test::expect_perfect_play(test::chart_text(chart->objects), chart->notes);
    return entry;
  }
  test::TempDir dir_;
};

TEST_F(HandMadeSong, ADotChartWithEverythingItMayHold) {
  // 480 ticks a beat, 120 then 180 beats per minute, tick 0 at 1.5 s of the audio;
  // chords, sustains, both modifiers and open notes.
  std::string notes;
  // Forty notes half a beat apart from tick 1920. The tempo change at tick 4800 falls on i = 12,
  // so notes lie on both sides of it.
  for (int i = 0; i < 40; ++i) {
    const int tick = 480 * 4 + 240 * i;
    // Every seventh note is sustained: i = 0, 7, 14, 21, 28 and 35, the 6 long notes expected
    // below.
    notes += "  " + std::to_string(tick) + " = N " + std::to_string(i % 5) + (i % 7 == 0 ? " 960\n" : " 0\n");
    // The second note is two frets further on, so it cannot fall on the first one's fret. This
    // happens for i = 1, 5, up to 37, which makes 10 chords.
    if (i % 4 == 1) notes += "  " + std::to_string(tick) + " = N " + std::to_string((i + 2) % 5) + " 0\n";
    if (i % 6 == 2) notes += "  " + std::to_string(tick) + " = N 5 0\n";
    if (i % 9 == 3) notes += "  " + std::to_string(tick) + " = N 6 0\n";
    // Open notes sit 120 ticks later, halfway to the next note, so that they stand alone.
    if (i % 10 == 4) notes += "  " + std::to_string(tick + 120) + " = N 7 0\n";
  }
  // Begins with a UTF-8 byte order mark, which the reader must pass over to see the first section.
  test::write_file(dir_.path() / "notes.chart",
                   "\xEF\xBB\xBF[Song]\n{\n  Name = \"Lagu\"\n  Resolution = 480\n  Offset = 1.5\n}\n"
                   "[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n  4800 = B 180000\n}\n[ExpertSingle]\n{\n" +
                       notes + "}\n");
  // The byte E9 is é in Latin-1 but not valid UTF-8. The title must come out as UTF-8, and must
  // win over the name inside the chart.
  test::write_file(dir_.path() / "song.ini", "[song]\nname = Caf\xE9\nartist = Band\n");
  test::write_file(dir_.path() / "song.ogg", "audio");
  const SongEntry entry = read_and_play(kExpert);
  EXPECT_EQ(entry.info.name, "Caf\xC3\xA9");
  const DifficultySummary& d = entry.difficulties[kExpert];
  EXPECT_EQ(d.read, 40 + 10 + 7 + 5 + 4);
  EXPECT_EQ(d.left_out[static_cast<int>(LeftOut::kModifier)], 7 + 5);
  EXPECT_EQ(d.left_out[static_cast<int>(LeftOut::kOpenNote)], 4);
  // 66 read, less 12 modifiers and 4 open notes.
  EXPECT_EQ(d.notes, 50);
  EXPECT_EQ(d.long_notes, 6);
  EXPECT_FALSE(entry.difficulties[kEasy].present());
}

TEST_F(HandMadeSong, AMidiFileWithPartGuitarAmongOtherTracks) {
  std::vector<test::MidiEvent> guitar{test::track_name("PART GUITAR")}, bass{test::track_name("PART BASS")};
  for (int i = 0; i < 60; ++i) {
    const std::uint32_t tick = 480 * 4 + 160 * static_cast<std::uint32_t>(i);
    for (int d = 0; d < kDifficultyCount; ++d)
      if (i % (4 - d) == 0) guitar = guitar + test::guitar_note(tick, d, (i + d) % 5, i % 11 == 0 ? 960 : 60);
    // Bass notes on every step would show up in the Expert count if the reader took them. Their
    // track also comes before the guitar's, so choosing by position would pick the wrong one.
    bass = bass + test::guitar_note(tick, kExpert, 0, 60);
  }
  test::write_file(dir_.path() / "notes.mid",
                   test::smf(1, 480,
                             {test::track_chunk({test::tempo(0, 500000), test::tempo(480 * 12, 400000)}),
                              test::track_chunk(test::in_order(bass)), test::track_chunk(test::in_order(guitar))}));
  test::write_file(dir_.path() / "guitar.ogg", "audio");
  for (int d = 0; d < kDifficultyCount; ++d) {
    const SongEntry entry = read_and_play(static_cast<Difficulty>(d));
    // Integer division rounding up: for d = 1 it gives 62 / 3 = 20, for steps 0, 3, up to 57.
    EXPECT_EQ(entry.difficulties[d].read, (60 + 3 - d) / (4 - d)) << kDifficulties[d].shown;
    EXPECT_EQ(entry.difficulties[d].notes, entry.difficulties[d].read) << kDifficulties[d].shown;
  }
}

// Chords of five sustained notes on every beat for fourteen minutes: each
// chord makes 65 objects, more than the chart loader takes in all.
TEST_F(HandMadeSong, AChartPastTheLoadersBoundIsRefusedWhenConverted) {
  std::string notes;
  // 1700 beats of half a second make 850 seconds. Each sustain of 154 ticks ends 38 ticks before
  // the next beat, so notes on one fret do not overlap.
  for (int beat = 4; beat < 1704; ++beat)
    for (int fret = 0; fret < 5; ++fret)
      notes += "  " + std::to_string(192 * beat) + " = N " + std::to_string(fret) + " 154\n";
  test::write_file(dir_.path() / "notes.chart",
                   "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
                   "[ExpertSingle]\n{\n" +
                       notes + "}\n");
  test::write_file(dir_.path() / "song.ogg", "audio");
  const FolderFiles files = disk_folder(dir_.path());
  const SongEntry entry = read_song(files);
  ASSERT_TRUE(entry.readable()) << entry.reason;
  // Makes sure the chart really exceeds the bound; otherwise the refusal below would prove
  // nothing. Reading the folder still succeeds, as the refusal comes with the conversion.
  EXPECT_GT(entry.difficulties[kExpert].notes + entry.difficulties[kExpert].trails,
            static_cast<int>(play::kMaxChartEntries));
  const Parsed<ConvertedChart> chart = converted_chart(files, entry, kExpert);
  ASSERT_FALSE(chart.ok());
  EXPECT_NE(chart.error().find("chart terlalu padat"), std::string::npos) << chart.error();
}

}  // namespace
}  // namespace lajur
