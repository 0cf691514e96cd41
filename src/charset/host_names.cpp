// Text that comes from the host rather than from the user's own options
// (file names, the directory the run is in): on the paper and on the
// console its control bytes are shown, never obeyed, so that a file named
// with printer commands or terminal controls cannot send them.

#include <cstddef>
#include <string>

#include "charset/charset.h"

size_t maskControlBytes(char* text, size_t size) {
  size_t replaced = 0;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    if (isControlByte(static_cast<unsigned char>(text[i]))) {
      text[i] = '?';
      ++replaced;
    }
  }
  return replaced;
}

std::string consoleText(const char* text) {
  std::string shown;
  for (const char* p = text; *p != '\0'; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (!isControlByte(byte)) {
      shown += *p;
    } else {
      shown += '^';
      shown += static_cast<char>(byte == 127 ? '?' : byte + 64);
    }
  }
  return shown;
}
