// Stems without a device: finding a song folder's stems, and the headless
// backend's record of a music's stems and their gains.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sound/stems.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, since an ofstream does not create them and fails silently
// without them. The single byte written is no real audio, so a file made here can count as a stem
// only by its name.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// Keeps the order of the stems, so comparing the result also checks their order. The folder is cut
// from each path because it is a new temporary one in each run.
std::vector<std::string> roles_and_names(const std::vector<Stem>& stems) {
  std::vector<std::string> out;
  for (const Stem& s : stems) out.push_back(s.role + "=" + fs::path(s.file).filename().string());
  return out;
}

TEST(Stems, AFoldersStemsByRoleInTheRolesOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    // In order of preference: with .ogg, .opus, .mp3, a folder holding drums.opus and drums.mp3
    // yields drums.opus alone, one stem for the role.
    std::vector<std::string_view> extensions;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"roles in their own order, not the folder's",
       {"vocals.ogg", "bass.ogg", "song.ogg", "drums_2.ogg", "guitar.ogg", "crowd.ogg"},
       {".ogg"},
       {"song=song.ogg", "guitar=guitar.ogg", "bass=bass.ogg", "drums_2=drums_2.ogg", "vocals=vocals.ogg",
        "crowd=crowd.ogg"}},
      {"names and extensions in any case",
       {"Guitar.OGG", "KEYS.Opus"},
       {".ogg", ".opus"},
       {"guitar=Guitar.OGG", "keys=KEYS.Opus"}},
      {"the earlier extension wins",
       {"bass.mp3", "bass.ogg", "drums.opus", "drums.mp3"},
       {".ogg", ".opus", ".mp3"},
       {"bass=bass.ogg", "drums=drums.opus"}},
      {"formats it cannot decode are no stems", {"guitar.mp3", "rhythm.opus"}, {".ogg"}, {}},
      {"other files are no stems",
       {"notes.mid", "song.ini", "album.png", "guitar.txt", "preview.ogg", "drums_5.ogg"},
       {".ogg"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each row, or files left by one row would turn up as stems in the next.
    test::TempDir dir;
    for (const std::string& f : c.files) touch(dir.path() / f);
    EXPECT_EQ(roles_and_names(stems_in_folder(dir.str(), c.extensions)), c.found);
  }
}

// A missing folder, a plain file given as the folder and a folder named like a stem must each give
// an empty list; an exception would fail the test.
TEST(Stems, AFolderThatIsNotThereOrHoldsFoldersHasNone) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "guitar.ogg");  // a folder with a stem's name
  EXPECT_TRUE(stems_in_folder(dir.str(), {".ogg"}).empty());
  EXPECT_TRUE(stems_in_folder((dir.path() / "missing").string(), {".ogg"}).empty());
  touch(dir.path() / "file");
  EXPECT_TRUE(stems_in_folder((dir.path() / "file").string(), {".ogg"}).empty());
}

// Roles match exactly and in lower case: "Guitar" is refused here although the file Guitar.OGG is
// found above, so folding case is the folder search's work.
TEST(Stems, EveryRoleASongFolderMayHave) {
  for (std::string_view role : {"song", "guitar", "rhythm", "bass", "drums", "drums_1", "drums_2", "drums_3", "drums_4",
                                "keys", "vocals", "crowd"})
    EXPECT_TRUE(is_stem_role(role)) << role;
  for (std::string_view other : {"", "notes", "drums_0", "drums_5", "Guitar", "preview"})
    EXPECT_FALSE(is_stem_role(other)) << other;
}

TEST(Stems, TheHeadlessDumpTellsAStemsGainApart) {
  test::GameFixture f;
  ASSERT_TRUE(f.game().start("menu"));
  auto& sound = f.game().sound();
  const std::vector<Stem> stems = {{"guitar", "/songs/a/guitar.ogg"}, {"song", "/songs/a/song.ogg"}};
  f.game().step();
  sound.set_stems("lagu_saya", stems);
  sound.set_stem_gain("lagu_saya", "guitar", 0.1);
  sound.set_gain("lagu_saya", 0.5);
  EXPECT_EQ(sound.stems("lagu_saya"), stems);
  // The stem's own gain comes back as set, 0.1, not multiplied by the music's 0.5; a stem whose
  // gain was never set reads 1.0.
  EXPECT_DOUBLE_EQ(sound.stem_gain("lagu_saya", "guitar"), 0.1);
  EXPECT_DOUBLE_EQ(sound.stem_gain("lagu_saya", "song"), 1.0);
  EXPECT_DOUBLE_EQ(sound.gain("lagu_saya"), 0.5) << "the whole music's gain stands apart";
  const std::string dump = f.game().dump();
  // The stem's event has a "stem" key between "sound" and "event", so the search for the whole
  // music's event below cannot match this one by mistake.
  EXPECT_NE(dump.find(R"({"sound":"lagu_saya","stem":"guitar","event":"gain","value":0.1})"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find(R"({"sound":"lagu_saya","event":"gain","value":0.5})"), std::string::npos) << dump;
}

}  // namespace
}  // namespace lajur
