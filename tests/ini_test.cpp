// The INI service: tolerant reading, numbers, writes that keep the rest of a
// file, atomic replacement and the store's hooks.
#include "platform/ini/ini.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.hpp"

namespace lajur {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr const char* kFallback = "<fallback>";
const std::string& ten_megabytes() {
  static const std::string line(10 * 1024 * 1024, 'x');
  return line;
}

// A data folder with a store and a service over it.
class IniFiles : public ::testing::Test {
 protected:
  void put_file(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_.path() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string file_bytes(const std::string& name) {
    std::ifstream in(dir_.path() / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> folder_listing() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir_.path()).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  ini::DiskFileStore store_{dir_.path()};
  ini::Service service_{store_};
};

// [SECTION] Awkward files

struct Read {
  std::string section;
  std::string key;
  std::optional<std::string> value;  // nullopt: the key reads as missing
};

struct AwkwardFile {
  const char* what;
  std::optional<std::string> bytes;  // nullopt: no file at all
  std::vector<Read> reads;
  std::vector<std::pair<std::string, bool>> sections;
};

std::vector<AwkwardFile> awkward_files() {
  return {
      {"missing file", std::nullopt, {{"save1", "global.suara", std::nullopt}}, {{"save1", false}}},
      {"empty file", "", {{"save1", "global.suara", std::nullopt}}, {{"save1", false}, {"", false}}},
      {"LF", "[save1]\nglobal.suara=true\n", {{"save1", "global.suara", "true"}}, {{"save1", true}}},
      {"CRLF",
       "[save1]\r\nglobal.suara=true\r\nglobal.ccm1=false\r\n",
       {{"save1", "global.suara", "true"}, {"save1", "global.ccm1", "false"}},
       {{"save1", true}}},
      {"lone CR", "[tes]\rscore1=5\rscore7=6", {{"tes", "score1", "5"}, {"tes", "score7", "6"}}, {}},
      {"byte-order mark",
       "\xEF\xBB\xBF[save1]\nbuka_tantangan2=false\n",
       {{"save1", "buka_tantangan2", "false"}},
       {{"save1", true}}},
      {"no final line end", "[tes]\nscore1=70", {{"tes", "score1", "70"}}, {}},
      {"blank lines and spaces around names and =",
       "\n\n  [ save1 ]  \n\n\t global.vibrate \t=\t true \t\n\n",
       {{"save1", "global.vibrate", "true"}, {" save1 ", "global.vibrate", std::nullopt}},
       {{"save1", true}}},
      {"comments",
       "; top\n# also\n[s]\n;k=1\n  # k=2\nk=3\n;[t]\n",
       {{"s", "k", "3"}, {"s", ";k", std::nullopt}, {"s", "# k", std::nullopt}},
       {{"t", false}}},
      {"duplicate sections merge, the later key wins",
       "[a]\nx=1\ny=2\n[b]\nz=3\n[a]\ny=20\nw=4\n",
       {{"a", "x", "1"}, {"a", "y", "20"}, {"a", "w", "4"}, {"b", "z", "3"}},
       {}},
      {"duplicate key in one section", "[tes]\nscore1=1\nscore1=2\n", {{"tes", "score1", "2"}}, {}},
      {"key before any section",
       "k=1\n[s]\nj=2\n",
       {{"s", "j", "2"}, {"s", "k", std::nullopt}, {"", "k", std::nullopt}},
       {{"", false}}},
      {"lines without = and keys without names",
       "[s]\nno equals here\nk=1\n=orphan\n  =\n",
       {{"s", "k", "1"}, {"s", "", std::nullopt}, {"s", "no equals here", std::nullopt}},
       {}},
      {"unterminated [ skips its keys",
       "[a]\nx=1\n[broken\nx=2\ny=3\n[c]\nz=1\n",
       {{"a", "x", "1"}, {"a", "y", std::nullopt}, {"c", "z", "1"}},
       {{"broken", false}, {"[broken", false}}},
      {"text after ]", "[a] ; note\nk=v\n", {{"a", "k", "v"}}, {{"a", true}}},
      {"empty section name", "[]\nk=v\n", {{"", "k", "v"}}, {{"", true}}},
      {"value holding =", "[s]\nurl=a=b==c\n", {{"s", "url", "a=b==c"}}, {}},
      {"no comments after a value", "[s]\nk=1 ;x\n", {{"s", "k", "1 ;x"}}, {}},
      {"empty value is a value", "[s]\nk=\n", {{"s", "k", ""}}, {}},
      {"quoted values lose one pair",
       "[s]\na=\"hello world\"\nb=\" padded \"\nc=\"\"\nd=\"\ne=\"\"x\"\"\nf=say \"hi\"\n",
       {{"s", "a", "hello world"},
        {"s", "b", " padded "},
        {"s", "c", ""},
        {"s", "d", "\""},
        {"s", "e", "\"x\""},
        {"s", "f", "say \"hi\""}},
       {}},
      {"names are case-sensitive",
       "[Save1]\nKey=1\n",
       {{"Save1", "Key", "1"}, {"save1", "Key", std::nullopt}, {"Save1", "key", std::nullopt}},
       {{"Save1", true}, {"save1", false}}},
      {"section without keys exists",
       "[instance_0]\n[instance_1]\nname=obj_green\n",
       {{"instance_1", "name", "obj_green"}},
       {{"instance_0", true}, {"instance_1", true}, {"instance_2", false}}},
      {"garbage and NUL bytes",
       "\0\xFF\xFE\x01junk\n[s]\nk=1\n\0\0\0\n\x80\x81=\xC3\n[t\0u]\nj=2\n"s,
       {{"s", "k", "1"}, {"s", "\x80\x81", "\xC3"}, {"t\0u"s, "j", "2"}, {"t", "j", std::nullopt}},
       {{"t\0u"s, true}}},
      {"a 10 MB line",
       "[a]\nbig=" + ten_megabytes() + "\nafter=1\n[b]\nk=2\n",
       {{"a", "big", ten_megabytes()}, {"a", "after", "1"}, {"b", "k", "2"}},
       {}},
  };
}

using IniParse = IniFiles;

TEST_F(IniParse, AwkwardFilesReadAsExpected) {
  int n = 0;
  for (const AwkwardFile& file : awkward_files()) {
    SCOPED_TRACE(file.what);
    const std::string name = "case" + std::to_string(n++) + ".ini";
    if (file.bytes) put_file(name, *file.bytes);
    service_.open(name);
    ASSERT_TRUE(service_.is_open());
    for (const Read& read : file.reads) {
      SCOPED_TRACE("[" + read.section + "] " + read.key);
      EXPECT_EQ(service_.read_string(read.section, read.key, kFallback), read.value.value_or(kFallback));
    }
    for (const auto& [section, present] : file.sections)
      EXPECT_EQ(service_.section_exists(section), present) << section;
    service_.close();
  }
}

TEST(IniDocument, HugeBrokenLinesAreSkipped) {
  const ini::Document no_equals = ini::Document::parse("[a]\n" + ten_megabytes() + "\nk=1\n");
  ASSERT_NE(no_equals.get("a", "k"), nullptr);
  EXPECT_EQ(*no_equals.get("a", "k"), "1");

  const ini::Document open_bracket = ini::Document::parse("[a]\nk=1\n[" + ten_megabytes() + "\nk=2\n");
  ASSERT_NE(open_bracket.get("a", "k"), nullptr);
  EXPECT_EQ(*open_bracket.get("a", "k"), "1");
}

// Whatever the bytes, parsing ends, and what it keeps is a document that
// writes out as well-formed lines and parses back to itself.
TEST(IniDocument, RandomBytesParseToAStableDocument) {
  const std::string alphabet = "[]=;#\"\r\n \tab\0\xEF\xBB\xBF\xFF"s;
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<size_t>(random() % 2000), '\0');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    const std::string once = ini::Document::parse(bytes).serialize();
    EXPECT_EQ(ini::Document::parse(once).serialize(), once) << "round " << round;
    EXPECT_EQ(once.find('\r'), std::string::npos);
    std::istringstream lines(once);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.empty() || line.front() == '[' || line.find('=') != std::string::npos) << line;
  }
}

TEST(IniDocument, SetRefusesWhatAFileCannotHold) {
  struct Refused {
    const char* what;
    std::string section, key, value;
  };
  const Refused cases[] = {
      {"empty key", "s", "", "v"},
      {"key with =", "s", "a=b", "v"},
      {"key like a comment", "s", ";k", "v"},
      {"key like a hash comment", "s", "#k", "v"},
      {"key like a section", "s", "[k", "v"},
      {"key with spaces around", "s", " k", "v"},
      {"key with a line break", "s", "k\nj", "v"},
      {"section with ]", "a]b", "k", "v"},
      {"section with spaces around", "s ", "k", "v"},
      {"section with a line break", "s\r", "k", "v"},
      {"value with a line break", "s", "k", "1\n[evil]\nx=2"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    ini::Document doc = ini::Document::parse("[s]\nk=old\n");
    EXPECT_FALSE(doc.set(c.section, c.key, c.value));
    EXPECT_EQ(doc.serialize(), "[s]\nk=old\n");
  }
}

TEST(IniDocument, SetValuesReadBackWholeAfterAWriteOut) {
  const std::string values[] = {"", " lead", "trail\t", "\"quoted\"", "\"", "a=b", "; not a comment", "\0nul"s};
  ini::Document doc;
  for (size_t i = 0; i < std::size(values); ++i) ASSERT_TRUE(doc.set("s", "k" + std::to_string(i), values[i]));
  const ini::Document back = ini::Document::parse(doc.serialize());
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::string* got = back.get("s", "k" + std::to_string(i));
    ASSERT_NE(got, nullptr) << i;
    EXPECT_EQ(*got, values[i]) << i;
  }
}

// Short sections are walked and long ones indexed: both find every key, and
// a key given again keeps its first place with the last value.
TEST(IniDocument, KeysOfShortAndLongSectionsAreAllFound) {
  for (int keys : {1, 8, 9, 40}) {
    std::string text = "[s]\n";
    for (int k = 0; k < keys; ++k) text += "k" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    text += "k0=again\n";
    ini::Document doc = ini::Document::parse(text);
    doc.set("s", "added", "yes");
    for (int k = 1; k < keys; ++k) {
      const std::string* v = doc.get("s", "k" + std::to_string(k));
      ASSERT_NE(v, nullptr) << keys << " keys, k" << k;
      EXPECT_EQ(*v, std::to_string(k)) << keys << " keys";
    }
    EXPECT_EQ(*doc.get("s", "k0"), "again") << keys << " keys";
    EXPECT_EQ(*doc.get("s", "added"), "yes") << keys << " keys";
    EXPECT_EQ(doc.get("s", "k" + std::to_string(keys)), nullptr) << keys << " keys";
    EXPECT_EQ(doc.serialize().find("k0=again"), std::string("[s]\n").size()) << keys << " keys: k0 stays first";
  }
}

TEST(IniDocument, SectionNamesComeInFileOrderEachOnce) {
  const ini::Document doc = ini::Document::parse("[b]\rk=1\r[broken\rk=2\r [a] tail\rk=3\r[b]\rj=4\r[]\r");
  EXPECT_EQ(doc.section_names(), (std::vector<std::string>{"b", "a", ""}));
}

TEST(IniDocument, ANumberIsTheFallbackWhenMissingAndFailsWhenItIsNone) {
  const ini::Document doc = ini::Document::parse("[s]\nwhole=12\nfraction= -0.5 \nword=twelve\nempty=\n");
  EXPECT_DOUBLE_EQ(*doc.number("s", "whole", 7), 12);
  EXPECT_DOUBLE_EQ(*doc.number("s", "fraction", 7), -0.5);
  EXPECT_DOUBLE_EQ(*doc.number("s", "missing", 7), 7);
  EXPECT_DOUBLE_EQ(*doc.number("nowhere", "whole", 7), 7);
  EXPECT_EQ(doc.number("s", "word", 7).error(), "s: word is not a number ('twelve')");
  EXPECT_EQ(doc.number("s", "empty", 7).error(), "s: empty is not a number ('')");
}

TEST_F(IniFiles, ReplacingTheOpenFileWritesExactlyTheNewDocument) {
  put_file("charts/lagu.ini", "[instance_0]\nname=obj_red\n[instance_1]\nname=obj_blue\n[notes]\nby=hand\n");
  service_.open("charts/lagu.ini");
  ini::Document doc;
  doc.set("instance_0", "name", "obj_green");
  service_.replace(doc);
  EXPECT_EQ(service_.read_string("instance_0", "name", kFallback), "obj_green");
  EXPECT_FALSE(service_.section_exists("notes"));
  service_.close();
  EXPECT_EQ(file_bytes("charts/lagu.ini"), "[instance_0]\nname=obj_green\n");
}

// [SECTION] Numbers

using IniNumbers = IniFiles;

TEST_F(IniNumbers, ReadRealParsesTheWholeValueOrGivesZero) {
  struct Case {
    const char* value;  // nullptr: no such key
    double expected;
  };
  const Case cases[] = {
      {"70", 70},
      {"\" 12.5 \"", 12.5},
      {"-3e2", -300},
      {"0.125", 0.125},
      {"+4", 4},
      {"abc", 0},
      {"", 0},
      {"12abc", 0},
      {"1.2.3", 0},
      {"true", 0},
      {nullptr, 99.5},
      // Not finite numbers: nan never compares, an infinity never adds up.
      {"nan", 0},
      {"-nan", 0},
      {"NaN(123)", 0},
      {"inf", 0},
      {"-INF", 0},
      {"infinity", 0},
      {"1e400", 0},
      {"-1e999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    put_file("n.ini", c.value ? "[tes]\nscore1=" + std::string(c.value) + "\n" : "[tes]\n");
    service_.open("n.ini");
    EXPECT_EQ(service_.read_real("tes", "score1", 99.5), c.expected);
    service_.close();
  }
}

TEST_F(IniNumbers, WriteRealReadsBackTheSameDouble) {
  const double values[] = {0,
                           70,
                           123456789,
                           -5,
                           1e17,
                           4e18,
                           0.1,
                           1.0 / 3.0,
                           -2.5e-300,
                           1e300,
                           9007199254740993.0,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max()};
  for (const double value : values) {
    SCOPED_TRACE(ini::format_real(value));
    service_.open("r.ini");
    service_.write_real("tes", "score1", value);
    service_.close();
    service_.open("r.ini");
    const double back = service_.read_real("tes", "score1", -1);
    service_.close();
    EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << back;
  }
}

TEST(IniFormat, WholeNumbersHaveNoPointAndFractionsAreShortest) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {70, "70"},       {123456789, "123456789"},          {0, "0"},     {-0.0, "0"},
      {-5, "-5"},       {1e17, "100000000000000000"},      {0.1, "0.1"}, {1.5, "1.5"},
      {-0.25, "-0.25"}, {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini::format_real(c.value), c.text) << c.value;
}

// What is not a finite number is written as C writes it, and reads back as no number.
TEST(IniFormat, NotFiniteNumbersAreWrittenButReadAsNone) {
  for (const double v :
       {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    const std::string text = ini::format_real(v);
    EXPECT_FALSE(ini::parse_real(text).has_value()) << text;
    EXPECT_FALSE(ini::Document::parse("[s]\nk=" + text + "\n").number("s", "k", 5)) << text;
  }
}

// [SECTION] Writing

using IniWrite = IniFiles;

TEST_F(IniWrite, WritingOneKeyKeepsTheRestOfTheFile) {
  put_file("pancasila.ini", "; by hand\r\n[save1]\r\nbuka_tantangan2 = false\r\n\r\n[tes]\r\nscore1=10\r\nother=x\r\n");
  service_.open("pancasila.ini");
  service_.write_real("tes", "score1", 250);
  service_.close();
  EXPECT_EQ(file_bytes("pancasila.ini"), "[save1]\nbuka_tantangan2=false\n\n[tes]\nscore1=250\nother=x\n");
}

TEST_F(IniWrite, NewKeysAndSectionsGoAtTheEnd) {
  put_file("jarak.ini", "[save1]\nglobal.ccm1=true\n");
  service_.open("jarak.ini");
  service_.write_string("save1", "global.ccm1", "false");
  service_.write_string("save1", "global.ccm2", "true");
  service_.write_real("tes", "score1", 7);
  service_.close();
  EXPECT_EQ(file_bytes("jarak.ini"), "[save1]\nglobal.ccm1=false\nglobal.ccm2=true\n\n[tes]\nscore1=7\n");
}

TEST_F(IniWrite, OpenAndCloseWithoutWritesTouchNothing) {
  std::vector<std::string> written;
  store_.on_written = [&](const std::string& name) { written.push_back(name); };
  const std::string crlf = "[save1]\r\nglobal.suara = true\r\n";
  put_file("setting.ini", crlf);
  service_.open("setting.ini");
  EXPECT_EQ(service_.read_string("save1", "global.suara", "false"), "true");
  service_.close();
  service_.open("pusaka.ini");
  EXPECT_EQ(service_.read_real("tes", "score7", 0), 0);
  service_.close();
  EXPECT_EQ(file_bytes("setting.ini"), crlf);
  EXPECT_FALSE(service_.file_exists("pusaka.ini"));
  EXPECT_TRUE(written.empty());
}

TEST_F(IniWrite, OpeningAnotherFileClosesAndWritesTheFirst) {
  service_.open("a.ini");
  service_.write_string("s", "k", "1");
  service_.open("b.ini");
  EXPECT_EQ(service_.read_string("s", "k", kFallback), kFallback);
  EXPECT_EQ(file_bytes("a.ini"), "[s]\nk=1\n");
  EXPECT_FALSE(service_.file_exists("b.ini"));
}

TEST_F(IniWrite, ReadsSeeWritesBeforeTheClose) {
  service_.open("a.ini");
  service_.write_real("tes", "score1", 12);
  EXPECT_TRUE(service_.section_exists("tes"));
  EXPECT_EQ(service_.read_real("tes", "score1", 0), 12);
  EXPECT_FALSE(service_.file_exists("a.ini"));
  service_.close();
  EXPECT_TRUE(service_.file_exists("a.ini"));
}

TEST_F(IniWrite, WithoutAnOpenFileReadsFallBackAndWritesAreDropped) {
  put_file("a.ini", "[s]\nk=1\n");
  EXPECT_FALSE(service_.is_open());
  EXPECT_EQ(service_.read_string("s", "k", kFallback), kFallback);
  EXPECT_EQ(service_.read_real("s", "k", 3), 3);
  EXPECT_FALSE(service_.section_exists("s"));
  service_.write_string("s", "k", "2");
  service_.close();
  service_.open("a.ini");
  service_.close();
  EXPECT_FALSE(service_.is_open());
  EXPECT_EQ(file_bytes("a.ini"), "[s]\nk=1\n");
}

TEST_F(IniWrite, UnstorableWritesAreDroppedAndTheFileKept) {
  put_file("a.ini", "[s]\nk=1\n");
  service_.open("a.ini");
  service_.write_string("s", "k", "2\n[s]\nk=3");
  service_.write_string("s", "a=b", "2");
  service_.close();
  EXPECT_EQ(file_bytes("a.ini"), "[s]\nk=1\n");
}

TEST_F(IniWrite, ChartFilesGoIntoTheirFolder) {
  service_.open("charts/torbeniall.ini");
  service_.write_string("instance_0", "name", "obj_green");
  service_.write_real("instance_0", "X", 640.5);
  service_.close();
  EXPECT_EQ(file_bytes("charts/torbeniall.ini"), "[instance_0]\nname=obj_green\nX=640.5\n");
}

TEST_F(IniWrite, ServiceWritesAFileLeftOpenWhenItGoes) {
  {
    ini::Service service(store_);
    service.open("left.ini");
    service.write_string("s", "k", "v");
  }
  EXPECT_EQ(file_bytes("left.ini"), "[s]\nk=v\n");
}

// [SECTION] Atomic writes and the store

using IniStore = IniFiles;

TEST_F(IniStore, ACrashBeforeTheRenameLeavesTheOldFileWhole) {
  const std::string old = "[save1]\r\nbuka_tantangan2=false\r\n[tes]\r\nscore1=10\r\n";
  put_file("bukadikit.ini", old);
  store_.fail_before_rename = true;
  service_.open("bukadikit.ini");
  service_.write_real("tes", "score1", 999);
  service_.close();
  EXPECT_EQ(file_bytes("bukadikit.ini"), old);
  service_.open("bukadikit.ini");
  EXPECT_EQ(service_.read_real("tes", "score1", 0), 10);
  service_.close();

  store_.fail_before_rename = false;
  service_.open("bukadikit.ini");
  service_.write_real("tes", "score1", 999);
  service_.close();
  EXPECT_EQ(file_bytes("bukadikit.ini"), "[save1]\nbuka_tantangan2=false\n\n[tes]\nscore1=999\n");
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"bukadikit.ini"});
}

TEST_F(IniStore, ACrashedFirstWriteLeavesNoFile) {
  store_.fail_before_rename = true;
  EXPECT_FALSE(store_.write_atomic("charts/new.ini", "[s]\nk=1\n"));
  EXPECT_FALSE(store_.exists("charts/new.ini"));
  EXPECT_FALSE(store_.read("charts/new.ini").has_value());
}

TEST_F(IniStore, AFailedRenameKeepsWhatWasThere) {
  fs::create_directories(dir_.path() / "taken.ini");
  EXPECT_FALSE(store_.write_atomic("taken.ini", "[s]\nk=1\n"));
  EXPECT_TRUE(fs::is_directory(dir_.path() / "taken.ini"));
  EXPECT_TRUE(folder_listing().empty());
}

TEST_F(IniStore, OnWrittenGetsTheRelativeNameOfEachSuccessfulWrite) {
  std::vector<std::string> written;
  store_.on_written = [&](const std::string& name) { written.push_back(name); };
  EXPECT_TRUE(store_.write_atomic("charts/torbeniall.ini", "[instance_0]\n"));
  EXPECT_TRUE(store_.write_atomic("pusaka.ini", "[tes]\nscore7=1\n"));
  store_.fail_before_rename = true;
  EXPECT_FALSE(store_.write_atomic("pusaka.ini", "[tes]\nscore7=2\n"));
  EXPECT_EQ(written, (std::vector<std::string>{"charts/torbeniall.ini", "pusaka.ini"}));
}

TEST_F(IniStore, ARootThatDoesNotExistYetIsMadeOnTheFirstWrite) {
  ini::DiskFileStore store(dir_.path() / "not" / "yet");
  EXPECT_FALSE(store.exists("setting.ini"));
  EXPECT_TRUE(store.write_atomic("setting.ini", "[save1]\n"));
  EXPECT_EQ(store.read("setting.ini"), "[save1]\n");
  EXPECT_EQ(store.root(), dir_.path() / "not" / "yet");
}

TEST_F(IniStore, AbsoluteNamesAreUsedAsTheyAre) {
  test::TempDir elsewhere;
  const std::string absolute = (elsewhere.path() / "asset.ini").string();
  EXPECT_TRUE(store_.write_atomic(absolute, "[a]\nk=1\n"));
  EXPECT_TRUE(store_.exists(absolute));
  EXPECT_EQ(store_.read(absolute), "[a]\nk=1\n");
  EXPECT_TRUE(folder_listing().empty());
}

TEST_F(IniStore, FileExistsAsksTheStoreNotTheOpenFile) {
  put_file("jalan.ini", "[tes]\nscore1=3\n");
  fs::create_directories(dir_.path() / "charts");
  struct Case {
    std::string name;
    bool exists;
  };
  const Case cases[] = {{"jalan.ini", true},
                        {"mimpi.ini", false},
                        {"charts", false},
                        {"", false},
                        {(dir_.path() / "jalan.ini").string(), true}};
  service_.open("cinta.ini");
  for (const Case& c : cases) EXPECT_EQ(service_.file_exists(c.name), c.exists) << c.name;
  EXPECT_TRUE(service_.is_open());
}

TEST_F(IniStore, UnreadableNamesReadAsMissing) {
  fs::create_directories(dir_.path() / "folder.ini");
  EXPECT_FALSE(store_.read("folder.ini").has_value());
  EXPECT_FALSE(store_.read("").has_value());
  EXPECT_FALSE(store_.write_atomic("", "x"));
  service_.open("folder.ini");
  EXPECT_EQ(service_.read_string("s", "k", kFallback), kFallback);
}

// [SECTION] Files that are there but cannot be read

// Root reads every file whatever its permissions, so what nobody may read is
// tried by a child process that is not root.
TEST_F(IniStore, AFileThatCannotBeReadIsLeftAloneByTheWriteThatWouldReplaceIt) {
  const std::string old = "[save1]\nbuka_tantangan2=false\n\n[tes]\nscore1=500\n";
  put_file("bukadikit.ini", old);
  fs::permissions(dir_.path(), fs::perms::all);
  fs::permissions(dir_.path() / "bukadikit.ini", fs::perms::none);
  const bool ran = test::in_a_process_without_root([&] {
    ini::DiskFileStore store(dir_.path());
    ini::Service service(store);
    service.open("bukadikit.ini");
    service.write_real("tes", "score1", 10);
    service.close();
    return true;
  });
  EXPECT_TRUE(ran);
  fs::permissions(dir_.path() / "bukadikit.ini", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(file_bytes("bukadikit.ini"), old);
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"bukadikit.ini"});
}

TEST_F(IniStore, ALoadTellsMissingFromUnreadableAndTooLarge) {
  put_file("ten.ini", "0123456789");
  put_file("secret.ini", "[s]\nk=1\n");
  put_file("locked/inside.ini", "[s]\nk=1\n");
  fs::create_directories(dir_.path() / "folder.ini");
  fs::permissions(dir_.path(), fs::perms::all);
  fs::permissions(dir_.path() / "secret.ini", fs::perms::none);
  fs::permissions(dir_.path() / "locked", fs::perms::none);
  using State = ini::Stored::State;
  struct Case {
    const char* name;
    size_t max_bytes;
    State state;
  };
  const Case cases[] = {
      {"ten.ini", 10, State::Read},
      {"ten.ini", 9, State::TooLarge},
      {"nothing.ini", 9, State::Missing},
      {"folder.ini", ini::kAnySize, State::Unreadable},
      {"secret.ini", 100, State::Unreadable},
      {"locked/inside.ini", 100, State::Unreadable},
      {"locked/none.ini", 100, State::Unreadable},
  };
  const bool ran = test::in_a_process_without_root([&] {
    ini::DiskFileStore store(dir_.path());
    bool all = true;
    for (const Case& c : cases) {
      const ini::Stored got = store.load(c.name, c.max_bytes);
      if (got.state != c.state || (got.state == State::Read) != !got.text.empty()) {
        std::fprintf(stderr, "%s: state %d, wanted %d\n", c.name, static_cast<int>(got.state),
                     static_cast<int>(c.state));
        all = false;
      }
    }
    return all;
  });
  fs::permissions(dir_.path() / "locked", fs::perms::owner_all);
  EXPECT_TRUE(ran);
}

// A store that answers one name with a state a test chooses, as a disk fault would.
class FaultyStore final : public ini::FileStore {
 public:
  explicit FaultyStore(ini::Stored::State state) : state_(state) {}
  ini::Stored load(const std::string&, size_t) override {
    return {state_, state_ == ini::Stored::State::Read ? "[tes]\nscore1=3\n" : ""};
  }
  bool exists(const std::string&) override { return state_ != ini::Stored::State::Missing; }
  bool write_atomic(const std::string&, std::string_view) override { return ++writes, true; }
  int writes = 0;

 private:
  ini::Stored::State state_;
};

TEST(IniService, OnlyWhatWasReadOrIsMissingIsReplaced) {
  using State = ini::Stored::State;
  const std::pair<State, int> cases[] = {
      {State::Missing, 1}, {State::Read, 1}, {State::Unreadable, 0}, {State::TooLarge, 0}};
  for (const auto& [state, writes] : cases) {
    FaultyStore store(state);
    ini::Service service(store);
    service.open("pancasila.ini");
    EXPECT_EQ(service.found(), state);
    EXPECT_EQ(service.read_real("tes", "score1", 0), state == State::Read ? 3 : 0);
    service.write_real("tes", "score1", 700);
    testing::internal::CaptureStderr();
    service.close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.writes, writes) << static_cast<int>(state);
    EXPECT_EQ(err.find("cannot be read; left as it is") != std::string::npos, writes == 0) << err;
  }
}

// [SECTION] Writes of two processes

TEST_F(IniStore, EveryWriteHasATemporaryFileOfItsOwnBesideTheTarget) {
  store_.fail_before_rename = true;
  EXPECT_FALSE(store_.write_atomic("charts/c.ini", "[s]\nk=1\n"));
  EXPECT_FALSE(store_.write_atomic("charts/c.ini", "[s]\nk=2\n"));
  const std::vector<std::string> left = folder_listing();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_NE(left[0], left[1]);
  for (const std::string& name : left) {
    EXPECT_EQ(name.rfind("charts/c.ini.tmp." + std::to_string(::getpid()) + ".", 0), 0u) << name;
    EXPECT_EQ(file_bytes(name).substr(0, 4), "[s]\n");
  }
  // A later write of this process clears what its stopped writes left.
  store_.fail_before_rename = false;
  EXPECT_TRUE(store_.write_atomic("charts/c.ini", "[s]\nk=3\n"));
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"charts/c.ini"});
}

TEST_F(IniStore, WhatAGoneProcessLeftIsClearedAndALivingOnesIsNot) {
  // No process has a pid this large; this one's parent is alive.
  put_file("setting.ini.tmp.2147483646.aaaaaa", "torn");
  put_file("setting.ini.tmp." + std::to_string(::getppid()) + ".bbbbbb", "in flight");
  put_file("vibrate.ini.tmp.2147483646.cccccc", "another file's");
  EXPECT_TRUE(store_.write_atomic("setting.ini", "[save1]\n"));
  EXPECT_EQ(folder_listing(),
            (std::vector<std::string>{"setting.ini", "setting.ini.tmp." + std::to_string(::getppid()) + ".bbbbbb",
                                      "vibrate.ini.tmp.2147483646.cccccc"}));
}

}  // namespace
}  // namespace lajur
