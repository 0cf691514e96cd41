// Fuzz target: the environment tokenizer. Any text the FOLIAN variable can
// hold (shorter than 128 characters) is split into option tokens until it
// is used up or a word is not an option.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/driver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The run driver keeps the variable only when it is shorter than 128
  // characters, and the value ends at its first NUL.
  if (size >= kEnvironmentOptionsLimit) size = kEnvironmentOptionsLimit - 1;
  size_t length = strnlen(reinterpret_cast<const char*>(data), size);
  // Exact-size heap copies, so that any read or write past the text or
  // the 128-byte token is caught.
  std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), data, length);
  text[length] = '\0';
  std::unique_ptr<char[]> token(new char[128]);

  const char* cursor = text.get();
  // Every token takes at least two characters of the text, so the loop
  // ends within length / 2 + 1 calls; more is a tokenizer that stalls.
  for (size_t calls = 0;; ++calls) {
    if (calls > length / 2 + 1) {
      std::fprintf(stderr, "nextEnvOption does not advance\n");
      std::abort();
    }
    int result = nextEnvOption(&cursor, token.get());
    if (result == -1 || result == -2) {
      if (cursor != nullptr) {
        std::fprintf(stderr, "nextEnvOption ended with a cursor left\n");
        std::abort();
      }
      break;
    }
    if (result != 0) {
      std::fprintf(stderr, "nextEnvOption returned %d\n", result);
      std::abort();
    }
    // A token is "/", a letter and its value, NUL-terminated in its room.
    size_t tokenLength = strnlen(token.get(), 128);
    if (tokenLength < 2 || tokenLength == 128 || token[0] != '/') {
      std::fprintf(stderr, "nextEnvOption made a malformed token\n");
      std::abort();
    }
    if (cursor == nullptr) break;
    if (cursor < text.get() || cursor > text.get() + length) {
      std::fprintf(stderr, "nextEnvOption moved the cursor out of the text\n");
      std::abort();
    }
  }
  return 0;
}
