// Character sets: the printer's symbol sets (which character each byte
// prints), UTF-8, and the reader that takes a text file the way the host
// holds it (Unix line ends, UTF-8) and hands the engine the same bytes a
// DOS file of that text would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Symbol sets -----------------------------------------------------------------

// The characters of one PCL symbol set: what each byte prints, and the byte
// that prints a character.
struct SymbolSet;

// The PCL value of a symbol-set name: number x 32 + (letter - 64), so "10U"
// gives 341 and "8u" 277. Returns 0 for text that is no such name.
uint16_t symbolSetValue(const char* name);

// The table of symbol set `value` (341 10U, 277 8U, 14 0N, 373 12U, 78 2N,
// 302 9N, 629 19U, 21 0U), or null when no table is known for it. The
// tables come from the C library's character set conversion, with the few
// places where the printer set differs from it filled in here; each is made
// once, on first use.
const SymbolSet* findSymbolSet(uint16_t value);

// The Unicode character that byte `byte` prints in `set`, or 0 when the
// byte prints nothing there (a control code of the set).
char32_t symbolSetChar(const SymbolSet* set, uint8_t byte);

// The character byte `byte` prints as transparent print data, where the
// control codes of the set print too: the PC sets' graphics at 1..31 (an
// arrow for ESC). 0 when the set has no glyph there.
char32_t symbolSetGlyph(const SymbolSet* set, uint8_t byte);

// The byte that prints `character` in `set` as plain text, or 0 when the set
// lacks it. Bytes that the printer or the page engine takes as control codes
// are never given. Characters below 128 are their own byte.
uint8_t symbolSetByte(const SymbolSet* set, char32_t character);

// The ASCII character that stands for `character` where a set lacks it:
// what the C library's conversion to ASCII with transliteration gives for
// it (under the C.UTF-8 locale's rules, whatever the program's locale),
// when that is one character or one character repeated, taken once: "-"
// for an en or em dash, straight quotes for curly ones, "o" for "ø", "l"
// for "ł". "?" when it gives more ("EUR" for the euro sign) or nothing
// (Cyrillic, CJK). Characters below 128 are themselves. Each character is
// looked up once; safe to call from several threads.
char transliterated(char32_t character);

// The byte that prints `character` in `set` as plain text: symbolSetByte,
// else the byte of its transliterated character, so never 0 but for
// character 0 (a null set: ASCII and "?").
uint8_t printerByte(const SymbolSet* set, char32_t character);

// UTF-8 ----------------------------------------------------------------------

// Decodes the UTF-8 sequence at `text` (`length` bytes available). Returns
// the bytes it takes (1 to 4) with the character in `*character`, 0 when
// the bytes there are not a well-formed sequence (overlong forms, surrogates
// and values past U+10FFFF are not), and -1 when they are the start of one
// that `length` cuts short.
int decodeUtf8(const unsigned char* text, size_t length, char32_t* character);

// True when `length` bytes are well-formed UTF-8 holding at least one
// multi-byte character. With `cutAtEnd` a sequence cut short at the very
// end counts as well-formed (the text goes on behind it).
bool isUtf8Text(const unsigned char* text, size_t length, bool cutAtEnd);

// `text` in the printer's set when it is UTF-8 text (isUtf8Text): each
// character becomes the byte that prints it (printerByte: a character the
// set lacks prints as its transliteration, or "?").
// Any other text, or a null set, comes back unchanged.
std::string toPrinterText(const std::string& text, const SymbolSet* set);

// Host text reader -------------------------------------------------------------

// Reads a text file the way the host holds it. Per file: when the first
// line end is a bare LF, every bare LF becomes CR LF; when the file starts
// with a UTF-8 byte-order mark, or its first 64 KiB are UTF-8 text, each
// character becomes the byte that prints it in the symbol set (printerByte:
// a lacking one its transliteration or "?", the mark dropped, bytes that are not UTF-8 passed on as they
// stand). Text with DOS line ends and without UTF-8 comes through
// unchanged. A null set reads every file without character conversion.
class HostTextReader {
 public:
  HostTextReader() = default;
  ~HostTextReader();
  HostTextReader(const HostTextReader&) = delete;
  HostTextReader& operator=(const HostTextReader&) = delete;

  // Starts on the open DOS handle `handle` (not taken over: the caller
  // closes it) and reads its first 64 KiB. Without `lineEnds` the line ends
  // are left as they are (the page engine takes a bare LF itself). Returns
  // false when the buffers cannot be had.
  bool open(int16_t handle, const SymbolSet* set, bool lineEnds = true);

  // Up to `count` bytes of the converted text into `out`. As a DOS read:
  // fewer than `count` only at the end of the file; 0 after it.
  int32_t read(char* out, size_t count);

  bool unixLineEnds() const { return lineEnds_ == LineEnds::Unix; }
  bool utf8() const { return utf8_; }

 private:
  enum class LineEnds { Unknown, Dos, Unix };

  bool fillRaw();
  size_t convertCharacters(char* out, size_t room);
  size_t convertLineEnds(const char* in, size_t length, char* out, size_t room, size_t* taken);

  int16_t handle_ = -1;
  const SymbolSet* set_ = nullptr;
  bool utf8_ = false;
  LineEnds lineEnds_ = LineEnds::Unknown;
  bool endOfFile_ = false;
  bool lastWasReturn_ = false;  // the last byte handed on was a CR

  unsigned char* raw_ = nullptr;  // bytes read from the file, not yet converted
  size_t rawStart_ = 0;
  size_t rawEnd_ = 0;
  char* stage_ = nullptr;  // characters converted, line ends not yet
  size_t stageStart_ = 0;
  size_t stageEnd_ = 0;
};

// Host names ------------------------------------------------------------------

// True for a control byte: 0..31 and 127.
inline bool isControlByte(unsigned char byte) { return byte < 32 || byte == 127; }

// Replaces each control byte of `text` (up to its NUL or `size` bytes) with
// "?", in place, so that host text put on the paper (a file name in a
// title or header line) carries no printer command. Returns how many were
// replaced.
size_t maskControlBytes(char* text, size_t size);

// The NUL-terminated host text `text` as the console shows it: each control
// byte in caret notation ("^[" for ESC, "^J" for a line feed, "^?" for
// DEL), every other byte as it is.
std::string consoleText(const char* text);
