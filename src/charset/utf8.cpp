// UTF-8: decoding one character, telling UTF-8 text from other bytes, and
// turning a short UTF-8 text into the printer's symbol set.

#include "charset/charset.h"

// Returns the count of bytes taken and stores the character, 0 for a malformed sequence, or -1
// when `length` ends before a sequence that could still be well-formed is complete.
int decodeUtf8(const unsigned char* text, size_t length, char32_t* character) {
  if (length == 0) return -1;
  const unsigned char lead = text[0];
  if (lead < 0x80) {
    *character = lead;
    return 1;
  }
  int size;
  char32_t value;
  char32_t least;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and 0xF5 up only values past 0x10FFFF, so
  // these ranges leave them to the `return 0` below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    value = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    value = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    value = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < size; ++i) {
    if (static_cast<size_t>(i) >= length) {
      // Cut short: the bytes so far must still be able to start a
      // well-formed sequence.
      if (i == 1) return -1;
      // With the missing bits all 0 or all 1, `partial` and `most` bound every completion; for E0
      // 80, partial is 0 and most is 63, below 0x800, so it is malformed, not cut short.
      char32_t partial = value << (6 * (size - i));
      char32_t most = partial | ((char32_t{1} << (6 * (size - i))) - 1);
      if (most < least || (partial >= 0xD800 && partial <= 0xDFFF) || partial > 0x10FFFF) return 0;
      return -1;
    }
    if ((text[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (text[i] & 0x3F);
  }
  if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  *character = value;
  return size;
}

bool isUtf8Text(const unsigned char* text, size_t length, bool cutAtEnd) {
  bool multiByte = false;
  size_t i = 0;
  while (i < length) {
    if (text[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t character;
    int taken = decodeUtf8(text + i, length - i, &character);
    // A sequence cut short counts only at the end, and only when `cutAtEnd` is set and a
    // multi-byte character came before it.
    if (taken < 0) return cutAtEnd && multiByte;
    if (taken == 0) return false;
    multiByte = true;
    i += static_cast<size_t>(taken);
  }
  // Plain ASCII is not reported as UTF-8.
  return multiByte;
}

std::string toPrinterText(const std::string& text, const SymbolSet* set) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (set == nullptr || !isUtf8Text(bytes, text.size(), false)) return text;
  std::string printed;
  size_t i = 0;
  while (i < text.size()) {
    char32_t character;
    int taken = decodeUtf8(bytes + i, text.size() - i, &character);
    if (taken <= 0) {
      printed.push_back(text[i++]);
      continue;
    }
    // The set's own byte, else that of the character's ASCII transliteration.
    printed.push_back(static_cast<char>(printerByte(set, character)));
    i += static_cast<size_t>(taken);
  }
  return printed;
}
