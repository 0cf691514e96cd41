// Characters a symbol set lacks: the one ASCII character the C library's
// transliteration gives for them ("-" for a dash, straight quotes for
// curly ones, "o" for "ø"), else "?". Each character is looked up once.

#include <iconv.h>
#include <locale.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "charset/charset.h"

namespace {

// What the lookups found so far: 0 not yet looked up, else the character.
// Characters of the first plane, by far the most common, are kept in a
// table that is read without a lock.
constexpr char32_t kTablePlane = 0x10000;
std::atomic<uint8_t> firstPlane[kTablePlane];
std::mutex lookupMutex;                   // guards the converter and `otherPlanes`
std::map<char32_t, uint8_t> otherPlanes;  // the rest, rare in text

// The conversion to ASCII with transliteration. The C library takes the
// transliterations from the thread's locale; they are read under C.UTF-8,
// which has the usual ones, so that every locale (and the C locale the
// tests pin) prints the same.
uint8_t lookUp(char32_t character) {
  static iconv_t converter = iconv_open("ASCII//TRANSLIT", "UTF-32LE");
  static locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (converter == reinterpret_cast<iconv_t>(-1)) return '?';
  const unsigned char in[4] = {
      static_cast<unsigned char>(character), static_cast<unsigned char>(character >> 8),
      static_cast<unsigned char>(character >> 16), static_cast<unsigned char>(character >> 24)};
  char out[16];
  char* inPointer = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
  size_t inLeft = sizeof in;
  char* outPointer = out;
  size_t outLeft = sizeof out;
  locale_t previous = utf8Locale != static_cast<locale_t>(0) ? uselocale(utf8Locale) : nullptr;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  const size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  if (previous != nullptr) uselocale(previous);
  const size_t length = sizeof out - outLeft;
  if (converted == static_cast<size_t>(-1) || inLeft != 0 || length == 0) return '?';
  // One character, or one character repeated ("--" for an em dash), is
  // taken once; a longer text ("EUR") does not fit the one column.
  for (size_t i = 1; i < length; ++i) {
    if (out[i] != out[0]) return '?';
  }
  const unsigned char c = static_cast<unsigned char>(out[0]);
  // "$", "~" and "_" are the codes of the title and header templates, and
  // a title's text is converted before its template is read: a job title
  // in fullwidth forms must not gain codes (or a second line) this way.
  if (c == '$' || c == '~' || c == '_') return '?';
  return c >= 32 && c < 127 ? c : '?';
}

}  // namespace

char transliterated(char32_t character) {
  if (character < 128) return static_cast<char>(character);
  if (character < kTablePlane) {
    uint8_t known = firstPlane[character].load(std::memory_order_relaxed);
    if (known == 0) {
      std::lock_guard<std::mutex> lock(lookupMutex);
      known = lookUp(character);
      firstPlane[character].store(known, std::memory_order_relaxed);
    }
    return static_cast<char>(known);
  }
  std::lock_guard<std::mutex> lock(lookupMutex);
  auto found = otherPlanes.find(character);
  if (found != otherPlanes.end()) return static_cast<char>(found->second);
  const uint8_t known = character <= 0x10FFFF ? lookUp(character) : '?';
  otherPlanes.emplace(character, known);
  return static_cast<char>(known);
}

uint8_t printerByte(const SymbolSet* set, char32_t character) {
  const uint8_t byte = symbolSetByte(set, character);
  if (byte != 0 || character == 0) return byte;
  return symbolSetByte(set, static_cast<unsigned char>(transliterated(character)));
}
