// Highlighted text: the file's bytes as the engine reads them, each with its
// print style beside it. Whole source lines go to the highlighter in the
// characters they print as, so every printed byte gets the style of the
// character it stands for, and the definition's state runs through the file
// from its first line, whatever part of it the run prints.

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "charset/charset.h"
#include "dos/dos.h"
#include "engine/engine.h"
#include "engine/internal.h"
#include "highlight/highlight.h"
#include "settings/settings.h"

namespace {

// The longest piece of a line highlighted as one line: a longer line (a
// minified script, a data dump) is highlighted piece by piece, the state
// carried from piece to piece, so that neither memory nor the time the
// highlighter takes on a line grows with it.
constexpr size_t kLineChunk = 16384;
constexpr size_t kBufferSize = 2 * kLineChunk;
// The most of a first line read to choose the language by.
constexpr size_t kFirstLineRoom = 1024;

struct Highlighted {
  HostTextReader* reader = nullptr;
  bool plainFile = false;  // the language is not known after all: every byte plain
  bool endOfFile = false;
  bool afterReturn = false;  // the last line ended with CR: an LF now is its CR LF
  size_t start = 0;          // next byte to hand out
  size_t styledEnd = 0;      // bytes up to here have their styles
  size_t fill = 0;           // bytes read
  uint8_t table[kSyntaxStyleCount] = {};
  char16_t unicode[256] = {};  // the character each printer byte stands for
  char text[kBufferSize];
  uint8_t styles[kBufferSize];
  char16_t line[kLineChunk];
};
Highlighted* state = nullptr;

// The language of the file about to be composed; empty for none.
std::string fileLanguage;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The characters the printer's bytes print as; control bytes and ASCII
// stand for themselves, a byte the set has no character for is U+FFFD.
void fillUnicode(char16_t* unicode) {
  const SymbolSet* set = findSymbolSet(symbolSetValue(settings.fontSymbolSet));
  for (int byte = 0; byte < 256; ++byte) {
    char32_t c = byte;
    if (byte >= 0x80) c = set != nullptr ? symbolSetChar(set, static_cast<uint8_t>(byte)) : byte;
    unicode[byte] = c == 0 || c > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(c);
  }
}

// Gives the next line (or piece of a line, or the LF of a CR LF) its
// styles. Returns false at the end of the file.
bool styleNextLine() {
  Highlighted& h = *state;
  // The bytes not yet handed out move to the front only when a whole piece
  // would no longer fit behind them: once in a piece's worth of text.
  if (h.start > kBufferSize - kLineChunk) {
    std::memmove(h.text, h.text + h.start, h.fill - h.start);
    h.fill -= h.start;
    h.styledEnd -= h.start;
    h.start = 0;
  }
  const size_t lineStart = h.styledEnd;
  size_t scanned = lineStart;
  size_t lineEnd;
  bool terminated = false;
  for (;;) {
    const size_t limit = std::min(h.fill, lineStart + kLineChunk);
    const char* found = std::find_if(h.text + scanned, h.text + limit, isLineEnd);
    if (found != h.text + limit) {
      lineEnd = static_cast<size_t>(found - h.text);
      terminated = true;
      break;
    }
    scanned = limit;
    if (limit == lineStart + kLineChunk) {
      lineEnd = limit;
      break;
    }
    if (h.endOfFile) {
      if (h.fill == lineStart) return false;
      lineEnd = h.fill;
      break;
    }
    const size_t room = kBufferSize - h.fill;
    int32_t got = h.reader->read(h.text + h.fill, room);
    if (got < 0) got = 0;
    if (static_cast<size_t>(got) < room) h.endOfFile = true;
    h.fill += static_cast<size_t>(got);
  }
  if (terminated && lineEnd == lineStart && h.text[lineEnd] == '\n' && h.afterReturn) {
    // The LF of a CR LF: no line of its own.
    h.styles[lineEnd] = kStylePlain;
    h.styledEnd = lineEnd + 1;
    h.afterReturn = false;
    return true;
  }
  const size_t length = lineEnd - lineStart;
  if (h.plainFile) {
    std::memset(h.styles + lineStart, kStylePlain, length);
  } else {
    const auto* bytes = reinterpret_cast<const uint8_t*>(h.text + lineStart);
    for (size_t i = 0; i < length; ++i) h.line[i] = h.unicode[bytes[i]];
    highlightLine(h.line, length, h.styles + lineStart);
  }
  h.styledEnd = lineEnd;
  h.afterReturn = false;
  if (terminated) {
    h.afterReturn = h.text[lineEnd] == '\r';
    h.styles[lineEnd] = kStylePlain;
    h.styledEnd = lineEnd + 1;
  }
  return true;
}

}  // namespace

void setFileLanguage(const std::string& language) { fileLanguage = language; }

std::string chooseFileLanguage(const char* fileName, int16_t handle) {
  const PrintSettings& s = settings;
  if (s.highlightMode == kHighlightNamed) return s.highlightLanguage;
  if (s.highlightMode != kHighlightByName) return "";
  std::string language = languageForFileName(fileName);
  if (!language.empty() || handle < 0) return language;
  // The first line, read as the engine reads it; then the file is back at
  // its start.
  char text[kFirstLineRoom];
  int32_t got = 0;
  {
    HostTextReader reader;
    if (reader.open(handle, findSymbolSet(symbolSetValue(s.fontSymbolSet)), false)) {
      got = reader.read(text, sizeof text);
    }
  }
  dosSeek(handle, 0, 0);
  if (got <= 0) return "";
  const char* end = std::find_if(text, text + got, isLineEnd);
  return languageForFirstLine(std::string(text, static_cast<size_t>(end - text)));
}

bool beginHighlightedFile(HostTextReader* reader) {
  if (fileLanguage.empty()) return false;
  if (state == nullptr) state = new (std::nothrow) Highlighted;
  if (state == nullptr) return false;
  Highlighted& h = *state;
  h.reader = reader;
  h.endOfFile = false;
  h.afterReturn = false;
  h.start = h.styledEnd = h.fill = 0;
  printStyleTable(settings.highlightColour != 0, h.table);
  fillUnicode(h.unicode);
  h.plainFile = !startHighlighting(fileLanguage, h.table);
  return true;
}

int32_t readHighlighted(char* out, uint8_t* styles, size_t count) {
  Highlighted& h = *state;
  size_t made = 0;
  while (made < count) {
    if (h.start < h.styledEnd) {
      size_t n = std::min(h.styledEnd - h.start, count - made);
      std::memcpy(out + made, h.text + h.start, n);
      std::memcpy(styles + made, h.styles + h.start, n);
      h.start += n;
      made += n;
      continue;
    }
    if (!styleNextLine()) break;
  }
  return static_cast<int32_t>(made);
}

void releaseHighlightedText() {
  delete state;
  state = nullptr;
  fileLanguage.clear();
}
