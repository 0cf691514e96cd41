// Paper sizes: their names and the host's paper setting.

#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "support/run.h"

namespace {

TEST(PaperTest, NamesOfTheOptionCaseIgnored) {
  // Only a whole name in any case is accepted, with result 0; a prefix ("LEGA"), a longer word
  // ("LETTERS"), a trailing blank, an empty string or an unknown size gives -1.
  struct Case {
    const char* name;
    int16_t result;
    Paper paper;
  } cases[] = {
      {"LETTER", 0, Paper::Letter}, {"letter", 0, Paper::Letter}, {"A4", 0, Paper::A4},
      {"a4", 0, Paper::A4},         {"Legal", 0, Paper::Legal},   {"LEGAL", 0, Paper::Legal},
      {"", -1, Paper::A4},          {"A5", -1, Paper::A4},        {"LTR", -1, Paper::A4},
      {"A4 ", -1, Paper::A4},       {"LETTERS", -1, Paper::A4},   {"LEGA", -1, Paper::A4},
  };
  for (const Case& c : cases) {
    Paper paper = Paper::A4;  // left alone when the name is refused
    EXPECT_EQ(paperFromName(c.name, &paper), c.result) << c.name;
    EXPECT_EQ(paper, c.paper) << c.name;
  }
}

TEST(PaperTest, FactsOfEachPaper) {
  struct Case {
    Paper paper;
    const char* name;
    int16_t code, width, height, physical, offset;
  } cases[] = {
      {Paper::Letter, "Letter", 2, 3180, 2550, 3300, 60},
      {Paper::A4, "A4", 26, 3389, 2480, 3507, 59},
      {Paper::Legal, "Legal", 3, 4080, 2550, 4200, 60},
  };
  for (const Case& c : cases) {
    // The centring check works out as Letter 3300 - 3180 = 120, so its side offset must be 60, and
    // A4 3507 - 3389 = 118, so 59.
    const PaperFacts& f = paperFacts(c.paper);
    EXPECT_STREQ(f.name, c.name);
    EXPECT_EQ(f.pclSizeCode, c.code) << c.name;
    EXPECT_EQ(f.logicalWidth, c.width) << c.name;
    EXPECT_EQ(f.logicalHeight, c.height) << c.name;
    EXPECT_EQ(f.physicalWidth, c.physical) << c.name;
    // The logical page is centred on the sheet.
    EXPECT_EQ(f.physicalWidth - f.logicalWidth, 2 * f.sideOffset) << c.name;
  }
}

TEST(PaperTest, HostPaperFromTheVariableThenTheFileElseLetter) {
  // Each case names a file in this fresh directory; "missing" is never written, so its path names
  // no file.
  ScratchDir dir;
  dir.write("a4", "a4\n");
  dir.write("legal", "# system paper\n\n  Legal  \n");
  dir.write("letter", "letter");
  dir.write("other", "executive\n");
  dir.write("empty", "");
  dir.write("comments", "# a4\n#legal\n");
  // The variable is read first and any non-empty value decides alone, an unknown one giving Letter
  // without the file being read; an empty value counts as unset. From the file the first line that
  // is neither blank nor a "#" comment is taken, blanks trimmed and case ignored; an unknown word,
  // no such line or no file gives Letter.
  struct Case {
    const char* what;
    const char* variable;
    const char* file;
    Paper paper;
  } cases[] = {
      {"the file's word", nullptr, "a4", Paper::A4},
      {"comments and blanks skipped, case ignored", nullptr, "legal", Paper::Legal},
      {"a word without a line end", nullptr, "letter", Paper::Letter},
      {"an unknown word", nullptr, "other", Paper::Letter},
      {"an empty file", nullptr, "empty", Paper::Letter},
      {"only comments", nullptr, "comments", Paper::Letter},
      {"a missing file", nullptr, "missing", Paper::Letter},
      {"the variable wins over the file", "letter", "a4", Paper::Letter},
      {"the variable, case ignored", "A4", "legal", Paper::A4},
      {"the variable alone", "legal", "missing", Paper::Legal},
      {"an unknown variable is Letter, the file unread", "a3", "a4", Paper::Letter},
      {"an empty variable counts as unset", "", "a4", Paper::A4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hostPaper(c.variable, dir.at(c.file).c_str()), c.paper) << c.what;
  }
  // With neither a variable nor a file path the result is Letter.
  EXPECT_EQ(hostPaper(nullptr, nullptr), Paper::Letter);
}

}  // namespace
