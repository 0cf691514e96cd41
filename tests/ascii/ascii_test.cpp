// ASCII case and path pieces: only the 26 letters change case, whatever the
// byte; joins never double or drop a separator.

#include "ascii/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AsciiTest, OnlyTheTwentySixLettersChangeCase) {
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    const bool upper = i >= 'A' && i <= 'Z';
    const bool lower = i >= 'a' && i <= 'z';
    SCOPED_TRACE(i);
    EXPECT_EQ(isAsciiLetter(c), upper || lower);
    EXPECT_EQ(upperAscii(c), lower ? static_cast<char>(i - 32) : c);
    EXPECT_EQ(lowerAscii(c), upper ? static_cast<char>(i + 32) : c);
  }
}

TEST(AsciiTest, EqualIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } const cases[] = {
      {"", "", true},
      {"Folian.Txt", "FOLIAN.TXT", true},
      {"readme", "README", true},
      {"README", "READM", false},
      // '@' and '`', '[' and '{' lie 32 apart but are not letters.
      {"@[", "`{", false},
      // PC-8 letters are not folded: the host may hold any bytes.
      {"\x8e", "\x84", false},
      {"a\xe9", "A\xe9", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equalIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(AsciiTest, JoinPathAddsOneSeparator) {
  struct Case {
    const char* dir;
    const char* name;
    char separator;
    const char* joined;
  } const cases[] = {
      {"", "A.TXT", '/', "A.TXT"},
      {".", "a.txt", '/', "./a.txt"},
      {"/", "a.txt", '/', "/a.txt"},
      {"/tmp/dir", "a.txt", '/', "/tmp/dir/a.txt"},
      {"/tmp/dir/", "a.txt", '/', "/tmp/dir/a.txt"},
      {"C:\\TMP", "A.TXT", '\\', "C:\\TMP\\A.TXT"},
      {"C:\\", "A.TXT", '\\', "C:\\A.TXT"},
      // Only the separator asked for counts as one already there.
      {"C:\\TMP/", "A.TXT", '\\', "C:\\TMP/\\A.TXT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joinPath(c.dir, c.name, c.separator), c.joined) << c.dir << " + " << c.name;
  }
}

TEST(AsciiTest, UseSeparatorTurnsBothKinds) {
  std::string path = "C:/TMP\\SUB/A.TXT";
  EXPECT_TRUE(isSeparator('/') && isSeparator('\\') && !isSeparator(':'));
  useSeparator(&path, '\\');
  EXPECT_EQ(path, "C:\\TMP\\SUB\\A.TXT");
  useSeparator(&path, '/');
  EXPECT_EQ(path, "C:/TMP/SUB/A.TXT");
}

}  // namespace
