// Character sets: the printer symbol sets, UTF-8 decoding and detection,
// and the host text reader at its buffer boundaries.

#include "charset/charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "dos/dos.h"
#include "support/run.h"

namespace {

const SymbolSet* set(const char* name) { return findSymbolSet(symbolSetValue(name)); }

TEST(SymbolSets, NamesAndValues) {
  EXPECT_EQ(symbolSetValue("10U"), 341);
  EXPECT_EQ(symbolSetValue("8u"), 277);
  EXPECT_EQ(symbolSetValue("0N"), 14);
  EXPECT_EQ(symbolSetValue("2047V"), 65526);
  for (const char* bad : {"", "U", "10", "10W", "10UU", "2048A", "1 0U"}) {
    EXPECT_EQ(symbolSetValue(bad), 0) << bad;
  }
  EXPECT_EQ(findSymbolSet(symbolSetValue("11Q")), nullptr);
  EXPECT_EQ(findSymbolSet(0), nullptr);
}

TEST(SymbolSets, TheByteThatPrintsEachCharacter) {
  struct Case {
    const char* set;
    char32_t character;
    uint8_t byte;  // 0: the set lacks it
  } cases[] = {
      {"10U", U'é', 0x82}, {"10U", U'│', 0xB3}, {"10U", U'╔', 0xC9}, {"10U", U'α', 0xE0},
      {"10U", U'≤', 0xF3}, {"10U", U'€', 0},    {"10U", U'中', 0},   {"10U", U'☺', 0x01},
      {"10U", U'⌂', 0x7F}, {"10U", U'§', 0x15}, {"10U", U'•', 0},  // only at 7, a control code
      {"12U", U'é', 0x82}, {"12U", U'Ø', 0x9D}, {"12U", U'§', 0xF5}, {"8U", U'é', 0xC5},
      {"8U", U'’', 0x27},  {"8U", U'ß', 0xDE},  {"0N", U'é', 0xE9},  {"0N", U'│', 0},
      {"2N", U'ł', 0xB3},  {"9N", U'€', 0xA4},  {"19U", U'€', 0x80}, {"19U", U'“', 0x93},
      {"0U", U'é', 0},     {"0U", U'A', 'A'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbolSetByte(set(c.set), c.character), c.byte)
        << c.set << " U+" << std::hex << static_cast<unsigned>(c.character);
  }
}

TEST(SymbolSets, TheCharacterEachBytePrints) {
  struct Case {
    const char* set;
    uint8_t byte;
    char32_t character;  // 0: a control code of the set
  } cases[] = {
      {"10U", 0x82, U'é'}, {"10U", 0xC4, U'─'}, {"10U", 0x03, U'♥'}, {"10U", 0x0A, 0},
      {"10U", 0x1B, 0},    {"10U", 0x00, 0},    {"10U", 0xFE, U'■'}, {"8U", 0x85, 0},
      {"8U", 0xC5, U'é'},  {"8U", 0x60, U'‘'},  {"0N", 0x90, 0},     {"0N", 0xE9, U'é'},
      {"12U", 0xD5, U'ı'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbolSetChar(set(c.set), c.byte), c.character)
        << c.set << " byte " << static_cast<int>(c.byte);
  }
}

TEST(Utf8, DecodesWellFormedSequencesOnly) {
  struct Case {
    std::string bytes;
    int taken;
    char32_t character;
  } cases[] = {
      {"A", 1, U'A'},
      {"\xc3\xa9", 2, U'é'},
      {"\xe2\x94\x82", 3, U'│'},
      {"\xf0\x9f\x98\x80", 4, U'\U0001F600'},
      {"\xc3", -1, 0},             // cut short
      {"\xe2\x94", -1, 0},         // cut short
      {"\xc0\xaf", 0, 0},          // overlong
      {"\xe0\x80\xaf", 0, 0},      // overlong
      {"\xe0\x80", 0, 0},          // can only become overlong
      {"\xed\xa0\x80", 0, 0},      // surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\x82", 0, 0},              // a continuation byte alone
      {"\xc3(", 0, 0},
  };
  for (const Case& c : cases) {
    char32_t character = 0;
    int taken = decodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
                           &character);
    EXPECT_EQ(taken, c.taken) << c.bytes;
    if (taken > 0) {
      EXPECT_EQ(character, c.character) << c.bytes;
    }
  }
}

TEST(Utf8, TellsUtf8TextFromOtherBytes) {
  auto is = [](const std::string& text, bool cutAtEnd) {
    return isUtf8Text(reinterpret_cast<const unsigned char*>(text.data()), text.size(), cutAtEnd);
  };
  EXPECT_TRUE(is("caf\xc3\xa9", false));
  EXPECT_FALSE(is("plain ASCII", false));  // no multi-byte character
  EXPECT_FALSE(is("caf\x82", false));      // code page 437
  EXPECT_FALSE(is("caf\xc3\xa9 \xe9", false));
  EXPECT_TRUE(is("caf\xc3\xa9 \xe2\x94", true));  // the window cuts the last one
  EXPECT_FALSE(is("caf\xc3\xa9 \xe2\x94", false));
}

TEST(Utf8, PrinterTextOfOptionsAndNames) {
  const SymbolSet* pc = set("10U");
  EXPECT_EQ(toPrinterText("R\xc3\xa9sum\xc3\xa9 \xe4\xb8\xad", pc), "R\x82sum\x82 ?");
  // A dash and curly quotes the set lacks: their ASCII forms.
  EXPECT_EQ(toPrinterText("\xe2\x80\x9c"
                          "A\xe2\x80\x9d \xe2\x80\x94 \xc5\x82\xc3\xb8"
                          "d\xc5\xba",
                          pc),
            "\"A\" - lodz");
  EXPECT_EQ(toPrinterText("caf\x82", pc), "caf\x82");  // not UTF-8: unchanged
  EXPECT_EQ(toPrinterText("caf\xc3\xa9", nullptr), "caf\xc3\xa9");
}

TEST(Transliteration, CharactersASetLacksPrintAsOneAsciiCharacterOrQuestionMark) {
  struct Case {
    char32_t character;
    const char* set;
    char expected;
  } cases[] = {
      {U'\u2013', "10U", '-'},                                // en dash
      {U'\u2014', "10U", '-'},                                // em dash: "--" taken once
      {U'\u2026', "10U", '.'},                                // ellipsis: "..." taken once
      {U'\u201C', "10U", '"'},                                // curly double quotes
      {U'\u201D', "10U", '"'},     {U'\u2018', "10U", '\''},  // curly single quotes
      {U'\u2019', "10U", '\''},    {U'\u00F8', "10U", 'o'},   // o with stroke: not in code page 437
      {U'\u00D8', "10U", 'O'},     {U'\u0142', "10U", 'l'},   // l with stroke
      {U'\u0142', "0N", 'l'},                                 // the same in Latin-1
      {U'\u20AC', "10U", '?'},      // euro sign: "EUR" does not fit one column
      {U'\u2122', "10U", '?'},      // trade mark: "(TM)"
      {U'\u042F', "10U", '?'},      // Cyrillic
      {U'\u4E2D', "10U", '?'},      // CJK
      {U'\U0001F600', "10U", '?'},  // beyond the first plane
      {U'\u200B', "10U", '?'},      // zero width space: nothing
      {U'\u0085', "10U", '?'},      // a control code
      {U'\uFF04', "10U", '?'},      // fullwidth dollar: never a template code
      {U'\uFF5E', "10U", '?'},      // fullwidth tilde: never a title's line end
      {U'\uFF3F', "10U", '?'},      // fullwidth low line
  };
  for (const Case& c : cases) {
    const SymbolSet* s = set(c.set);
    ASSERT_EQ(symbolSetByte(s, c.character), 0)
        << std::hex << static_cast<uint32_t>(c.character) << " is in " << c.set;
    EXPECT_EQ(printerByte(s, c.character), static_cast<uint8_t>(c.expected))
        << std::hex << static_cast<uint32_t>(c.character) << " in " << c.set;
    // Asked again, from the cache, the same.
    EXPECT_EQ(printerByte(s, c.character), static_cast<uint8_t>(c.expected))
        << std::hex << static_cast<uint32_t>(c.character);
  }
  // A character the set has prints as its own byte, never transliterated.
  EXPECT_EQ(printerByte(set("10U"), U'\u00E9'), 0x82);
  EXPECT_EQ(printerByte(set("0N"), U'\u00F8'), 0xF8);
  EXPECT_EQ(printerByte(set("10U"), U'a'), 'a');
}

TEST(Transliteration, DoesNotDependOnTheProgramsLocale) {
  // The C locale has no rule for "ø"; the lookup uses its own.
  ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(transliterated(U'\u00F8'), 'o');
  EXPECT_EQ(transliterated(U'\u0141'), 'L');
}

// Reads a whole file through the host text reader, `piece` bytes a call.
std::string readThrough(const std::string& path, const SymbolSet* symbolSet, size_t piece) {
  int16_t handle = dosOpen(path.c_str(), kDosRead);
  if (handle < 0) return "<error>";
  HostTextReader reader;
  std::string all;
  if (reader.open(handle, symbolSet)) {
    std::string buffer(piece, '\0');
    for (;;) {
      int32_t n = reader.read(buffer.data(), piece);
      all.append(buffer.data(), static_cast<size_t>(n));
      if (static_cast<size_t>(n) < piece) break;
    }
  }
  dosClose(handle);
  return all;
}

std::string dosPath(const std::string& host) {
  std::string dos = "C:" + host;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// The same text read whole and a few bytes at a time, so that line ends
// and characters fall on every boundary of the reads and of the reader's
// own 64 KiB buffers.
TEST(HostTextReader, GivesTheDosTextOfTheHostText) {
  ScratchDir dir;
  std::string unixUtf8;
  std::string dosPc;
  for (int i = 0; i < 9000; ++i) {
    std::string number = std::to_string(i);
    unixUtf8 += "line " + number + " caf\xc3\xa9 \xe2\x94\x82\n";
    dosPc += "line " + number + " caf\x82 \xb3\r\n";
    if (i % 7 == 0) {
      unixUtf8 += "\n";
      dosPc += "\r\n";
    }
  }
  struct Case {
    const char* name;
    std::string host;
    std::string dos;
  } cases[] = {
      {"unix utf8", unixUtf8, dosPc},
      {"bom",
       "\xef\xbb\xbf"
       "caf\xc3\xa9\n",
       "caf\x82\r\n"},
      {"dos passes", dosPc, dosPc},
      {"first end CR LF keeps bare LF", "a\r\nb\nc\r\n", "a\r\nb\nc\r\n"},
      {"first end CR", "a\rb\nc", "a\rb\nc"},
      {"CR LF in unix text", "a\nb\r\nc\r\rd\n", "a\r\nb\r\nc\r\rd\r\n"},
      {"no line end", "abc", "abc"},
      {"lacking", "\xe4\xb8\xad\xe6\x96\x87 \xc3\xa9\n", "?? \x82\r\n"},
      {"pc bytes stay", "caf\x82\n\xb3\n", "caf\x82\r\n\xb3\r\n"},
  };
  for (const Case& c : cases) {
    dir.write("T.TXT", c.host);
    for (size_t piece : {2048, 1, 3, 65535}) {
      EXPECT_EQ(readThrough(dosPath(dir.at("T.TXT")), set("10U"), piece), c.dos)
          << c.name << ", " << piece << " bytes a read";
    }
  }
}

TEST(HostTextReader, StrayBytesLateInUtf8TextPassAsTheyStand) {
  ScratchDir dir;
  std::string text(70000, 'x');
  text.replace(10, 2, "\xc3\xa9");
  text += "\xe9\xc3\n";  // past the first 64 KiB: Latin-1 and a cut sequence
  dir.write("T.TXT", text);
  std::string expected(69999, 'x');
  expected.replace(10, 1, "\x82");
  expected += "\xe9\xc3\r\n";
  EXPECT_EQ(readThrough(dosPath(dir.at("T.TXT")), set("10U"), 2048), expected);
}

TEST(HostTextReader, WithoutATableBytesPassUnchanged) {
  ScratchDir dir;
  dir.write("T.TXT",
            "\xef\xbb\xbf"
            "caf\xc3\xa9\n");
  EXPECT_EQ(readThrough(dosPath(dir.at("T.TXT")), nullptr, 2048),
            "\xef\xbb\xbf"
            "caf\xc3\xa9\r\n");
}

}  // namespace
