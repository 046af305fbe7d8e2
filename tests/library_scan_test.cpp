// The folder scan: song folders found at any depth under the roots, each
// read into an entry or listed with its reason; links and folders that
// cannot be listed skipped; the same chart kept once; and the index file
// that spares a second scan the reading of unchanged folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "library/index_file.hpp"
#include "library/scan.hpp"
#include "tests/library_fixtures.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

using namespace library;
namespace fs = std::filesystem;
using test::write_file;

// One Expert note per beat from tick 960, with frets cycling 0 to 4, so midi_song(7) ends at tick
// 3840. Tests that need different songs pass different counts, since equal counts give equal bytes
// and the scan drops the second as a duplicate.
std::string midi_song(int frets) {
  std::vector<test::MidiEvent> notes;
  for (int i = 0; i < frets; ++i) notes = notes + test::guitar_note(480 * (i + 2), kExpert, i % 5, 100);
  return test::smf(1, 480, {test::track_chunk({test::tempo(0, 500000)}), test::track_chunk(test::in_order(notes))});
}

// The notes stand under HardSingle alone, so a scan must report Hard as present and Expert as
// absent.
const std::string kChartSong =
    "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[HardSingle]\n{\n  384 = N 1 0\n  576 = N 2 "
    "0\n}\n";

std::string ini(const std::string& name, const std::string& artist) {
  return "[song]\nname = " + name + "\nartist = " + artist + "\n";
}

// A song folder: song.ini (unless empty), a chart, and files by name.
void song(const fs::path& folder, const std::string& song_ini, const std::string& chart_name, const std::string& chart,
          std::vector<std::string> others = {"song.ogg"}) {
  fs::create_directories(folder);
  if (!song_ini.empty()) write_file(folder / "song.ini", song_ini);
  // An empty chart name means no chart file at all, which is how the no_chart folders are made.
  if (!chart_name.empty()) write_file(folder / chart_name, chart);
  // The bytes are plain text, so these songs are readable just as long as no audio_check is given;
  // audio is then recognised by file name.
  for (const std::string& f : others) write_file(folder / f, "not really audio");
}

// Matches the title or the last part of the folder path, because an entry that failed early may
// have no title. The pointer reaches into the given vector, so the scan result must outlive it.
const SongEntry* find(const std::vector<SongEntry>& entries, const std::string& name) {
  for (const SongEntry& e : entries)
    if (e.info.name == name || fs::path(e.folder).filename() == name) return &e;
  return nullptr;
}

// Each test gets its own object and so its own temporary folder. Songs go in a subfolder of it,
// which leaves room beside them for files the scan must not walk.
class Scan : public testing::Test {
 protected:
  fs::path root() const { return dir_.path() / "songs"; }
  ScanOptions options() const { return {.roots = {root()}, .audio_check = {}}; }
  test::TempDir dir_;
};

TEST_F(Scan, FindsSongsAtAnyDepthAndSaysWhyTheOthersCannotBeRead) {
  song(root() / "pack" / "deep" / "down" / "midi", ini("Satu", "Band B"), "notes.mid", midi_song(7),
       {"song.ogg", "guitar.ogg"});
  song(root() / "chart", ini("Dua", "Band A"), "notes.chart", kChartSong, {"song.opus"});
  // The length is given because a string built from a plain literal would stop at the first NUL: 7
  // characters of "[song]\n" plus 3 NULs make 10. Without them the file would be ordinary text.
  song(root() / "broken_ini", std::string("[song]\n\0\0\0", 10), "notes.mid", midi_song(3));
  // Forty bytes keep the 14-byte header chunk whole and break off in the tracks after it.
  song(root() / "bad_midi", ini("Rusak", "X"), "notes.mid", midi_song(3).substr(0, 40));
  song(root() / "no_chart", "", "", "", {"song.ogg"});
  song(root() / "no_audio", ini("Sunyi", "X"), "notes.mid", midi_song(3), {"label.png"});
  song(root() / "no_notes", ini("Kosong", "X"), "notes.chart", "[Song]\n{\n}\n", {"song.ogg"});
  // Neither chart nor audio, so this folder is not a failed song. Were it listed, the count of
  // unreadable entries below would be 6 instead of 5.
  write_file(root() / "not_a_song" / "readme.txt", "hello");

  const ScanResult r = scan(options());
  // Fatal on a wrong size, because the lines below index the vector.
  ASSERT_EQ(r.songs.size(), 2u);
  // By artist, then title.
  EXPECT_EQ(r.songs[0].info.name, "Dua");
  EXPECT_EQ(r.songs[0].format, ChartFormat::kDotChart);
  EXPECT_TRUE(r.songs[0].difficulties[kHard].present());
  EXPECT_FALSE(r.songs[0].difficulties[kExpert].present());
  EXPECT_EQ(r.songs[1].info.name, "Satu");
  EXPECT_EQ(r.songs[1].difficulties[kExpert].notes, 7);
  EXPECT_EQ(r.songs[1].stems.size(), 2u);

  // Entries are looked up by folder name, so their order does not matter, and each reason needs to
  // contain just the given fragment.
  const struct {
    const char* folder;
    Problem problem;
    const char* reason;
  } unreadable[] = {
      {"broken_ini", Problem::kBrokenSongIni, "song.ini bukan teks"},
      {"bad_midi", Problem::kBadChart, "notes.mid: "},
      {"no_chart", Problem::kNoChart, "tidak ada chart"},
      {"no_audio", Problem::kNoAudio, "tidak ada audio"},
      {"no_notes", Problem::kBadChart, "tidak ada not"},
  };
  ASSERT_EQ(r.unreadable.size(), std::size(unreadable));
  for (const auto& u : unreadable) {
    const SongEntry* e = find(r.unreadable, u.folder);
    ASSERT_NE(e, nullptr) << u.folder;
    EXPECT_EQ(e->problem, u.problem) << u.folder;
    EXPECT_NE(e->reason.find(u.reason), std::string::npos) << u.folder << ": " << e->reason;
  }
}

TEST_F(Scan, TheSameChartFoundTwiceIsOneSong) {
  song(root() / "a", ini("Lagu", "Band"), "notes.mid", midi_song(5));
  // Same chart bytes under another title: sameness is decided by the chart, not by song.ini. The
  // next folder has the same artist but 6 notes, and stays a song of its own.
  song(root() / "copy of a", ini("Lagu (salinan)", "Band"), "notes.mid", midi_song(5));
  song(root() / "other", ini("Lain", "Band"), "notes.mid", midi_song(6));
  const ScanResult r = scan(options());
  ASSERT_EQ(r.songs.size(), 2u);
  EXPECT_EQ(r.duplicates, 1);
  EXPECT_NE(find(r.songs, "Lagu"), nullptr);  // the first in folder order stays
}

TEST_F(Scan, LinksBackUpTheTreeAndLoopsAreWalkedOnce) {
  song(root() / "pack" / "one", ini("Satu", "B"), "notes.mid", midi_song(4));
  // A relative target is resolved from the folder holding the link, so "up" leads from pack back
  // to the root, and following it blindly would never end.
  fs::create_directory_symlink("..", root() / "pack" / "up");
  // The target need not exist yet when a link is made. Once both are there, each leads to the
  // other and neither resolves to a folder.
  fs::create_directory_symlink(root() / "loop_b", root() / "loop_a");
  fs::create_directory_symlink(root() / "loop_a", root() / "loop_b");
  fs::create_directory_symlink(root() / "pack" / "one", root() / "also_one");
  ScanOptions o = options();
  o.roots.push_back(root() / "pack");  // roots that overlap
  const ScanResult r = scan(o);
  ASSERT_EQ(r.songs.size(), 1u);
  // Zero shows that the second ways to "one", through a link or through the overlapping root, are
  // cut off before its chart is read again, rather than dropped afterwards as an equal chart.
  EXPECT_EQ(r.duplicates, 0);
  // A lower bound, since the test does not settle how each of the four links and the repeated root
  // is counted.
  EXPECT_GE(r.skipped_folders, 3);
}

TEST_F(Scan, FoldersThatCannotBeListedAreSkipped) {
  song(root() / "fine", ini("Baik", "B"), "notes.mid", midi_song(4));
  song(root() / "locked" / "inside", ini("Terkunci", "B"), "notes.mid", midi_song(5));
  // Locked after the song inside is written, and unlocked right after the scan, before any check,
  // so that the temporary folder can be removed whatever the outcome.
  fs::permissions(root() / "locked", fs::perms::none);
  // For an ordinary user the locked and the missing folder make 2 skipped and 1 song; for root
  // just the missing one is skipped and both songs are found.
  const bool root_user = geteuid() == 0;
  const ScanResult r = scan({.roots = {root(), dir_.path() / "missing"}, .audio_check = {}});
  fs::permissions(root() / "locked", fs::perms::owner_all);
  EXPECT_NE(find(r.songs, "Baik"), nullptr);
  // A missing root is skipped; root reads a folder whatever its permissions say.
  EXPECT_EQ(r.skipped_folders, root_user ? 1 : 2);
  EXPECT_EQ(r.songs.size(), root_user ? 2u : 1u);
}

TEST_F(Scan, DepthHasABound) {
  fs::path deep = root();
  // Builds d0 to d5, so the song lies six levels below the root. A bound of 5 stops at d4, and a
  // bound of 6 just reaches it.
  for (int i = 0; i < 6; ++i) deep /= "d" + std::to_string(i);
  song(deep, ini("Dalam", "B"), "notes.mid", midi_song(4));
  ScanOptions o = options();
  o.max_depth = 5;
  EXPECT_TRUE(scan(o).songs.empty());
  o.max_depth = 6;
  EXPECT_EQ(scan(o).songs.size(), 1u);
}

TEST_F(Scan, StemsByNameInAnyCaseAndTheDecodersSay) {
  song(root() / "s", ini("Lagu", "B"), "notes.mid", midi_song(4),
       {"Guitar.OGG", "song.mp3", "drums_3.opus", "vocals.ogg", "notes.ogg", "song.wav", "crowd.flac", "bass.ogg"});
  const ScanResult plain = scan(options());
  ASSERT_EQ(plain.songs.size(), 1u);
  std::vector<std::string> stems;
  for (const StemFile& s : plain.songs[0].stems) stems.push_back(s.stem + "=" + s.file);
  // Stems come in a fixed order, neither alphabetical nor as listed on disk, with lower-case stem
  // names while the file names keep their case. Of song.mp3 and song.wav one is kept, and
  // notes.ogg and crowd.flac give no stem.
  EXPECT_EQ(stems, (std::vector<std::string>{"song=song.mp3", "guitar=Guitar.OGG", "bass=bass.ogg",
                                             "drums_3=drums_3.opus", "vocals=vocals.ogg"}));
  EXPECT_FALSE(plain.songs[0].audio_checked);

  // A decoder that takes no MP3: that stem goes, the rest stay.
  ScanOptions o = options();
  // The check returns the reason for refusing a file, or nullopt to accept it. One of the five
  // stems is an MP3, so four remain.
  o.audio_check = [](const FolderFiles&, const StemFile& s) -> std::optional<std::string> {
    if (s.file.find(".mp3") != std::string::npos) return "no MP3 decoder";
    return std::nullopt;
  };
  const ScanResult checked = scan(o);
  ASSERT_EQ(checked.songs.size(), 1u);
  EXPECT_TRUE(checked.songs[0].audio_checked);
  EXPECT_EQ(checked.songs[0].stems.size(), 4u);
  // One that takes nothing: the song cannot be played, and says why.
  o.audio_check = [](const FolderFiles&, const StemFile&) -> std::optional<std::string> { return "not Vorbis"; };
  // With each stem refused, the entry moves from songs to unreadable and carries the decoder's own
  // words in its reason.
  const ScanResult none = scan(o);
  ASSERT_EQ(none.unreadable.size(), 1u);
  EXPECT_EQ(none.unreadable[0].problem, Problem::kAudioDoesNotDecode);
  EXPECT_NE(none.unreadable[0].reason.find("not Vorbis"), std::string::npos) << none.unreadable[0].reason;
}

// [SECTION] The index file

class Index : public Scan {
 protected:
  // Songs of 3 to 7 notes, all different so that none is dropped as a duplicate, and one folder
  // without a chart. That makes the 6 folders the counts below rely on, as unreadable folders are
  // indexed too.
  void SetUp() override {
    for (int i = 0; i < 5; ++i)
      song(root() / ("song" + std::to_string(i)), ini("Lagu " + std::to_string(i), "B"), "notes.mid", midi_song(3 + i));
    song(root() / "no_chart", "", "", "");
  }
  ScanResult scan_cached() { return scan_with_index(options(), store_, "index.ini"); }
  // The store lies beside the song root, so writing the index changes nothing in the scanned tree.
  // dir_ belongs to the base class and is therefore ready before this initializer uses it.
  ini::DiskFileStore store_{dir_.path() / "data"};
};

void expect_same(const ScanResult& a, const ScanResult& b) {
  // A failed ASSERT leaves this helper but not the calling test; it is here to keep the loops
  // below within both vectors.
  ASSERT_EQ(a.songs.size(), b.songs.size());
  ASSERT_EQ(a.unreadable.size(), b.unreadable.size());
  for (size_t i = 0; i < a.songs.size(); ++i) {
    EXPECT_EQ(a.songs[i].folder, b.songs[i].folder);
    EXPECT_EQ(a.songs[i].info.name, b.songs[i].info.name);
    EXPECT_EQ(a.songs[i].chart_hash, b.songs[i].chart_hash);
    // Writing each entry as index text compares all that the index stores about it; the checks
    // before it give a clearer message for the main fields.
    EXPECT_EQ(index_text({a.songs[i]}), index_text({b.songs[i]}));
  }
  for (size_t i = 0; i < a.unreadable.size(); ++i) EXPECT_EQ(a.unreadable[i].reason, b.unreadable[i].reason);
}

TEST_F(Index, ASecondScanReadsNoUnchangedFolder) {
  const ScanResult first = scan_cached();
  EXPECT_EQ(first.folders_read, 6);
  ASSERT_TRUE(store_.exists("index.ini"));
  const ScanResult second = scan_cached();
  EXPECT_EQ(second.folders_read, 0);
  EXPECT_EQ(second.folders_cached, 6);
  expect_same(first, second);
  // Also compared with a scan that uses no index, so cached entries must equal freshly read ones.
  expect_same(first, scan(options()));
}

TEST_F(Index, AFolderWhoseFilesChangedIsReadAgain) {
  scan_cached();
  write_file(root() / "song2" / "notes.mid", midi_song(12));
  song(root() / "new", ini("Baru", "B"), "notes.mid", midi_song(20));
  fs::remove_all(root() / "song4");
  const ScanResult r = scan_cached();
  // Read: song2, whose chart grew from 5 to 12 notes, and the new folder. Cached: song0, song1,
  // song3 and no_chart. The removed song4 counts in neither.
  EXPECT_EQ(r.folders_read, 2);
  EXPECT_EQ(r.folders_cached, 4);
  ASSERT_NE(find(r.songs, "Lagu 2"), nullptr);
  EXPECT_EQ(find(r.songs, "Lagu 2")->difficulties[kExpert].notes, 12);
  EXPECT_NE(find(r.songs, "Baru"), nullptr);
  EXPECT_EQ(find(r.songs, "Lagu 4"), nullptr);
  // The index now holds what this scan found.
  EXPECT_EQ(scan_cached().folders_read, 0);
}

TEST_F(Index, AFolderWithTheSameNamesSizesAndTimesIsTakenFromTheIndex) {
  scan_cached();
  const fs::path midi = root() / "song1" / "notes.mid";
  // Taken before the file is overwritten, as writing changes it, and put back afterwards so that
  // name, size and time all match the index.
  const auto when = fs::last_write_time(midi);
  std::string same_size(fs::file_size(midi), 'x');
  write_file(midi, same_size);
  fs::last_write_time(midi, when);
  const ScanResult r = scan_cached();
  EXPECT_EQ(r.folders_read, 0);
  // A file full of 'x' is no MIDI file, so finding the song proves that its entry came from the
  // index.
  EXPECT_NE(find(r.songs, "Lagu 1"), nullptr);
}

TEST_F(Index, AnIndexThatCannotBeReadIsBuiltAnew) {
  const ScanResult first = scan_cached();
  // The first text holds a NUL and so needs its length: 7 letters and 3 control bytes make 10.
  for (const std::string& bad : {std::string("garbage\0\1\2", 10), std::string("[index]\nversion=0\n"),
                                 std::string("[index]\nversion=1\nrules=x\n"), std::string("")}) {
    ASSERT_TRUE(store_.write_atomic("index.ini", bad));
    const ScanResult r = scan_cached();
    EXPECT_EQ(r.folders_read, 6) << bad;
    expect_same(first, r);
    // A rejected index must also be replaced, or each later scan would read all six folders again.
    EXPECT_EQ(scan_cached().folders_read, 0) << "rewritten after " << bad;
  }
}

TEST_F(Index, AnIndexEntryMissingAKeyIsReadAgain) {
  scan_cached();
  std::string text = *store_.read("index.ini");
  const size_t at = text.find("chart_hash=");
  // Renames the first chart_hash key alone, so one entry is spoiled and the other five still come
  // from the index.
  text.replace(at, std::string("chart_hash=").size(), "chart_hush=");
  ASSERT_TRUE(store_.write_atomic("index.ini", text));
  EXPECT_EQ(scan_cached().folders_read, 1);
}

TEST_F(Index, AWriteStoppedBeforeItsRenameLeavesTheOldIndex) {
  scan_cached();
  song(root() / "new", ini("Baru", "B"), "notes.mid", midi_song(20));
  store_.fail_before_rename = true;
  // The scan still succeeds, but its index is not saved, so the new folder is unknown again next
  // time. A damaged old index would give 7 folders read below instead of 1.
  EXPECT_EQ(scan_cached().folders_read, 1);
  store_.fail_before_rename = false;
  // The old index is whole: only the new folder is read.
  const ScanResult r = scan_cached();
  EXPECT_EQ(r.folders_read, 1);
  EXPECT_EQ(r.folders_cached, 6);
}

TEST_F(Index, EntriesMadeWithoutTheDecodersAreCheckedOnceTheyCan) {
  scan_cached();
  ScanOptions o = options();
  int checks = 0;
  o.audio_check = [&](const FolderFiles&, const StemFile&) -> std::optional<std::string> {
    ++checks;
    return std::nullopt;
  };
  // Entries stored with audio_checked false do not satisfy a scan that has decoders, so all six
  // folders are read again.
  EXPECT_EQ(scan_with_index(o, store_, "index.ini").folders_read, 6);
  // One stem for each of the five songs. The folder without a chart has audio too, but its audio
  // is not checked.
  EXPECT_EQ(checks, 5);
  EXPECT_EQ(scan_with_index(o, store_, "index.ini").folders_read, 0);
}

TEST(IndexFile, EveryFieldReadsBackAsWritten) {
  SongEntry e;
  // Holds what could upset an INI reader: non-ASCII bytes, an equals sign and quotes. The spaces
  // around the title below must likewise survive trimming.
  e.folder = "/songs/Caf\xC3\xA9 = \"x\"";
  e.fingerprint = "0123456789abcdef";
  e.info = {.name = " Lagu ",
            .artist = "Band",
            .album = "Al",
            .genre = "G",
            .year = "2001",
            .charter = "C",
            .delay_ms = -12.5,
            .song_length_ms = 185000.25,
            .preview_start_ms = 0,
            .diff_guitar = 5};
  e.format = ChartFormat::kDotChart;
  e.chart_file = "notes.chart";
  e.chart_hash = "fedcba9876543210";
  e.difficulties[kHard] = {
      .read = 10, .notes = 8, .long_notes = 2, .trails = 31, .left_out = {1, 0, 0, 0, 1, 0}, .perfect_score = 2730};
  e.stems = {{"song", "song.ogg"}, {"drums_2", "Drums_2.MP3"}};
  e.audio_checked = true;
  SongEntry bad;
  bad.folder = "/songs/bad";
  bad.problem = Problem::kBadChart;
  bad.reason = "notes.mid: berkas terpotong di byte 40";
  const auto read = read_index(index_text({e, bad}));
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 2u);
  // Entries are keyed by folder. Writing them out again compares all stored fields at once, and
  // the checks after it look at single values directly.
  EXPECT_EQ(index_text({read->at(e.folder), read->at(bad.folder)}), index_text({e, bad}));
  EXPECT_EQ(read->at(e.folder).info.name, " Lagu ");
  EXPECT_EQ(read->at(e.folder).info.song_length_ms, 185000.25);
  EXPECT_EQ(read->at(bad.folder).reason, bad.reason);
  // A folder an INI file cannot hold is left out, to be read each time.
  SongEntry odd = e;
  odd.folder = "/songs/two\nlines";
  EXPECT_EQ(read_index(index_text({odd}))->size(), 0u);
}

}  // namespace
}  // namespace lajur
