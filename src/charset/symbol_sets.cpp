// Printer symbol sets: which character each byte prints in the sets FOLIAN
// knows, taken from the C library's character set conversion, with the
// places where the printer's set differs from that charset filled in here.

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "ascii/ascii.h"
#include "charset/charset.h"

struct SymbolSet {
  uint16_t value = 0;
  char32_t chars[256] = {};   // what each byte prints; 0 for a control code
  char32_t glyphs[256] = {};  // the same with the control codes' glyphs
  // (character, byte) for every character of 128 and up that prints as
  // plain text, sorted by character.
  std::vector<std::pair<char32_t, uint8_t>> bytes;
};

namespace {

// Which bytes of a set are control codes rather than glyphs.
enum class SetType {
  Type1,  // 0..31 and 128..159 are control codes (ISO-style sets)
  Type2,  // everything prints but 0, 7..15 and 27 (PC sets)
};

// A place where the printer's set prints another character than the
// charset of the C library says.
struct Difference {
  uint8_t byte;
  char32_t character;
};

struct KnownSet {
  const char* name;     // PCL name
  const char* charset;  // the C library's name for the charset
  SetType type;
  const Difference* differences;
  size_t differenceCount;
  const Difference* more = nullptr;  // a second list, where one set builds on another
  size_t moreCount = 0;
};

// The PC sets print graphics where the charset has control codes.
constexpr Difference kPcGraphics[] = {
    {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x04, U'\u2666'}, {0x05, U'\u2663'},
    {0x06, U'\u2660'}, {0x07, U'\u2022'}, {0x08, U'\u25D8'}, {0x09, U'\u25CB'}, {0x0A, U'\u25D9'},
    {0x0B, U'\u2642'}, {0x0C, U'\u2640'}, {0x0D, U'\u266A'}, {0x0E, U'\u266B'}, {0x0F, U'\u263C'},
    {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x12, U'\u2195'}, {0x13, U'\u203C'}, {0x14, U'\u00B6'},
    {0x15, U'\u00A7'}, {0x16, U'\u25AC'}, {0x17, U'\u21A8'}, {0x18, U'\u2191'}, {0x19, U'\u2193'},
    {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1C, U'\u221F'}, {0x1D, U'\u2194'}, {0x1E, U'\u25B2'},
    {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {0xFE, U'\u25A0'},
};
// Code page 850 prints other characters than the charset at a few more.
constexpr Difference kPc850[] = {
    {0x5E, U'\u02C6'},
    {0xEE, U'\u203E'},
    {0xF0, U'\u2010'},
};
// Roman-8 prints typographic quotes where ASCII has straight ones.
constexpr Difference kRoman8[] = {
    {0x27, U'\u2019'}, {0x60, U'\u2018'}, {0xA9, U'\u02CB'},
    {0xAF, U'\u20A4'}, {0xF2, U'\u00B5'}, {0xF6, U'\u2014'},
};
constexpr Difference kLatin1[] = {
    {0x5E, U'\u02C6'},
    {0x7E, U'\u02DC'},
    {0xAF, U'\u203E'},
    {0xB7, U'\u2219'},
};

constexpr KnownSet kKnownSets[] = {
    {"10U", "IBM437", SetType::Type2, kPcGraphics, std::size(kPcGraphics)},
    {"12U", "IBM850", SetType::Type2, kPcGraphics, std::size(kPcGraphics), kPc850,
     std::size(kPc850)},
    {"8U", "HP-ROMAN8", SetType::Type1, kRoman8, std::size(kRoman8)},
    {"0N", "ISO-8859-1", SetType::Type1, kLatin1, std::size(kLatin1)},
    {"2N", "ISO-8859-2", SetType::Type1, nullptr, 0},
    {"9N", "ISO-8859-15", SetType::Type1, nullptr, 0},
    {"19U", "CP1252", SetType::Type2, nullptr, 0},
    {"0U", "ANSI_X3.4-1968", SetType::Type1, nullptr, 0},
};

bool isControlCode(SetType type, unsigned byte) {
  if (type == SetType::Type1) return byte < 32 || (byte >= 128 && byte < 160) || byte == 127;
  return byte == 0 || (byte >= 7 && byte <= 15) || byte == 27;
}

// The character the C library's charset gives byte `byte`, or 0.
char32_t charsetChar(iconv_t converter, unsigned byte) {
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inPointer = in;
  size_t inLeft = 1;
  char* outPointer = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) ||
      sizeof out - outLeft != 4) {
    return 0;
  }
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

bool buildSet(const KnownSet& known, SymbolSet* set) {
  iconv_t converter = iconv_open("UTF-32LE", known.charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  set->value = symbolSetValue(known.name);
  for (unsigned byte = 0; byte < 256; ++byte) set->chars[byte] = charsetChar(converter, byte);
  iconv_close(converter);
  for (size_t i = 0; i < known.differenceCount; ++i) {
    set->chars[known.differences[i].byte] = known.differences[i].character;
  }
  for (size_t i = 0; i < known.moreCount; ++i) {
    set->chars[known.more[i].byte] = known.more[i].character;
  }
  std::copy(std::begin(set->chars), std::end(set->chars), std::begin(set->glyphs));
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (isControlCode(known.type, byte)) set->chars[byte] = 0;
  }
  // A character found at two bytes takes the one from 32 up: the graphics
  // below 32 are the PC sets' second choice.
  std::vector<std::pair<char32_t, uint8_t>> bytes;
  for (unsigned byte = 32; byte < 256 + 32; ++byte) {
    unsigned b = byte & 255;
    char32_t c = set->chars[b];
    if (c < 128) continue;  // ASCII is its own byte
    bool known_before =
        std::any_of(bytes.begin(), bytes.end(),
                    [c](const std::pair<char32_t, uint8_t>& p) { return p.first == c; });
    if (!known_before) bytes.emplace_back(c, static_cast<uint8_t>(b));
  }
  std::sort(bytes.begin(), bytes.end());
  set->bytes = std::move(bytes);
  return true;
}

}  // namespace

uint16_t symbolSetValue(const char* name) {
  if (name == nullptr) return 0;
  unsigned number = 0;
  size_t i = 0;
  for (; name[i] >= '0' && name[i] <= '9'; ++i) {
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
    if (number > 2047) return 0;
  }
  char letter = upperAscii(name[i]);
  if (i == 0 || letter < 'A' || letter > 'V' || name[i + 1] != '\0') return 0;
  return static_cast<uint16_t>(number * 32 + static_cast<unsigned>(letter - 64));
}

const SymbolSet* findSymbolSet(uint16_t value) {
  static SymbolSet sets[std::size(kKnownSets)];
  static bool built[std::size(kKnownSets)] = {};
  static std::once_flag once[std::size(kKnownSets)];
  for (size_t i = 0; i < std::size(kKnownSets); ++i) {
    if (symbolSetValue(kKnownSets[i].name) != value) continue;
    std::call_once(once[i], [i] { built[i] = buildSet(kKnownSets[i], &sets[i]); });
    return built[i] ? &sets[i] : nullptr;
  }
  return nullptr;
}

char32_t symbolSetChar(const SymbolSet* set, uint8_t byte) {
  return set != nullptr ? set->chars[byte] : 0;
}

char32_t symbolSetGlyph(const SymbolSet* set, uint8_t byte) {
  return set != nullptr ? set->glyphs[byte] : 0;
}

uint8_t symbolSetByte(const SymbolSet* set, char32_t character) {
  if (character < 128) return static_cast<uint8_t>(character);
  if (set == nullptr) return 0;
  auto found = std::lower_bound(set->bytes.begin(), set->bytes.end(),
                                std::pair<char32_t, uint8_t>(character, 0));
  if (found == set->bytes.end() || found->first != character) return 0;
  return found->second;
}
