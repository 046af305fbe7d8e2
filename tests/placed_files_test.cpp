// Placed-object files, the one shape of room layouts and charts: reading
// (tolerant for players' charts, strict for the game's own layouts), the
// text that is written, and the room layouts read through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.hpp"
#include "core/catalogue.hpp"
#include "platform/engine/room.hpp"
#include "platform/ini/placed.hpp"
#include "play/constants.hpp"

namespace lajur {
namespace {

ini::Document doc(const std::string& text) { return ini::Document::parse(text); }

// [SECTION] Reading

TEST(PlacedFiles, ReadInNumberOrderUpToTheFirstGap) {
  // The sections stand out of order in the text, yet obj_green comes out first: the number
  // decides, not the place in the file. Number 2 is missing, so reading ends there and obj_blue
  // under number 3 is dropped.
  const auto placed =
      ini::read_placed(doc("[instance_1]\nname=obj_red\nX=70\nY=106\n"
                           "[instance_0]\nname=obj_green\nX=64\nY=100\n"
                           "[instance_3]\nname=obj_blue\nX=90\nY=118\n"));
  EXPECT_EQ(placed, (std::vector<PlacedInstance>{{"obj_green", 64, 100}, {"obj_red", 70, 106}}));
}

// Only the names the writer gives count: no leading zeros, no sign, no
// trailing text; a section written twice is one entry whose later keys win.
TEST(PlacedFiles, OnlyExactSectionNamesAreNumberedEntries) {
  // The names that must not count all carry obj_red, so accepting even one of them would put
  // obj_red in the result. The second [instance_0] changes X from 1 to 2 and leaves the name from
  // the first. The twenty-digit number is past 64 bits and must not wrap round to a valid one.
  const auto placed = ini::read_placed(
      doc("[instance_00]\nname=obj_red\n[instance_+1]\nname=obj_red\n[instance_1x]\nname=obj_red\n"
          "[Instance_1]\nname=obj_red\n[instance_0]\nname=obj_green\nX=1\n[instance_1]\nname=obj_blue\n"
          "[instance_0]\nX=2\n[instance_99999999999999999999]\nname=obj_red\n"));
  EXPECT_EQ(placed, (std::vector<PlacedInstance>{{"obj_green", 2, 0}, {"obj_blue", 0, 0}}));
}

TEST(PlacedFiles, MissingKeysReadAsEmptyAndZero) {
  // A section without keys is still an entry: instance_2 gives an empty name at 0, 0, whereas a
  // missing section would end the list.
  const auto placed = ini::read_placed(doc("[instance_0]\nX=5\n[instance_1]\nname=obj_yellow\n[instance_2]\n"));
  EXPECT_EQ(placed, (std::vector<PlacedInstance>{{"", 5, 0}, {"obj_yellow", 0, 0}, {"", 0, 0}}));
}

TEST(PlacedFiles, EveryLineEndReadsTheSame) {
  const std::vector<PlacedInstance> want{{"obj_green", 64, 100}, {"obj_red", 70.5, 106}};
  for (const char* end : {"\n", "\r\n", "\r"}) {
    const std::string e = end;
    // The second entry also has spaces around '=' and a fraction, so trimming is checked with each
    // line end. A '\r' left on a value would spoil the name or the number.
    const std::string text = "[instance_0]" + e + "name=obj_green" + e + "X=64" + e + "Y=100" + e + "[instance_1]" + e +
                             "name = obj_red" + e + "X = 70.5" + e + "Y=106" + e;
    EXPECT_EQ(ini::read_placed(doc(text)), want) << "line end " << testing::PrintToString(e);
  }
}

TEST(PlacedFiles, ABrokenNumberReadsAsZeroInAChartAndFailsAStrictRead) {
  // The X of instance_1 is a 7 followed by the letter O. The tolerant read makes the whole value
  // 0, not 7, and keeps the Y of the same entry. The strict read gives up the whole document and
  // names the section, the key and the text it found.
  const ini::Document d = doc("[instance_0]\nname=obj_green\nX=64\nY=100\n[instance_1]\nname=obj_red\nX=7O\nY=106\n");
  EXPECT_EQ(ini::read_placed(d), (std::vector<PlacedInstance>{{"obj_green", 64, 100}, {"obj_red", 0, 106}}));
  const auto strict = ini::read_placed_strictly(d);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error(), "instance_1: X is not a number ('7O')");
}

// [SECTION] Writing

TEST(PlacedFiles, WrittenAsSectionsWithABlankLineBetween) {
  const auto written = ini::placed_document({{"obj_green", 64, 100}, {"obj_pindah_room", 184.5, 112}});
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->serialize(),
            "[instance_0]\nname=obj_green\nX=64\nY=100\n\n"
            "[instance_1]\nname=obj_pindah_room\nX=184.5\nY=112\n");
}

TEST(PlacedFiles, WhatIsWrittenReadsBackExactly) {
  // The numbers test the precision of the text: 0.1 has no exact binary form, 1e-7 is very small,
  // and 123456.789012345 has fifteen digits, of which a stream's default six would keep only
  // 123457. The comparison is exact, so the text must hold enough digits to give back the same
  // double.
  const std::vector<PlacedInstance> placed{
      {"obj_green", 0.1, 100}, {"obj_red", -3.25, 1e-7}, {"obj_blue", 123456.789012345, 118}, {"", 0, 0}};
  const auto written = ini::placed_document(placed);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(ini::read_placed(doc(written->serialize())), placed);
}

TEST(PlacedFiles, ANameThatNoFileCanHoldIsRefused) {
  // Written as it is, this name would break its line in two and read back as something else. The
  // writer returns an error instead of a document, and the error must point to the entry at fault,
  // the second one.
  const auto written = ini::placed_document({{"obj_green", 64, 100}, {"obj\nred", 70, 106}});
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("instance_1"), std::string::npos) << written.error();
}

// [SECTION] Room layouts

LayoutExpander test_expander() {
  // Gives the layout tests their own small set of fields and groups, independent of the game's
  // data. A name that is not listed returns nullopt, which the parser reports as an unknown field
  // or group.
  LayoutExpander e;
  e.field = [](std::string_view field) -> std::optional<std::string> {
    if (field == "song_room") return "room_garuda";
    if (field == "intro") return "control_garuda";
    if (field == "long") return "24000";
    return std::nullopt;
  };
  e.macro = [](std::string_view macro) -> std::optional<std::vector<PlacedInstance>> {
    if (macro == "pair") return std::vector<PlacedInstance>{{"obj_a", 1, 2}, {"obj_b", 3, 4}};
    return std::nullopt;
  };
  return e;
}

TEST(RoomLayouts, FieldsAreFilledInAndGroupsTakeTheirPlace) {
  // A field is filled in before its value is read as a number, so {long} works as a width of
  // 24000. The group takes the place of its own entry, between instance_0 and instance_2, so three
  // entries give four instances in order.
  const auto room = parse_room_layout(
      "[room]\nname={song_room}\nwidth={long}\nheight=240\nview_h=480\ncreation=song_room\n"
      "[instance_0]\nname={intro}\nX=10\nY=20\n[instance_1]\nname=@pair\n[instance_2]\nname=obj_c\n",
      test_expander());
  ASSERT_TRUE(room) << room.error();
  EXPECT_EQ(room->name, "room_garuda");
  EXPECT_EQ(room->creation_code, "song_room");
  EXPECT_DOUBLE_EQ(room->width, 24000);
  EXPECT_DOUBLE_EQ(room->height, 240);
  EXPECT_DOUBLE_EQ(room->view.w, View{}.w) << "a missing number keeps its default";
  EXPECT_DOUBLE_EQ(room->view.h, 480);
  EXPECT_EQ(room->instances, (std::vector<PlacedInstance>{
                                 {"control_garuda", 10, 20}, {"obj_a", 1, 2}, {"obj_b", 3, 4}, {"obj_c", 0, 0}}));
}

TEST(RoomLayouts, RoomsWithATrackAreAsWideAsTheSongRoomWidth) {
  std::vector<std::string> rooms = {"room_rekam", "room_torbeniall"};
  // Taking the rooms from the catalogue brings every playable slot under this check, including one
  // added later.
  for (int s = 0; s < core::kPlayableCount; ++s) rooms.emplace_back(core::slot(s).song_room);
  for (const std::string& name : rooms) {
    const RoomDesc* room = app::game_data().rooms.find(name);
    ASSERT_NE(room, nullptr) << name;
    EXPECT_DOUBLE_EQ(room->width, play::kSongRoomWidth) << name;
  }
}

// One broken layout with the exact error it must give. The name becomes part of the test's name,
// so it has to be unique and hold only letters, digits and underscores.
struct BrokenLayout {
  const char* name;
  const char* text;
  const char* error;
};
// Found by gtest through the argument's namespace; it prints the case's name where gtest would
// otherwise fall back on the raw bytes of the struct.
void PrintTo(const BrokenLayout& c, std::ostream* out) { *out << c.name; }

class RoomLayoutErrors : public ::testing::TestWithParam<BrokenLayout> {};

TEST_P(RoomLayoutErrors, SayWhatIsWrong) {
  const auto room = parse_room_layout(GetParam().text, test_expander());
  ASSERT_FALSE(room);
  EXPECT_EQ(room.error(), GetParam().error);
}

// UnknownGroup has a good instance_0 before the bad entry, so the number in the message must be
// that of the entry at fault. The values '9six0' and '12abc' begin with digits: a reader that
// stopped at the first letter would take them as 9 and 12.
INSTANTIATE_TEST_SUITE_P(
    RoomLayouts, RoomLayoutErrors,
    ::testing::Values(
        BrokenLayout{"NoName", "[room]\nwidth=640\n", "the [room] section has no name"},
        BrokenLayout{"UnknownFieldInTheName", "[room]\nname={nothing}\n", "unknown field {nothing}"},
        BrokenLayout{"UnknownFieldInAnInstance", "[room]\nname=menu\n[instance_0]\nname=obj_{colour}\n",
                     "unknown field {colour}"},
        BrokenLayout{"UnknownGroup", "[room]\nname=menu\n[instance_0]\nname=obj_a\n[instance_1]\nname=@rig\n",
                     "instance_1: unknown group @rig"},
        BrokenLayout{"SizeNotANumber", "[room]\nname=menu\nheight=9six0\n", "room: height is not a number ('9six0')"},
        BrokenLayout{"PlaceNotANumber", "[room]\nname=menu\n[instance_0]\nname=obj_a\nX=12abc\n",
                     "instance_0: X is not a number ('12abc')"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lajur
