// The alternate font: splitting symbol-set values and applying a record for
// /A, with the values TYPSEL can write and those it cannot.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/settings.h"

namespace {

// A record like the delivered one, with the given value texts.
AltFontBlock makeBlock(const char* symset, const char* pitch = "16.66", const char* point = "8.50",
                       const char* style = "0", const char* weight = "0", const char* face = "0") {
  AltFontBlock b;
  // Zeroing the whole record first leaves every byte after a copied text NUL, and leaves the
  // fields this helper never sets all zero.
  std::memset(&b, 0, sizeof b);
  // Each text ends within its slot, as TYPSEL writes it.
  std::memcpy(b.symset, symset, strnlen(symset, sizeof b.symset - 1));
  std::memcpy(b.pitch, pitch, strnlen(pitch, sizeof b.pitch - 1));
  std::memcpy(b.point, point, strnlen(point, sizeof b.point - 1));
  std::memcpy(b.style, style, strnlen(style, sizeof b.style - 1));
  std::memcpy(b.weight, weight, strnlen(weight, sizeof b.weight - 1));
  std::memcpy(b.face, face, strnlen(face, sizeof b.face - 1));
  return b;
}

// settings is shared global state, so SetUp restores the built-in font and recomputes its geometry
// before each test; the looping tests also call SetUp themselves between cases.
class AltFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    recomputeFontGeometry();
  }
};

// The cases are consistent with number = (value - 1) / 32 and letter = value - 32 × number, valid
// only for letters 1 to 22: 341 gives 10 and 21 (U), while 64 gives 1 and 32 and is refused. The
// letter comes back through the value argument.
TEST(SplitSymbolSetTest, SplitsNumberAndLetter) {
  struct Case {
    uint16_t value;
    uint16_t number, letter;
    int16_t result;
  } cases[] = {
      {341, 10, 21, 0},      // 10U
      {33, 1, 1, 0},         // 1A
      {22, 0, 22, 0},        // 0V
      {277, 8, 21, 0},       // 8U
      {369, 11, 17, 0},      // 11Q
      {3201, 100, 1, 0},     // 100A
      {65526, 2047, 22, 0},  // 2047V, the largest
      {64, 1, 32, -1},      {0, 0, 0, -1},         {23, 0, 23, -1},
      {32, 0, 32, -1},      {65527, 2047, 23, -1}, {65535, 2047, 31, -1},
  };
  for (const Case& c : cases) {
    uint16_t value = c.value;
    // 999 cannot be a result, so the check fails if a call, even a refused one, leaves the number
    // unwritten.
    uint16_t number = 999;
    EXPECT_EQ(splitSymbolSet(&value, &number), c.result) << c.value;
    EXPECT_EQ(number, c.number) << c.value;
    EXPECT_EQ(value, c.letter) << c.value;
  }
}

// Leading and trailing blanks around the number are accepted; any text that is not a valid
// symbol-set value falls back to 10U, while the alternate font is still switched on.
TEST_F(AltFontTest, SymbolSetTextBecomesItsPclName) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"341 ", "10U"},  {"  277", "8U"}, {"\t369", "11Q"}, {"3201", "100A"}, {"65526", "2047V"},
      {"0", "10U"},     {"23", "10U"},   {"32", "10U"},    {"64", "10U"},    {"65527", "10U"},
      {"65535", "10U"}, {"", "10U"},     {"abc", "10U"},   {"-1", "10U"},
  };
  for (const Case& c : cases) {
    // Without this reset, a case would start from the font the previous case applied.
    SetUp();
    applyAltFont(makeBlock(c.text));
    EXPECT_STREQ(settings.fontSymbolSet, c.name) << '"' << c.text << '"';
    EXPECT_EQ(settings.altFontOn, 1);
  }
}

TEST_F(AltFontTest, DeliveredRecordGivesItsFontAndGeometry) {
  applyAltFont(makeBlock("341 ", "16.66", "8.50 ", "0  ", "0 ", "0   "));
  EXPECT_STREQ(settings.fontSymbolSet, "10U");
  EXPECT_DOUBLE_EQ(settings.fontPitch, 16.66);
  EXPECT_DOUBLE_EQ(settings.fontPoint, 8.5);
  EXPECT_EQ(settings.fontStyle, 0);
  EXPECT_EQ(settings.fontWeight, 0);
  EXPECT_EQ(settings.fontTypeface, 0);
  // 120 / 16.66 is about 7.2029, the motion index the printed sides use.
  EXPECT_DOUBLE_EQ(settings.hmi, 120.0 / 16.66);
  EXPECT_EQ(settings.maxLinesPerColumn, 68);
}

TEST_F(AltFontTest, RewrittenRecordChangesFontAndGeometry) {
  applyAltFont(makeBlock("277", "12.00", "10.00", "1", "-7", "4101"));
  EXPECT_STREQ(settings.fontSymbolSet, "8U");
  EXPECT_DOUBLE_EQ(settings.fontPitch, 12.0);
  EXPECT_DOUBLE_EQ(settings.fontPoint, 10.0);
  EXPECT_EQ(settings.fontStyle, 1);
  EXPECT_EQ(settings.fontWeight, -7);
  EXPECT_EQ(settings.fontTypeface, 4101);
  EXPECT_DOUBLE_EQ(settings.hmi, 10.0);
  // At 8.5 points the same formula gives 48 × 7.4 / 68 = 5.2235, so the line spacing grows in
  // proportion to the point size: about 6.145 at 10 points.
  EXPECT_NEAR(settings.vmi, 48.0 * 7.4 * 10.0 / (8.5 * 68.0), 1e-9);
  // 48 × 7.4 / 6.145 is about 57.8 lines, which the test expects as 58.
  EXPECT_EQ(settings.maxLinesPerColumn, 58);
  EXPECT_EQ(settings.linesPerColumn, 58);
  EXPECT_EQ(settings.lineWidthChars, 127);
}

// The cases show pitch accepted only from 8 to 50 and point only from 3 to 24, both ends included.
// Anything else, empty text among it, gives the built-in 50/3 pitch and 8.5 points, and the
// derived geometry stays positive.
TEST_F(AltFontTest, PitchOrPointOutsideTypselRangesFallsBackToBuiltIn) {
  struct Case {
    const char* pitch;
    const char* point;
    double wantPitch, wantPoint;
  } cases[] = {
      {"0", "8.50", 50.0 / 3.0, 8.5},    {"", "", 50.0 / 3.0, 8.5},
      {"7.99", "2.99", 50.0 / 3.0, 8.5}, {"50.01", "24.01", 50.0 / 3.0, 8.5},
      {"-12", "-8", 50.0 / 3.0, 8.5},    {"8.00", "3.00", 8.0, 3.0},
      {"50.00", "24.00", 50.0, 24.0},
  };
  for (const Case& c : cases) {
    SetUp();
    applyAltFont(makeBlock("341", c.pitch, c.point));
    EXPECT_DOUBLE_EQ(settings.fontPitch, c.wantPitch) << c.pitch;
    EXPECT_DOUBLE_EQ(settings.fontPoint, c.wantPoint) << c.point;
    EXPECT_GT(settings.maxLinesPerColumn, 0) << c.point;
    EXPECT_GT(settings.lineWidthChars, 0) << c.pitch;
  }
}

TEST_F(AltFontTest, StyleAndWeightKeepTheirLowerEightBits) {
  // 257 keeps 1, and 255 read as a signed byte is -1; the typeface keeps 16 bits, so -3 stays -3.
  applyAltFont(makeBlock("341", "16.66", "8.50", "257", "255", "-3"));
  EXPECT_EQ(settings.fontStyle, 1);
  EXPECT_EQ(settings.fontWeight, -1);
  EXPECT_EQ(settings.fontTypeface, -3);
}

TEST_F(AltFontTest, SlotsWithoutTheirNulAreReadWithinTheirWidth) {
  AltFontBlock b = makeBlock("341");
  // Filling a slot to its full width removes its NUL, so reading must stop at the slot's width
  // rather than run on into the next field.
  std::memset(b.symset, '9', sizeof b.symset);  // "999999" runs into the next key
  std::memset(b.face, '7', sizeof b.face);
  applyAltFont(b);
  // 999999 keeps its lower 16 bits, 16959, whose letter code 31 is invalid.
  EXPECT_STREQ(settings.fontSymbolSet, "10U");
  EXPECT_EQ(settings.fontTypeface, -8655);  // 777777 in 16 bits
}

}  // namespace

namespace {

// The cases show the file's rules: one name and value per line, # comments and blank lines
// ignored, tabs and CR accepted, the last repeated name winning, and each refusal naming its line.
TEST(UserAltFontTest, FileTextsAreReadOrRefusedWithTheirLine) {
  struct Case {
    const char* text;
    bool good;
    const char* pitch;  // the pitch taken ("" when not named)
    const char* problem;
  } cases[] = {
      {"pitch 12.00\n", true, "12.00", ""},
      {"# comment\n\n  pitch\t 8.5  \r\n", true, "8.5", ""},
      {"point 10\n", true, "", ""},
      {"pitch 10\npitch 12\n", true, "12", ""},  // the last one counts
      {"", true, "", ""},
      {"pitch 12\nsize 10\n", false, "", "line 2: unknown name \"size\""},
      {"pitch 123456\n", false, "", "line 1: bad value for pitch"},
      {"style 1000\n", false, "", "line 1: bad value for style"},  // 3 characters at most
      {"symbol-set 8U\n", false, "", "line 1: bad value for symbol-set"},
      {"pitch\n", false, "", "line 1: bad value for pitch"},
      {"pitch 1%n\n", false, "", "line 1: bad value for pitch"},
  };
  for (const Case& c : cases) {
    // Each named value gets a slot of 8 bytes; given[1] is the pitch's flag, as the checks below
    // read it.
    char values[kAltFieldTotal][8];
    bool given[kAltFieldTotal];
    std::string problem;
    EXPECT_EQ(parseUserAltFont(c.text, values, given, &problem), c.good) << c.text;
    // On refusal only the message is compared; what the slots hold then is not checked.
    if (!c.good) {
      EXPECT_EQ(problem, c.problem) << c.text;
      continue;
    }
    EXPECT_EQ(given[1], c.pitch[0] != '\0') << c.text;
    if (given[1]) {
      EXPECT_STREQ(values[1], c.pitch) << c.text;
    }
  }
}

TEST(UserAltFontTest, WrittenTextReadsBackAndOverlaysTheRecord) {
  const char* const written[kAltFieldTotal] = {"277", "10.00", "12.00", "1", "-7", "4101"};
  // Formatting and parsing must round-trip: every field comes back given and with the same text.
  const std::string text = formatUserAltFont(written);
  char values[kAltFieldTotal][8];
  bool given[kAltFieldTotal];
  std::string problem;
  ASSERT_TRUE(parseUserAltFont(text, values, given, &problem)) << problem;
  for (int i = 0; i < kAltFieldTotal; ++i) {
    EXPECT_TRUE(given[i]) << userAltFontName(i);
    EXPECT_STREQ(values[i], written[i]) << userAltFontName(i);
  }
  // Read from the user's directory only once asked; the slots are then
  // the file's, NUL-filled, and the keys and version stay.
  char dir[] = "/tmp/folian-user-font-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = std::string(dir) + "/folian";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  FILE* f = std::fopen((folder + "/altfont").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  // The user's file is read from XDG_CONFIG_HOME/folian/altfont, so the variable points at the
  // scratch directory.
  setenv("XDG_CONFIG_HOME", dir, 1);
  // This record is read before the user file is switched on, so it is the plain record for the
  // comparisons below.
  const AltFontBlock record = readAltFontBlock();
  useUserAltFont(true);
  const AltFontBlock user = readAltFontBlock();
  // Switching the file off and cleaning up before the checks means a failed expectation leaves no
  // environment or files behind.
  useUserAltFont(false);
  unsetenv("XDG_CONFIG_HOME");
  // The file goes first, then the inner directory, then the outer one, since rmdir removes only
  // empty directories.
  std::remove((folder + "/altfont").c_str());
  rmdir(folder.c_str());
  rmdir(dir);
  EXPECT_EQ(std::string(user.symset, sizeof user.symset), std::string("277\0\0\0", 6));
  EXPECT_EQ(std::string(user.weight, sizeof user.weight), std::string("-7\0\0", 4));
  EXPECT_EQ(std::memcmp(user.symsetKey, record.symsetKey, sizeof record.symsetKey), 0);
  EXPECT_EQ(std::memcmp(user.version, record.version, sizeof record.version), 0);
  EXPECT_EQ(userAltFontProblem(), "");
  // With the user file switched off again, the record's own symbol-set text comes back.
  EXPECT_EQ(std::string(readAltFontBlock().symset, 4), std::string(record.symset, 4));
}

}  // namespace
