// Saving what was laid: the chart entries made from the list, the file the
// P key writes through the INI service, the overlay's notice, and the round
// trip from laying notes to the music into the song room that plays them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/catalogue.hpp"
#include "platform/ini/ini.hpp"
#include "play/constants.hpp"
#include "tests/tools_fixture.hpp"
#include "tools/chart_saving.hpp"

namespace lajur {
namespace {

using test::RecordingFixture;
using tools::LaidNote;

// Checks saving at three depths. Made-up lists go straight through chart_entries; the P key writes
// a real file, which placed_entries reads back; and the round trip plays a saved chart with
// autoplay, comparing the frame each note is taken with the frame it was laid. The slot number
// picks the chart file, the rooms and the score entry, so it has to belong to the music the
// fixtures name, garuda_pancasila.
constexpr int kGarudaSlot = 7;
const double kFret = play::kFretX;

// A file that cannot be opened reads as an empty string, so a missing chart gives no entries and
// not an error.
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The entries a chart file places, read as the chart loader reads them.
std::vector<PlacedInstance> placed_entries(const std::filesystem::path& file) {
  const ini::Document doc = ini::Document::parse(read_text(file));
  std::vector<PlacedInstance> out;
  // Sections are numbered from 0 and reading ends at the first gap. A section without a name is
  // skipped but does not end the count.
  for (int n = 0; doc.has_section("instance_" + std::to_string(n)); ++n) {
    const std::string section = "instance_" + std::to_string(n);
    const std::string name = doc.get(section, "name") ? *doc.get(section, "name") : "";
    if (name.empty()) continue;
    out.push_back({name, std::stod(*doc.get(section, "X")), std::stod(*doc.get(section, "Y"))});
  }
  return out;
}

// The height follows from the lane, so a case needs to give only lane and x.
LaidNote laid(int lane, double x) { return {lane, x, play::kLaneY[lane], {}, false}; }

struct EntriesCase {
  const char* name;
  std::vector<LaidNote> notes;
  std::vector<std::pair<std::string, double>> expected;  // names and X, the end marker included
};
void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.name; }

class ToolsChartEntries : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(ToolsChartEntries, AreInOrderOfXAndEndWithTheMarker) {
  const EntriesCase& c = GetParam();
  const std::vector<PlacedInstance> entries = tools::chart_entries(c.notes);
  ASSERT_EQ(entries.size(), c.expected.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].kind, c.expected[i].first) << "entry " << i;
    EXPECT_DOUBLE_EQ(entries[i].x, c.expected[i].second) << "entry " << i;
  }
  // back() on an empty vector is undefined, and a list that saves nothing has no marker to check.
  if (entries.empty()) return;
  EXPECT_DOUBLE_EQ(entries.back().y, play::kLaneY[play::kYellow]);
  // Stops before the last entry, the end marker. Each note's lane is found from its kind, since an
  // entry does not store it.
  for (size_t i = 0; i + 1 < entries.size(); ++i)
    for (int lane = 0; lane < play::kLaneCount; ++lane) {
      if (entries[i].kind == play::kLanes[lane].tap_note) {
        EXPECT_DOUBLE_EQ(entries[i].y, play::kLaneY[lane]);
      }
    }
}

const double kEnd = tools::kEndMarkerAfterLastNote;

// At one X the lanes decide: 3 laid before 1 comes out as red, then blue. The same lane at the
// same X is kept once, but 2 units apart makes two notes. An X of kFret - 2 is dropped while kFret
// itself stays. When no note is left there is no marker either, so the result is empty. The
// marker's X counts from the last note kept.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolsChartEntries,
    ::testing::Values(
        EntriesCase{"NothingLaid", {}, {}},
        EntriesCase{"SortedByX",
                    {laid(4, kFret + 90), laid(0, kFret + 10), laid(2, kFret + 40)},
                    {{"obj_green", kFret + 10},
                     {"obj_yellow", kFret + 40},
                     {"obj_orange", kFret + 90},
                     {"obj_pindah_room", kFret + 90 + kEnd}}},
        EntriesCase{"LanesInOrderAtOneX",
                    {laid(3, kFret + 20), laid(1, kFret + 20)},
                    {{"obj_red", kFret + 20}, {"obj_blue", kFret + 20}, {"obj_pindah_room", kFret + 20 + kEnd}}},
        EntriesCase{"OneLaneTwiceAtOnePlaceOnce",
                    {laid(2, kFret + 30), laid(2, kFret + 30), laid(2, kFret + 32)},
                    {{"obj_yellow", kFret + 30}, {"obj_yellow", kFret + 32}, {"obj_pindah_room", kFret + 32 + kEnd}}},
        EntriesCase{"BehindTheFretsStartLeftOut",
                    {laid(0, kFret - 2), laid(1, kFret)},
                    {{"obj_red", kFret}, {"obj_pindah_room", kFret + kEnd}}},
        EntriesCase{"OnlyBehindTheStartIsNothing", {laid(0, kFret - 40)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class ToolsSaving : public ::testing::Test {
 protected:
  RecordingFixture room{{.music = "garuda_pancasila"}};
  std::string chart_name = "charts/" + std::string(core::slot(kGarudaSlot).chart_file);
  // Resolved through the room's own files, so room has to be declared above this member: members
  // are initialised in order of declaration.
  std::filesystem::path chart_file = room.game().files().resolve(chart_name);

  // Presses P and returns the files written in that frame.
  std::vector<std::string> save() {
    room.press(key_of('P'));
    // The frame is run in two halves so that the written files can be read, and copied, before it
    // is finished.
    room.game().advance_frame();
    const std::vector<std::string> written = room.game().files_written();
    room.game().finish_frame();
    // The key has to be seen up for one frame, or a second save() would find P still held and not
    // newly pressed.
    room.release(key_of('P'));
    room.step();
    return written;
  }
  std::vector<std::string> overlay_texts() {
    std::vector<std::string> out;
    const Draw& d = room.game().draw();
    for (const DrawCmd& c : d.commands())
      if (c.op == DrawOp::Text && c.space == TextSpace::Overlay) out.emplace_back(d.text_of(c));
    return out;
  }
  bool overlay_says(const std::string& text) {
    // Kept in a variable because begin() and end() must come from the same vector.
    const auto texts = overlay_texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(ToolsSaving, PWritesTheLaidNotesAsTheSongsChartAndSaysWhereForAFewSeconds) {
  room.stop();
  room.hold(Key::Up, 10);  // fret at the start + 20
  room.step();
  // Blue is laid before green at the same X, yet green is expected first in the file: the chart is
  // in order of X and lane, not of pressing.
  room.tap(key_of('F'));
  room.tap(key_of('A'));
  const double at = room.laid()[0].x;
  ASSERT_EQ(save(), std::vector<std::string>{chart_name});
  ASSERT_TRUE(std::filesystem::exists(chart_file));
  const std::vector<PlacedInstance> placed = placed_entries(chart_file);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].kind, "obj_green");
  EXPECT_EQ(placed[1].kind, "obj_blue");
  EXPECT_DOUBLE_EQ(placed[1].x, at);
  EXPECT_DOUBLE_EQ(placed[1].y, play::kLaneY[play::kBlue]);
  EXPECT_EQ(placed[2].kind, "obj_pindah_room");
  EXPECT_DOUBLE_EQ(placed[2].x, at + tools::kEndMarkerAfterLastNote);
  // Nothing with .tmp in its name may remain beside the finished chart.
  for (const auto& entry : std::filesystem::directory_iterator(chart_file.parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

  const std::string notice = "Tersimpan: " + chart_name;
  EXPECT_TRUE(overlay_says(notice));
  // save() ran two frames, the one with P and the one with its release. Counting P's frame as 1,
  // the notice is checked on frame kNoticeFrames - 1 and must be gone on kNoticeFrames + 1.
  room.step(tools::kNoticeFrames - 3);
  EXPECT_TRUE(overlay_says(notice));
  room.step(2);
  EXPECT_FALSE(overlay_says(notice));
}

TEST_F(ToolsSaving, AShorterSecondSaveLeavesNothingOfTheFirst) {
  room.stop();
  for (int i = 0; i < 4; ++i) {
    room.hold(Key::Up, 5);
    // hold leaves the key's release to the next frame. This step takes it, so the rig stands, 10
    // units further on, before the note is laid.
    room.step();
    room.tap(play::kLanes[i].key);
  }
  save();
  ASSERT_EQ(placed_entries(chart_file).size(), 5u);
  room.tap(Key::Ctrl);
  room.tap(key_of('G'));
  ASSERT_EQ(room.laid().size(), 1u);
  save();
  const std::vector<PlacedInstance> placed = placed_entries(chart_file);
  // Sections left from the first save, instance_2 to instance_4, would be read on as entries and
  // make this 5.
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].kind, "obj_orange");
  EXPECT_EQ(placed[1].kind, "obj_pindah_room");
}

TEST_F(ToolsSaving, NothingLaidWritesNothingAndSaysSo) {
  EXPECT_TRUE(save().empty());
  EXPECT_FALSE(std::filesystem::exists(chart_file));
  EXPECT_TRUE(overlay_says("Belum ada not untuk disimpan"));
}

TEST_F(ToolsSaving, AChartThatCannotBeWrittenIsSaidSo) {
  // A file where the charts folder should be: nothing can go under it.
  std::ofstream(room.game().files().resolve("charts")) << "not a folder";
  room.tap(key_of('G'));
  // A failed write must not be reported as a written file.
  EXPECT_TRUE(save().empty());
  EXPECT_TRUE(overlay_says("Gagal menyimpan " + chart_name));
}

// [SECTION] The round trip

struct Laying {
  int t;  // frames after X
  int lane;
};

// Lays the notes by pressing their lane keys t frames after X.
void lay_by_script(RecordingFixture& room, const std::vector<Laying>& script) {
  room.press(key_of('X'));
  room.step();
  room.release(key_of('X'));
  // The script has to be non-empty and in order of t, since its last entry sets the length of the
  // run.
  const int last = script.back().t;
  // X's own frame is t = 0. The extra round after the last press releases that key. Two entries
  // with the same t go down in one frame.
  for (int t = 1; t <= last + 1; ++t) {
    for (const Laying& l : script) {
      if (l.t == t) room.press(play::kLanes[l.lane].key);
      if (l.t == t - 1) room.release(play::kLanes[l.lane].key);
    }
    room.step();
  }
}

// x and lane are copied because the instance is gone once it is taken; the handle then serves to
// notice that.
struct ChartNote {
  InstanceId handle;
  double x;
  int lane;
};

TEST(ToolsRoundTrip, EveryLaidNoteComesBackOverItsFretAtItsMusicTimeAndIsTaken) {
  RecordingFixture room({.music = "garuda_pancasila"});
  // The rig is moved off its start first, so the times only fit if X really rewinds.
  room.step(37);
  const std::vector<Laying> script = {{40, 0}, {52, 2}, {70, 1}, {70, 3}, {95, 4}, {111, 0}, {113, 2}, {160, 3}};
  lay_by_script(room, script);
  ASSERT_EQ(room.laid().size(), script.size());
  using Place = std::pair<double, int>;  // x and lane
  // The key compares x exactly, so the chart has to give back the very same double that was laid.
  // The lane keeps the two notes at t = 70 apart.
  std::map<Place, int> laid_at;          // frames after X
  for (size_t i = 0; i < script.size(); ++i) {
    EXPECT_EQ(room.laid()[i].lane, script[i].lane);
    laid_at[{room.laid()[i].x, script[i].lane}] = script[i].t;
  }
  room.tap(key_of('P'));

  app::HeadlessGame& game = room.game();
  const core::SongSlot& song = core::slot(kGarudaSlot);
  ASSERT_TRUE(game.start(song.song_room));
  game.set_autoplay(true);
  std::vector<ChartNote> notes;
  std::map<Place, std::int64_t> taken_at;  // the frame it went
  std::int64_t music_frame = -1;
  // The old room stays until the first frame enters the song room.
  for (int frame = 0; frame < 60 * 20 && (frame == 0 || game.world().room().name == song.song_room); ++frame) {
    game.advance_frame();
    World& w = game.world();
    if (frame == 0)
      w.each_instance([&](const Instance& i) {
        for (int lane = 0; lane < play::kLaneCount; ++lane)
          if (i.kind == play::rig_kinds().tap[lane]) notes.push_back({i.handle, i.x, lane});
      });
    for (const auto& e : game.sound().events)
      if (e.sound == song.music && e.event == "play") music_frame = w.frame();
    // A handle that no longer resolves marks the frame the note went, and the first such frame is
    // kept. A missed note could look the same here, which is why tinggal is checked at the end.
    for (const ChartNote& n : notes)
      if (!w.get(n.handle) && !taken_at.count({n.x, n.lane})) taken_at[{n.x, n.lane}] = w.frame();
    game.finish_frame();
  }
  // The song room played the saved chart, not its own, to its end marker.
  ASSERT_EQ(notes.size(), script.size());
  // Tells a run that reached the end marker from one cut off by the frame limit.
  EXPECT_EQ(game.world().room().name, song.result_room);
  ASSERT_GE(music_frame, 0);
  for (const ChartNote& n : notes) {
    const Place at{n.x, n.lane};
    ASSERT_TRUE(laid_at.count(at)) << "a note at " << n.x << " that was not laid";
    ASSERT_TRUE(taken_at.count(at)) << "the note at " << n.x << " stayed";
    // X started the music in the recording room too, so a note laid at t = 40 must go 40 frames
    // after the play event.
    const std::int64_t after_music = taken_at[at] - music_frame;
    // The bot presses when the fret stands over the note, so the frame is exact, well within one.
    EXPECT_EQ(after_music, laid_at[at]) << "laid " << laid_at[at] << " frames after X, taken " << after_music
                                        << " frames after the music started";
  }
  EXPECT_EQ(game.globals().dapat, static_cast<double>(script.size()));
  EXPECT_EQ(game.globals().tinggal, 0);
  // Eight notes at 70 each make 560.
  EXPECT_EQ(game.globals().score[kGarudaSlot], 70.0 * static_cast<double>(script.size()));
}

}  // namespace
}  // namespace lajur
