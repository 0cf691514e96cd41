// Host text: control bytes masked for the paper and shown in caret notation
// on the console.

#include <gtest/gtest.h>

#include <string>

#include "charset/charset.h"

namespace {

using namespace std::string_literals;

TEST(HostTextTest, ControlBytesAreMaskedForThePaperAndEscapedForTheConsole) {
  struct Case {
    std::string host;
    std::string paper;
    std::string console;
    size_t masked;
  } cases[] = {
      {"PLAIN.TXT", "PLAIN.TXT", "PLAIN.TXT", 0},
      {"A\x1b%-12345X.LOG", "A?%-12345X.LOG", "A^[%-12345X.LOG", 1},
      {"\x01\x1f \x7f~\n", "?? ?~?", "^A^_ ^?~^J", 4},
      // Bytes from 128 up are characters of the printer's symbol set.
      {"caf\x82 \x9b\xff", "caf\x82 \x9b\xff", "caf\x82 \x9b\xff", 0},
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    std::string paper = c.host;
    EXPECT_EQ(maskControlBytes(paper.data(), paper.size()), c.masked) << c.console;
    EXPECT_EQ(paper, c.paper);
    EXPECT_EQ(consoleText(c.host.c_str()), c.console);
  }
  // The mask stops at the NUL or at the size, whichever comes first.
  char field[] =
      "A\x1b"
      "B\0\x1b";
  EXPECT_EQ(maskControlBytes(field, sizeof field), 1u);
  EXPECT_EQ(std::string(field, sizeof field - 1), "A?B\0\x1b"s);
  char cut[] = "\x1b\x1b";
  EXPECT_EQ(maskControlBytes(cut, 1), 1u);
  EXPECT_EQ(std::string(cut), "?\x1b");
}

}  // namespace
