// The font book: loading the font table, measuring and laying out text in a
// space's own units, stretched spaces, line breaks and word wrapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/fonts.hpp"

namespace lajur {
namespace {

// Exercises a FontBook, mostly on the game's own font table. The suite loads that table once into
// a shared book and keeps the problem text; each fixture test first requires that text to be
// empty, then works through a const reference to the book. Expected sizes come mostly from other
// measurements of the same book, not from fixed numbers. The last test leaves the fixture aside
// and loads its own small table from text, with kSans as a font file that must exist.
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The game's own table, read once for the suite.
class FontBookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new FontBook;
    std::string problems;
    shared_->load(std::string(LAJUR_TEST_DIR) + "/../assets/art/fonts.ini", &problems);
    problems_ = new std::string(problems);
  }
  static void TearDownTestSuite() {
    delete shared_;
    delete problems_;
  }
  // A fatal failure here keeps gtest from running the test body, so a table that did not load is
  // reported with its problem text by each test.
  void SetUp() override { ASSERT_TRUE(problems_->empty()) << *problems_; }

  // Bound when gtest constructs the fixture object for a test, which happens after SetUpTestSuite,
  // so shared_ is already set.
  const FontBook& book = *shared_;

 private:
  static inline FontBook* shared_ = nullptr;
  static inline std::string* problems_ = nullptr;
};

TEST_F(FontBookTest, EveryFontTheGameDrawsWithLoads) {
  for (const char* name : {"font2", "font4", "font5", "font6", "font7", "font8", "font9", "font_loading", "debug"}) {
    EXPECT_TRUE(book.has(name)) << name;
    EXPECT_GT(book.size(name), 0) << name;
  }
  EXPECT_FALSE(book.has("font3"));
}

TEST_F(FontBookTest, ALineIsAsTallAsTheFontAndWiderForLongerText) {
  const TextBox one = book.measure("0", "font9");
  const TextBox eight = book.measure("00000000", "font9");
  EXPECT_NEAR(one.h, book.line_height("font9"), 1e-9);
  // The em is the font's size; a line holds ascent, descent and gap, a little more.
  const double em = book.size("font9");
  EXPECT_GT(one.h, em);
  EXPECT_LT(one.h, em * 1.3);
  // Equal characters add up exactly: the width is a sum of advances, with no trimming to the last
  // glyph's ink.
  EXPECT_NEAR(eight.w, 8 * one.w, 1e-9);
  EXPECT_EQ(eight.h, one.h);
}

TEST_F(FontBookTest, AStretchedSpaceLaysTextOutWiderButNotTaller) {
  const TextBox room = book.measure("Loading . . .", "font_loading", 0, 1);
  const TextBox overlay = book.measure("Loading . . .", "font_loading", 0, kOverlayStretch);
  // The two calls differ in the stretch alone, so this also ties kOverlayStretch to doubling the
  // width.
  EXPECT_NEAR(overlay.w, 2 * room.w, 1e-9);
  EXPECT_EQ(overlay.h, room.h);
}

TEST_F(FontBookTest, LineBreaksStartNewLines) {
  const double line = book.line_height("font4");
  // A CR LF pair counts as one break, and so does a lone LF or CR. A trailing break opens an empty
  // line that still has height: "satu" with one break after it makes 2 lines, and two breaks with
  // no text make 3.
  const struct {
    const char* text;
    int lines;
  } cases[] = {{"satu", 1}, {"satu\r\ndua", 2}, {"satu\ndua\rtiga", 3}, {"satu\r\n", 2}, {"\r\n\r\n", 3}};
  for (const auto& c : cases) EXPECT_NEAR(book.measure(c.text, "font4").h, c.lines * line, 1e-9) << c.text;
  EXPECT_NEAR(book.measure("satu\r\ndua", "font4").w, book.measure("satu", "font4").w, 1e-9);
}

TEST_F(FontBookTest, WrappingBreaksBetweenWordsAndNeverInsideOne) {
  const std::string text = "lagu ini terkunci sampai skor tinggi";
  const TextBox whole = book.measure(text, "font4");
  const double line = book.line_height("font4");
  EXPECT_NEAR(whole.h, line, 1e-9);
  // Wide enough: one line, as without wrapping.
  EXPECT_EQ(book.measure(text, "font4", whole.w + 1).h, whole.h);
  // Half as wide: more lines, none wider than the width.
  const TextBox half = book.measure(text, "font4", whole.w / 2);
  EXPECT_GE(half.h, 2 * line - 1e-9);
  EXPECT_LE(half.w, whole.w / 2);
  // Narrower than any word: one word a line, each whole.
  const TextBox narrow = book.measure(text, "font4", 1);
  EXPECT_NEAR(narrow.h, 6 * line, 1e-9);
  // The box grows past the asked width of 1 rather than cutting a word, up to the widest of the
  // six, terkunci.
  EXPECT_NEAR(narrow.w, book.measure("terkunci", "font4").w, 1e-9);
}

TEST_F(FontBookTest, UnknownFontsAndEmptyTextTakeNoRoom) {
  EXPECT_EQ(book.measure("skor", "no_such_font").w, 0);
  EXPECT_EQ(book.measure("", "font9").h, 0);
  EXPECT_EQ(book.atlas("no_such_font"), nullptr);
}

TEST_F(FontBookTest, GlyphsLieInsideTheMeasuredBoxAndSampleTheAtlas) {
  const std::string text = "KENA 007\r\nLEWAT 12";
  for (double stretch : {1.0, kOverlayStretch}) {
    const TextBox box = book.measure(text, "debug", 0, stretch);
    int glyphs = 0;
    book.layout(text, "debug", 0, stretch, [&](const GlyphQuad& g) {
      ++glyphs;
      // Ink may stick out of the box sideways by up to one unit, but not above or below it.
      EXPECT_GE(g.x0, -1);
      EXPECT_LE(g.x1, box.w + 1);
      EXPECT_GE(g.y0, 0);
      EXPECT_LE(g.y1, box.h);
      EXPECT_LT(g.x0, g.x1);
      EXPECT_LT(g.y0, g.y1);
      EXPECT_GE(g.u0, 0);
      EXPECT_LE(g.u1, 1);
      EXPECT_LT(g.v0, g.v1);
    });
    EXPECT_EQ(glyphs, 14) << "spaces and breaks draw nothing";  // KENA007 LEWAT12
  }
  const FontAtlas* atlas = book.atlas("debug");
  ASSERT_NE(atlas, nullptr);
  size_t inked = 0;
  for (std::uint8_t c : atlas->coverage) inked += c > 0;
  EXPECT_GT(inked, 1000u);
}

TEST_F(FontBookTest, ReleasedTexelsLeaveLayoutAsItWasAndAreBakedAgainWhenAsked) {
  const auto quads = [&] {
    std::vector<GlyphQuad> all;
    book.layout("Lagu Saya: 12", "font4", 0, 1, [&](const GlyphQuad& g) { all.push_back(g); });
    return all;
  };
  const std::vector<GlyphQuad> before = quads();
  const std::vector<std::uint8_t> texels = book.atlas("font4")->coverage;
  ASSERT_FALSE(texels.empty());
  book.release_texels("font4");
  book.release_texels("no such font");
  // Layout runs here before the atlas is asked for again, so positions and texture coordinates
  // must not depend on the texels being there.
  const std::vector<GlyphQuad> after = quads();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].x0, before[i].x0);
    EXPECT_EQ(after[i].u0, before[i].u0);
    EXPECT_EQ(after[i].v1, before[i].v1);
  }
  // The bytes must match the copy taken earlier, or the unchanged texture coordinates would sample
  // other ink. Comparing inside EXPECT_TRUE spares a failure the dump of both vectors.
  EXPECT_TRUE(book.atlas("font4")->coverage == texels);
}

TEST_F(FontBookTest, CharactersOutsideTheAtlasDrawAsQuestionMarks) {
  // Three bytes encode one character, so the width is that of one question mark, not three.
  EXPECT_NEAR(book.measure("\xE2\x82\xAC", "font4").w, book.measure("?", "font4").w, 1e-9);  // the euro sign
  EXPECT_NEAR(book.measure("\xFF", "font4").w, book.measure("?", "font4").w, 1e-9);          // broken UTF-8
  EXPECT_NEAR(book.measure("\xC3\xA9", "font4").w, book.measure("e", "font4").w, 1)
      << "Latin-1 letters have their own glyphs";
}

TEST(FontBookLoad, ProblemsNameTheSectionAndThePackage) {
  FontBook book;
  std::string problems;
  const std::string table = std::string("[good]\nfile=") + kSans +
                            "\nsize=12\n"
                            "[missing]\nfile=/nonexistent/Font.ttf\nsize=12\npackage=fonts-example\n"
                            "[sizeless]\nfile=" +
                            kSans + "\n[negative]\nfile=" + kSans + "\nsize=-3\n";
  // One bad section makes the whole load return false, yet the good section stays usable.
  EXPECT_FALSE(book.load_text(table, &problems));
  EXPECT_TRUE(book.has("good"));
  for (const char* bad : {"missing", "sizeless", "negative"}) {
    EXPECT_FALSE(book.has(bad));
    EXPECT_NE(problems.find(std::string("[") + bad + "]"), std::string::npos) << problems;
  }
  EXPECT_NE(problems.find("fonts-example"), std::string::npos) << problems;
  EXPECT_FALSE(book.load("/nonexistent/fonts.ini", &problems));
}

}  // namespace
}  // namespace lajur
