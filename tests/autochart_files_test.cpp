// What the game keeps of a song it charts from its sound: the title and
// artist its audio file's tags give (or its name), and the charts cached in
// the data folder under a hash of the audio.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/audio_tags.hpp"
#include "library/auto_chart_cache.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

namespace fs = std::filesystem;
using library::AudioTags;

// [SECTION] Hand-made tags

std::string le32(std::uint32_t v) {
  std::string out;
  // Lowest byte first, as OGG and Vorbis comments store numbers: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
std::string be32(std::uint32_t v) {
  std::string out;
  // Highest byte first, the order of ID3v2.3 frame sizes.
  for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
// ID3v2's size form: seven bits a byte with the top bit clear, so a size can never look like an
// MPEG sync. 300 becomes 00 00 02 2C, that is 2 * 128 + 44.
std::string syncsafe(std::uint32_t v) {
  std::string out;
  for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (7 * i)) & 0x7F);
  return out;
}

// The body Vorbis and Opus comments share: a vendor string with its length (6 for "Lajur!"), the
// number of fields, then each field behind its own length. The caller puts the codec's own packet
// mark in front.
std::string comment_block(const std::vector<std::string>& fields) {
  std::string out = le32(6) + "Lajur!" + le32(static_cast<std::uint32_t>(fields.size()));
  for (const std::string& f : fields) out += le32(static_cast<std::uint32_t>(f.size())) + f;
  return out;
}

// Packets laid into OGG pages of at most `segments_per_page` lacing values,
// so that a long packet spans pages as real files do.
std::string ogg_stream(const std::vector<std::string>& packets, std::uint32_t serial, size_t segments_per_page = 255) {
  // Lacing values of all packets in one run, cut into pages afterwards; this is what lets a packet
  // end in mid-page or run over several. segments_per_page must be 1 to 255: zero would never
  // advance, and the count is stored in a single byte.
  std::vector<unsigned char> laces;
  std::string body;
  for (const std::string& p : packets) {
    size_t left = p.size();
    while (left >= 255) laces.push_back(255), left -= 255;
    // A value below 255 ends a packet, so one is added even when nothing is left: 600 bytes give
    // 255, 255, 90, and 255 bytes give 255, 0. Without the 0 the next packet would be read as part
    // of this one.
    laces.push_back(static_cast<unsigned char>(left));
    body += p;
  }
  std::string out;
  size_t lace = 0, at = 0;
  for (std::uint32_t page = 0; lace < laces.size(); ++page) {
    const size_t n = std::min(segments_per_page, laces.size() - lace);
    size_t length = 0;
    std::string table;
    for (size_t i = 0; i < n; ++i) table += static_cast<char>(laces[lace + i]), length += laces[lace + i];
    // The fixed part is 27 bytes, followed by the lacing table and the body. Flags, position and
    // checksum stay zero, so these pages suit only a reader that does not depend on them.
    out += std::string("OggS") + '\0' + '\0' + std::string(8, '\0') + le32(serial) + le32(page) + le32(0) +
           static_cast<char>(n) + table + body.substr(at, length);
    lace += n, at += length;
  }
  return out;
}

// One text frame in the layout of its version. The encoding byte counts towards the size, so "Tua"
// is stored with size 4. The id must have three letters for version 2 and four for the later ones.
std::string id3_text_frame(int version, const std::string& id, char encoding, const std::string& text) {
  const std::string data = encoding + text;
  if (version == 2) {
    // Version 2 has a three-byte size and no flags.
    const auto n = static_cast<std::uint32_t>(data.size());
    return id + static_cast<char>(n >> 16) + static_cast<char>(n >> 8) + static_cast<char>(n) + data;
  }
  // Version 3 writes a plain big-endian size, version 4 a syncsafe one. The two agree below 128
  // and part above it.
  const std::string size =
      version == 3 ? be32(static_cast<std::uint32_t>(data.size())) : syncsafe(static_cast<std::uint32_t>(data.size()));
  return id + size + std::string(2, '\0') + data;
}

// A ten-byte header, the frames and 16 zero bytes of padding. The size is syncsafe in every
// version, counts the padding and leaves out the header.
std::string id3v2(int version, const std::string& frames, char flags = 0) {
  return std::string("ID3") + static_cast<char>(version) + '\0' + flags +
         syncsafe(static_cast<std::uint32_t>(frames.size() + 16)) + frames + std::string(16, '\0');
}

// A fixed 128-byte block: 3 for the mark, 30 each for title and artist, and 65 zeros for the
// fields not tested. Title and artist may have at most 30 bytes, since a longer one would make the
// padding length wrap round.
std::string id3v1(const std::string& title, const std::string& artist) {
  auto field = [](std::string s) { return s.append(30 - s.size(), '\0'); };
  return "TAG" + field(title) + field(artist) + std::string(30 + 4 + 30 + 1, '\0');
}

const std::string kMp3Frames(400, '\xFF');  // stands for the audio between the tags
// A little-endian mark and seven two-byte characters. The lengths are given outright because a
// plain literal would end at its first zero byte.
const std::string kUtf16Title = std::string("\xFF\xFE", 2) + std::string("J\0u\0d\0u\0l\0 \0\xE9\0", 14);

// One input and the tags it must give. An empty string means the tag is absent, so {} expects
// neither title nor artist.
struct TagCase {
  const char* what;
  std::string bytes;
  AudioTags expected;
};

std::vector<TagCase> tag_cases() {
  const std::string vorbis_id = std::string("\x01vorbis", 7) + std::string(23, '\0');
  const std::string opus_id = "OpusHead" + std::string(11, '\0');
  // Its serial, 99, differs from that of the stream it is appended to; the serial is what tells
  // the two streams' pages apart.
  const std::string other_stream = ogg_stream({"\x03vorbis" + comment_block({"TITLE=Salah"})}, 99);
  // Some cases depend on sizes. The cut file's first page holds 30 + 3 * 255 = 795 bytes behind a
  // 31-byte header and ends at 826, so a cut at 1500 falls in the second page, inside the artist.
  // The big picture needs over 270 lacing values, at 17 a page more than fifteen pages. The
  // unsynchronised tag has a zero after 0xFF that must vanish from the title. The ID3v2 tag cut at
  // 15 bytes keeps its header and half a frame header.
  return {
      {"Vorbis comments, keys in any case",
       ogg_stream({vorbis_id, "\x03vorbis" + comment_block({"ALBUM=A", "Title=Judul", "artist=Penyanyi"}) + '\x01'}, 7),
       {"Judul", "Penyanyi"}},
      {"Opus tags",
       ogg_stream({opus_id, "OpusTags" + comment_block({"ARTIST=Grup", "TITLE=Lagu \xC3\xA9"})}, 3),
       {"Lagu \xC3\xA9", "Grup"}},
      {"a comment packet over many pages after a big picture",
       ogg_stream({vorbis_id, "\x03vorbis" + comment_block({"METADATA_BLOCK_PICTURE=" + std::string(70000, 'x'),
                                                            "TITLE=Panjang", "ARTIST=Jauh"})},
                  1, 17),
       {"Panjang", "Jauh"}},
      {"a cut file keeps the fields before the cut",
       ogg_stream({vorbis_id, "\x03vorbis" + comment_block({"TITLE=Awal", "ARTIST=" + std::string(5000, 'y')})}, 1, 4)
           .substr(0, 1500),
       {"Awal", ""}},
      {"a field whose length runs past the packet is where reading stops",
       ogg_stream({vorbis_id, "\x03vorbis" + le32(0) + le32(2) + le32(11) + "TITLE=Cukup" + le32(999) + "ARTIST=x"}, 1),
       {"Cukup", ""}},
      {"the first stream's comments, not another's", ogg_stream({vorbis_id}, 5).substr(0) + other_stream, {}},
      {"ID3v2.3, UTF-16 with its mark",
       id3v2(3, id3_text_frame(3, "TIT2", 1, kUtf16Title) + id3_text_frame(3, "TPE1", 0, "Band\xE9")) + kMp3Frames,
       {"Judul \xC3\xA9", "Band\xC3\xA9"}},
      {"ID3v2.4, UTF-8 and UTF-16BE",
       id3v2(4, id3_text_frame(4, "TPE1", 2, std::string("\0B\0a\0n\0d", 8)) +
                    id3_text_frame(4, "TIT2", 3, "Hujan \xE2\x98\x94")) +
           kMp3Frames,
       {"Hujan \xE2\x98\x94", "Band"}},
      {"ID3v2.2's three-letter frames",
       id3v2(2, id3_text_frame(2, "TT2", 0, "Tua") + id3_text_frame(2, "TP1", 0, "Lama")),
       {"Tua", "Lama"}},
      {"an unsynchronised ID3v2.3 tag",
       id3v2(3, id3_text_frame(3, "TIT2", 0, std::string("A\xFF\0", 3) + "B"), '\x80'),
       {"A\xC3\xBF"
        "B",
        ""}},
      {"ID3v1 at the end", kMp3Frames + id3v1("Judul Satu", "Artis Satu"), {"Judul Satu", "Artis Satu"}},
      {"ID3v2 wins over ID3v1, which fills the gap",
       id3v2(3, id3_text_frame(3, "TIT2", 0, "Baru")) + kMp3Frames + id3v1("Lama", "Artis"),
       {"Baru", "Artis"}},
      {"an ID3v2 tag cut short", id3v2(3, id3_text_frame(3, "TIT2", 0, "Terpotong")).substr(0, 15), {}},
      {"no tags at all", kMp3Frames, {}},
      {"nothing", "", {}},
  };
}

TEST(AudioTags, ReadFromEachKindOfTag) {
  for (const TagCase& c : tag_cases()) {
    const AudioTags tags = library::read_audio_tags(c.bytes);
    EXPECT_EQ(tags.title, c.expected.title) << c.what;
    EXPECT_EQ(tags.artist, c.expected.artist) << c.what;
  }
}

// The rules the names pin down: the folder and the last extension go, underscores become spaces,
// and the first " - " parts artist from title, so "Satu - Dua - Tiga" keeps "Dua - Tiga" as title.
// With nothing before the separator there is no artist.
TEST(AudioTags, FileNamesGiveWhatTagsDoNot) {
  struct NameCase {
    const char* name;
    AudioTags expected;
  } cases[] = {
      {"songs/Band Kita - Lagu Pertama.mp3", {"Lagu Pertama", "Band Kita"}},
      {"lagu_tanpa_nama.ogg", {"lagu tanpa nama", ""}},
      {"Satu - Dua - Tiga.opus", {"Dua - Tiga", "Satu"}},
      {" - Judul.ogg", {"- Judul", ""}},
      {"Judul\xE9.mp3", {"Judul\xC3\xA9", ""}},  // a Latin-1 name
      {"tanpa.titik.ekstensi", {"tanpa.titik", ""}},
  };
  for (const NameCase& c : cases) {
    const AudioTags tags = library::tags_from_name(c.name);
    EXPECT_EQ(tags.title, c.expected.title) << c.name;
    EXPECT_EQ(tags.artist, c.expected.artist) << c.name;
  }
  // A tagged title keeps its own artist, or none: never the name's.
  const std::string title_only = id3v2(3, id3_text_frame(3, "TIT2", 0, "Bertag"));
  EXPECT_EQ(library::song_tags(title_only, "Orang - Lain.mp3").artist, "");
  EXPECT_EQ(library::song_tags(title_only, "Orang - Lain.mp3").title, "Bertag");
  // The other way round the name does help: a tagged artist without a title takes the title from
  // the name and keeps its own artist.
  const std::string artist_only = id3v2(3, id3_text_frame(3, "TPE1", 0, "Grup"));
  EXPECT_EQ(library::song_tags(artist_only, "Orang - Lain.mp3").title, "Lain");
  EXPECT_EQ(library::song_tags(artist_only, "Orang - Lain.mp3").artist, "Grup");
}

// [SECTION] Tags of files real encoders wrote

bool have_ffmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AudioTags, FromFilesFfmpegWrites) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg (a test package of scripts/install-deps) is not installed";
  test::TempDir dir;
  // The title holds a character outside Latin-1, so a tag can carry it only in a Unicode encoding;
  // the artist's fits Latin-1.
  const std::string title = "Hujan \xC3\xA9 \xE9\x9B\xA8", artist = "Band \xC3\x91";
  struct Encoding {
    const char* file;
    const char* options;
  } encodings[] = {
      {"a.ogg", "-c:a libvorbis"},
      {"b.opus", "-c:a libopus"},
      {"c.mp3", "-c:a libmp3lame -id3v2_version 3"},
      {"d.mp3", "-c:a libmp3lame -id3v2_version 4"},
  };
  for (const Encoding& e : encodings) {
    const fs::path out = dir.path() / e.file;
    // The values stand in single quotes for the shell, so neither may contain one.
    const std::string command = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 " +
                                std::string(e.options) + " -metadata 'title=" + title +
                                "' -metadata 'artist=" + artist + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const AudioTags tags = library::read_audio_tags(read_all(out));
    EXPECT_EQ(tags.title, title) << e.file;
    EXPECT_EQ(tags.artist, artist) << e.file;
  }
  // ID3v1 alone (its ID3v2 head cut off, as ffmpeg writes none without the other).
  const fs::path v1 = dir.path() / "e.mp3";
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -c:a libmp3lame "
      "-write_id3v1 1 -metadata title=Judul -metadata artist=Artis '" +
      v1.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string bytes = read_all(v1);
  // The size bytes read next mean something only behind an ID3v2 header, so the test stops here
  // without one.
  ASSERT_EQ(bytes.substr(0, 3), "ID3");
  // Undoes syncsafe and adds the ten header bytes: 00 00 02 2C gives 256 + 44 = 300, so 310 bytes
  // are cut. The top bits are clear, so a signed char cannot turn negative here.
  const size_t head = 10 + (size_t(bytes[6]) << 21 | size_t(bytes[7]) << 14 | size_t(bytes[8]) << 7 | size_t(bytes[9]));
  const AudioTags tags = library::read_audio_tags(bytes.substr(head));
  EXPECT_EQ(tags.title, "Judul");
  EXPECT_EQ(tags.artist, "Artis");
}

// [SECTION] The cache of charts

analysis::AutoChart sample_chart() {
  analysis::AutoChart chart;
  // 60/123, 1/3 and 0.1 + 0.2 have no short decimal form, so a writer that rounds them fails the
  // exact comparison.
  chart.beat_seconds = 60.0 / 123.0;
  chart.tatum_seconds = chart.beat_seconds / 2;
  chart.levels[analysis::kMudah] = {{1.0 / 3.0, 2, 0}, {2.5, 0, 0.75}};
  // Two notes share the time 1.1 with the higher lane first, so reading back must keep their
  // order. The refusal test edits this level's text and relies on its three notes and on the lane
  // 4 note with another behind it.
  chart.levels[analysis::kSedang] = {{0.1 + 0.2, 1, 0}, {1.1, 4, 0}, {1.1, 3, 0}};
  // An empty level has to survive the round trip too.
  chart.levels[analysis::kSulit] = {};
  return chart;
}

void expect_same(const analysis::AutoChart& a, const analysis::AutoChart& b) {
  EXPECT_EQ(a.beat_seconds, b.beat_seconds);
  EXPECT_EQ(a.tatum_seconds, b.tatum_seconds);
  for (int level = 0; level < analysis::kLevelCount; ++level) {
    // Sizes are asserted first so the loop cannot index past the shorter list. A failed assertion
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.levels[level].size(), b.levels[level].size()) << level;
    for (size_t i = 0; i < a.levels[level].size(); ++i) {
      // Exactly: a chart read back places its notes on the same frames.
      EXPECT_EQ(a.levels[level][i].time, b.levels[level][i].time);
      EXPECT_EQ(a.levels[level][i].lane, b.levels[level][i].lane);
      EXPECT_EQ(a.levels[level][i].sustain, b.levels[level][i].sustain);
    }
  }
}

TEST(AutoChartCache, KeyedByTheAudioItself) {
  // The same bytes under any name give one key; a changed byte or another stem order another.
  EXPECT_EQ(library::audio_key({"abc", "de"}), library::audio_key({std::string("abc"), std::string("de")}));
  EXPECT_NE(library::audio_key({"abc", "de"}), library::audio_key({"abd", "de"}));
  EXPECT_NE(library::audio_key({"abc", "de"}), library::audio_key({"de", "abc"}));
  // Both lists join to "abcde", so the key must also depend on where one stem ends and the next
  // begins.
  EXPECT_NE(library::audio_key({"ab", "cde"}), library::audio_key({"abc", "de"}));
  EXPECT_EQ(library::auto_chart_file("0123"), "otomatis/0123.ini");
}

TEST(AutoChartCache, ReadsBackExactlyAndRefusesWhatIsNotItsOwn) {
  const std::string key = library::audio_key({"lagu"});
  const std::string text = library::auto_chart_text(key, sample_chart());
  const std::optional<analysis::AutoChart> back = library::read_auto_chart(key, text);
  ASSERT_TRUE(back);
  expect_same(*back, sample_chart());

  // Changes the first match only. A text that is not found fails the test, so a change of format
  // cannot leave a case checking the unaltered chart.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  // Each case starts from the valid text or replaces it whole. The first is a complete chart under
  // another key, so only the key can refuse it.
  struct Broken {
    const char* what;
    std::string text;
  } broken[] = {
      {"another audio's file", library::auto_chart_text(library::audio_key({"lain"}), sample_chart())},
      {"an older analysis", replaced("version=1", "version=0")},
      {"another note model", replaced("model=", "model=x")},
      {"cut short", text.substr(0, text.size() - 12)},
      {"a note missing", replaced("level_1_count=3", "level_1_count=4")},
      {"a note too many", replaced("level_1_count=3", "level_1_count=2")},
      {"a lane past orange", replaced(" 4 0 ", " 5 0 ")},
      {"a word in the notes", replaced(" 4 0 ", " empat 0 ")},
      {"a negative time", replaced("level_0=", "level_0=-")},
      {"empty", ""},
      {"not INI at all", std::string("\x00\xFF\x10garbage", 10)},
  };
  // The key stays the right one throughout.
  for (const Broken& b : broken) EXPECT_FALSE(library::read_auto_chart(key, b.text)) << b.what;
}

TEST(AutoChartCache, StoredAtomicallyInTheDataFolderAndRebuiltWhenUnreadable) {
  test::TempDir dir;
  ini::DiskFileStore store(dir.path());
  const std::string key = library::audio_key({"lagu"});
  // Nothing stored yet reads as no chart.
  EXPECT_FALSE(library::load_auto_chart(store, key));
  ASSERT_TRUE(library::store_auto_chart(store, key, sample_chart()));
  const fs::path file = dir.path() / "otomatis" / (key + ".ini");
  ASSERT_TRUE(fs::is_regular_file(file));
  const std::optional<analysis::AutoChart> loaded = library::load_auto_chart(store, key);
  ASSERT_TRUE(loaded);
  expect_same(*loaded, sample_chart());

  // A crash before the rename leaves the old file whole.
  analysis::AutoChart other = sample_chart();
  // Gives the hardest level one note where the stored chart has none, so that level's size tells
  // which of the two is on disk.
  other.levels[analysis::kSulit].push_back({9, 1, 0});
  store.fail_before_rename = true;
  EXPECT_FALSE(library::store_auto_chart(store, key, other));
  // Cleared before the later store, which has to succeed.
  store.fail_before_rename = false;
  ASSERT_TRUE(library::load_auto_chart(store, key));
  EXPECT_TRUE(library::load_auto_chart(store, key)->levels[analysis::kSulit].empty());

  // A broken file reads as none, and the next store replaces it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "[otomatis]\nversion=1\nlevel_0=1 2";
  // The stream was a temporary, closed at the end of its statement, so the broken bytes are on
  // disk by now. Their only note lacks its third number.
  EXPECT_FALSE(library::load_auto_chart(store, key));
  ASSERT_TRUE(library::store_auto_chart(store, key, other));
  ASSERT_TRUE(library::load_auto_chart(store, key));
  // One note here means the second chart replaced the broken file.
  EXPECT_EQ(library::load_auto_chart(store, key)->levels[analysis::kSulit].size(), 1u);
}

}  // namespace
}  // namespace lajur
