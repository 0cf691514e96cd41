// PCL tokenizer and picture names: how bytes split into text, sequences,
// parameters and data; which file each picture goes to.

#include <gtest/gtest.h>

#include <string>

#include "render/render.h"

namespace {

// Writes what the tokenizer hands on as text: T(text) S(code)
// P(prefix group letter value, s for a sign, ! for the last) D(data), and ;
// for a sequence end.
class Trace : public PclHandler {
 public:
  std::string out;
  void text(const unsigned char* bytes, size_t count) override { piece('T', bytes, count); }
  void shortEscape(char code) override { add(std::string("S(") + code + ")"); }
  void parameter(const PclParameter& p) override {
    char text[64];
    snprintf(text, sizeof text, "P(%c%c%c%g%s%s)", p.prefix, p.group != 0 ? p.group : '_', p.letter,
             p.value, p.hasSign ? "s" : "", p.last ? "!" : "");
    add(text);
  }
  void data(const PclParameter&, const unsigned char* bytes, size_t count) override {
    piece('D', bytes, count);
  }
  void sequenceEnd() override { add(";"); }

 private:
  // Text and data that come in several pieces are joined, so that any
  // split of the input gives the same trace.
  void piece(char kind, const unsigned char* bytes, size_t count) {
    std::string part(reinterpret_cast<const char*>(bytes), count);
    if (last_ == kind) {
      out.insert(out.size() - 1, part);
    } else {
      out += std::string(1, kind) + "(" + part + ")";
    }
    last_ = kind;
  }
  void add(const std::string& text) {
    out += text;
    last_ = 0;
  }
  char last_ = 0;
};

std::string tokens(const std::string& bytes, size_t piece = 0) {
  Trace trace;
  PclTokenizer tokenizer(&trace);
  if (piece == 0) piece = bytes.size() + 1;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    tokenizer.feed(reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                   std::min(piece, bytes.size() - at));
  }
  return trace.out;
}

}  // namespace

TEST(PclTokenizer, SequencesParametersAndData) {
  struct Case {
    const char* bytes;
    const char* expected;
  } cases[] = {
      {"ab\x1b"
       "E\x1b"
       "9x",
       "T(ab)S(E)S(9)T(x)"},
      {"\x1b&l5.2235c73F", "P(&lC5.2235)P(&lF73!);"},
      {"\x1b(10U\x1b(s16.67h8.50V", "P((_U10!);P((sH16.67)P((sV8.5!);"},
      {"\x1b&lE\x1b&ar1L", "P(&lE0!);P(&aR0)P(&aL1!);"},      // a missing value is 0
      {"\x1b*p+37X\x1b*p-5.5Y", "P(*pX37s!);P(*pY-5.5s!);"},  // signs: relative moves
      {"\x1b*b3WA\x1b"
       "Bz",
       "P(*bW3!)D(A\x1b"
       "B);T(z)"},  // data may hold ESC
      {"\x1b&p2x\x1b\x1b"
       "3Y",
       "P(&pX2)D(\x1b\x1b)P(&pY3!);"},  // data inside a chain
      {"\x1b*c12\nA", ";T(\nA)"},       // not PCL: the sequence is dropped, the byte is text
      {"\x1b*t999999999999999999R", "P(*tR1e+09!);"},  // clipped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokens(c.bytes), c.expected) << c.bytes;
    EXPECT_EQ(tokens(c.bytes, 1), c.expected) << c.bytes;  // byte by byte
  }
}

TEST(PclTokenizer, PictureNames) {
  struct Case {
    const char* pattern;
    int page;
    const char* name;
  } cases[] = {
      {"SIDE", 1, "SIDE-1.png"},       {"side.png", 12, "side-12.png"},
      {"Side.PNG", 2, "Side-2.png"},   {"p%03d.png", 7, "p007.png"},
      {"p%d.png", 1234, "p1234.png"},  {"100%%-%d.png", 3, "100%-3.png"},
      {"a.png.png", 1, "a.png-1.png"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(validPngPattern(c.pattern)) << c.pattern;
    EXPECT_EQ(pngPageName(c.pattern, c.page), c.name) << c.pattern;
  }
  for (const char* bad : {"a%s", "%d%d", "%x.png", "%10d", "%"}) {
    EXPECT_FALSE(validPngPattern(bad)) << bad;
  }
}
