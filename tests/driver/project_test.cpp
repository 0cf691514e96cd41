// The contents sheet's text: its heading, one line per file with the
// numbers under their headings, names shortened at their start, and lines
// that never pass their width.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Characters, a UTF-8 character counting one.
size_t characters(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

TEST(ContentsTextTest, HeadingAndOneLinePerFileWithTheNumbersUnderTheirHeadings) {
  const std::vector<ContentsEntry> entries = {
      {"src/main.c", true, 2, 3, 5},
      {"include/project.h", true, 12, 23, 140},
      {"missing.c", false, 0, 0, 0},
  };
  const std::vector<std::string> lines = linesOf(contentsText(entries, 40));
  ASSERT_EQ(lines.size(), 5u);
  // The numbers take 5, 4 and 5 columns at the right edge.
  EXPECT_EQ(lines[0], "File" + std::string(18, ' ') + "Sheet  Side  Pages");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "src/main.c" + std::string(12, ' ') + "    2     3      5");
  EXPECT_EQ(lines[3], "include/project.h" + std::string(5, ' ') + "   12    23    140");
  EXPECT_EQ(lines[4], "missing.c" + std::string(13, ' ') + "    -     -      0");
}

TEST(ContentsTextTest, LongNamesKeepTheirEndAndWideNumbersWidenTheirColumn) {
  const std::string name = "a/very/long/directory/\xc3\xa9t\xc3\xa9/file_name.c";
  const std::vector<ContentsEntry> entries = {{name, true, 123456, 246911, 7}};
  for (int width : {30, 40, 60}) {
    const std::vector<std::string> lines = linesOf(contentsText(entries, width));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
      EXPECT_LE(characters(line), static_cast<size_t>(width)) << line;
    }
    EXPECT_EQ(characters(lines[0]), static_cast<size_t>(width));
    EXPECT_EQ(characters(lines[2]), static_cast<size_t>(width)) << lines[2];
    // The numbers end the line; the name keeps its end behind a "~" when
    // it must be shortened.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 21), "123456  246911      7") << lines[2];
    const size_t room = static_cast<size_t>(width) - 21 - 1;
    if (characters(name) > room) {
      EXPECT_EQ(lines[2].substr(0, 1), "~") << lines[2];
      // It fills its room: one blank before the numbers.
      EXPECT_NE(lines[2].find("_name.c 123456"), std::string::npos) << lines[2];
    } else {
      EXPECT_EQ(lines[2].substr(0, name.size()), name);
    }
  }
}

}  // namespace
