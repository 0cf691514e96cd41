// Collation weights and compareNames: the path orders, the folded letters
// and the bytes that sort before everything.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "files/files.h"

namespace {

// The weight each byte must have, written out from the rules of the table
// rather than copied from it.
int expectedWeight(int byte) {
  if (byte == 0x00) return 0x00;
  if (byte <= 0x20 || byte == 0x5F || byte == 0x7F) return 0x20;
  if (byte == 0x5C) return 0x2F;
  if (byte >= 'a' && byte <= 'z') return byte - 0x20;
  if (byte < 0x80) return byte;
  struct Fold {
    int first, last;
    char plain;
  };
  static const Fold folds[] = {
      {0x80, 0x80, 'C'}, {0x81, 0x81, 'U'}, {0x82, 0x82, 'E'}, {0x83, 0x86, 'A'}, {0x87, 0x87, 'C'},
      {0x88, 0x8A, 'E'}, {0x8B, 0x8D, 'I'}, {0x8E, 0x8F, 'A'}, {0x90, 0x90, 'E'}, {0x91, 0x92, 'A'},
      {0x93, 0x95, 'O'}, {0x96, 0x97, 'U'}, {0x98, 0x98, 'Y'}, {0x99, 0x99, 'O'}, {0x9A, 0x9A, 'U'},
      {0x9B, 0x9F, '$'}, {0xA0, 0xA0, 'A'}, {0xA1, 0xA1, 'I'}, {0xA2, 0xA2, 'O'}, {0xA3, 0xA3, 'U'},
      {0xA4, 0xA5, 'N'}, {0xA8, 0xA8, '?'}, {0xAD, 0xAD, '!'}, {0xAE, 0xAF, '"'}, {0xE1, 0xE1, 'S'},
  };
  for (const Fold& fold : folds) {
    if (byte >= fold.first && byte <= fold.last) return fold.plain;
  }
  return static_cast<int8_t>(byte);  // negative: sorts first
}

TEST(NameCollation, EveryWeightFollowsTheTable) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(nameCollation[byte], expectedWeight(byte)) << "byte 0x" << std::hex << byte;
  }
}

TEST(CompareNames, OrdersPathsAndFoldedNames) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      // "." weighs below the backslash, the backslash below letters.
      {"C:\\A.TXT", "C:\\A\\B.TXT", -1},
      {"C:\\A\\Z.TXT", "C:\\AB.TXT", -1},
      {"C:\\A\\B.TXT", "C:\\A.TXT", 1},
      // "_" and control characters weigh as a space.
      {"C:\\X\\A_B.TXT", "C:\\X\\A-B.TXT", -1},
      {"A_B", "A B", 0},
      {"A\tB", "A_B", 0},
      {"A\x7F"
       "B",
       "A B", 0},
      // Case and the backslash / slash spelling do not matter.
      {"readme.txt", "README.TXT", 0},
      {"C:\\A\\B", "c:/a/b", 0},
      // Accented letters weigh as their plain letters.
      {"\x82t\x82", "ETE", 0},
      {"\x87"
       "A",
       "CA", 0},
      {"\x81"
       "BER",
       "UBER", 0},
      {"\xE1", "S", 0},
      {"\x9B", "$", 0},
      // A shorter text sorts first; the end weighs below a space.
      {"AB", "ABC", -1},
      {"AB", "AB ", -1},
      {"", "", 0},
      {"", "A", -1},
      // Bytes of weight 0x80 and above sort before everything, the end of
      // a text included.
      {"A\xB0", "A", -1},
      {"\xFF", "", -1},
      {"\xB0", "\x01", -1},
      {"\xB0", "\xB1", -1},
      {"A\xC4"
       "Z",
       "A\xC4"
       "A",
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareNames(c.a, c.b), c.result) << c.a << " / " << c.b;
    EXPECT_EQ(compareNames(c.b, c.a), -c.result) << c.b << " / " << c.a;
  }
}

TEST(CompareNames, StopsAfter32767Positions) {
  std::string a(32767, 'X');
  std::string b = a;
  a += 'A';
  b += 'B';
  EXPECT_EQ(compareNames(a.c_str(), b.c_str()), 0);
  a.erase(32766);
  a += 'A';
  b.erase(32766);
  b += 'B';
  EXPECT_EQ(compareNames(a.c_str(), b.c_str()), -1);
}

}  // namespace
