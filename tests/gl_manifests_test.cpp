// The font table and the picture manifest read like every INI file of the
// game, whatever their line ends: every section loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/fonts.hpp"
#include "platform/gl/pictures.hpp"

namespace lajur {
namespace {

// Loads the same font table and picture manifest with each of three line ends and expects every
// section to be found. The joined function builds the text from a list of lines, and the parameter
// supplies the characters put after each one. Both tests then hand the text to load_text and query
// the resulting book.
struct LineEnd {
  const char* name;
  const char* text;
};
// gtest finds this by its name and argument type, and shows the line end's name in messages.
void PrintTo(const LineEnd& e, std::ostream* out) { *out << e.name; }

std::string joined(const std::vector<std::string>& lines, const char* end) {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

class ManifestLineEnds : public ::testing::TestWithParam<LineEnd> {};

TEST_P(ManifestLineEnds, EveryFontLoads) {
  const std::string sans = "file=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The table opens with a comment line, so a reader that knew only LF would take the whole CR
  // version for one comment and find no font.
  const std::string table = joined(
      {"; the fonts", "[first]", sans, "size=12", "", "[second]", sans, "size=20", "; last", "[third]", sans, "size=9"},
      GetParam().text);
  FontBook book;
  std::string problems;
  EXPECT_TRUE(book.load_text(table, &problems)) << problems;
  for (const char* font : {"first", "second", "third"}) EXPECT_TRUE(book.has(font)) << font;
}

TEST_P(ManifestLineEnds, EveryPictureLoads) {
  const std::string manifest =
      joined({"; the pictures", "[first]", "file=first.png", "width=10", "height=20", "", "[second]", "file=second.png",
              "width=30", "height=40", "frames=2", "[third]", "file=third.png", "width=5", "height=6", "space=texture"},
             GetParam().text);
  gl::PictureBook book;
  std::string problems;
  EXPECT_TRUE(book.load_text(manifest, &problems)) << problems;
  ASSERT_EQ(book.all().size(), 3u);
  ASSERT_TRUE(book.find("second"));
  EXPECT_EQ(book.find("second")->frames, 2);
  EXPECT_DOUBLE_EQ(book.find("second")->height, 40);
  ASSERT_TRUE(book.find("third"));
  EXPECT_TRUE(book.find("third")->texture);
}

// Test names may hold only letters, digits and underscores, so they come from the name and not
// from the control characters.
INSTANTIATE_TEST_SUITE_P(Manifests, ManifestLineEnds,
                         ::testing::Values(LineEnd{"LF", "\n"}, LineEnd{"CRLF", "\r\n"}, LineEnd{"CR", "\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lajur
