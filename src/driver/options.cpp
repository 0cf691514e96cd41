// Option reader: the options of the FOLIAN environment variable and of the
// command line, applied one by one to the settings record. An option that
// cannot be understood is refused: the reader stops there and says why.

#include <cstdio>
#include <cstring>
#include <string>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

// Room of an environment token: the environment copy is shorter than this.
constexpr size_t kTokenSize = 128;
constexpr size_t kNetworkArgsLimit = 45;  // /J value must be shorter
constexpr size_t kMacroSpecLimit = 100;   // /M value must be shorter

// Records the refusal in *error; returns false for the caller to pass on.
bool refuse(OptionError* error, Refusal refusal, char letter = '\0', const char* name = "") {
  error->refusal = refusal;
  error->letter = letter;
  error->name = name;
  return false;
}

bool outOfRange(OptionError* error, char letter) {
  return refuse(error, Refusal::OutOfRange, letter);
}

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Flags are switched on by adding 1; a flag never wraps back to off.
void switchOn(uint8_t& flag) {
  if (flag != 255) ++flag;
}

// Copies at most `limit` characters of `text` into `field` and ends it.
void copyText(char* field, const char* text, size_t limit) {
  size_t n = strnlen(text, limit);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

// The 32-bit decimal conversion of /N: blanks and tabs skipped, a sign,
// digits. A number too large for 32 bits stays too large (no wrap into the
// accepted range).
int64_t longValue(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  while (*text >= '0' && *text <= '9') {
    if (value < (int64_t{1} << 40)) value = value * 10 + (*text - '0');
    ++text;
  }
  return negative ? -value : value;
}

// Reads decimal digits at text[*i] into a 16-bit value. Returns whether
// there was a digit.
bool rangeDigits(const char* text, size_t* i, uint16_t* value) {
  *value = 0;
  bool any = false;
  while (text[*i] >= '0' && text[*i] <= '9') {
    *value = static_cast<uint16_t>(*value * 10 + (text[*i] - '0'));
    ++*i;
    any = true;
  }
  return any;
}

// /R: kind letter, first number, "-", last number.
bool applyRange(const char* value, OptionError* error) {
  PrintSettings& s = settings;
  int kind = kRangePages;
  size_t i = 0;
  switch (upperAscii(value[0])) {
    case 'C':
      kind = kRangeColumns;
      i = 1;
      break;
    case 'L':
      kind = kRangeLines;
      i = 1;
      break;
    case 'P':
      i = 1;
      break;
    default:
      break;
  }
  uint16_t first = 0;
  uint16_t last = 0;
  bool toLast = true;
  if (value[i] == '-') {
    first = 1;
  } else {
    rangeDigits(value, &i, &first);
    if (value[i] == '\0') {
      last = first;
      toLast = false;
    } else if (value[i] != '-') {
      return outOfRange(error, 'R');
    }
  }
  if (toLast) {
    ++i;  // the "-"
    if (!rangeDigits(value, &i, &last)) last = kRangeToEnd;
  }
  if (first == 0 || first > last) return outOfRange(error, 'R');
  if (first == 1 && last == kRangeToEnd) {
    s.rangeFirst[kind] = 0;
    s.rangeLast[kind] = 0;
    s.rangeOn[kind] = 0;
  } else {
    s.rangeFirst[kind] = first;
    s.rangeLast[kind] = last;
    switchOn(s.rangeOn[kind]);
  }
  return true;
}

// Drops a header given earlier, text or file.
void dropHeader() {
  PrintSettings& s = settings;
  if (s.headerFileHandle != 0) dosClose(s.headerFileHandle);
  s.headerFileHandle = 0;
  s.headerFileKnown = 0;
  s.headerText[0] = '\0';
  s.headerLineCount = 0;
}

// /H: no value drops the header; "@name" opens a header file; any other
// text is the header template. A later /H replaces an earlier one.
bool applyHeader(const char* value, OptionError* error) {
  PrintSettings& s = settings;
  dropHeader();
  if (value[0] == '\0') return true;
  if (value[0] == '@') {
    int16_t handle = dosOpenRegular(value + 1);
    if (handle == kDosNotRegular) return refuse(error, Refusal::HeaderNotRegular, 'H', value + 1);
    if (handle < 1) return outOfRange(error, 'H');
    s.headerFileHandle = handle;
    DosFileId id;
    s.headerFileKnown = dosHandleId(handle, &id);
    s.headerFileDevice = id.device;
    s.headerFileInode = id.inode;
  } else {
    copyText(s.headerText, value, kTemplateTextSize);
  }
  ++s.headerLineCount;
  return true;
}

// /I: one character sets the left indent; else a side letter and a number.
bool applyIndent(const char* value, OptionError* error) {
  PrintSettings& s = settings;
  size_t length = std::strlen(value);
  if (length == 0) return outOfRange(error, 'I');
  int16_t* field = &s.leftIndent;
  const char* numberText = value;
  if (length > 1) {
    switch (upperAscii(value[0])) {
      case 'L':
        break;
      case 'R':
        field = &s.rightIndent;
        break;
      case 'T':
        field = &s.topIndent;
        break;
      case 'B':
        field = &s.bottomIndent;
        break;
      default:
        return outOfRange(error, 'I');
    }
    numberText = value + 1;
  }
  int16_t indent = decimalValue(numberText);
  // A negative indent would move text outside its column and the page.
  if (indent < 0) return outOfRange(error, 'I');
  *field = indent;
  return true;
}

// /M: the macro file's complete upper-case path.
bool applyMacro(const char* value, OptionError* error) {
  PrintSettings& s = settings;
  if (std::strlen(value) >= kMacroSpecLimit) return outOfRange(error, 'M');
  copyText(s.macroFilePath, value, kMacroSpecLimit);
  switchOn(s.macroFileOn);
  std::string path;
  if (normalizePath(s.macroFilePath, &path) != 0 || path.size() > kMacroPathSize) {
    return refuse(error, Refusal::MacroPath, 'M', s.macroFilePath);
  }
  std::memcpy(s.macroFilePath, path.c_str(), path.size() + 1);
  upcaseInPlace(s.macroFilePath);
  return true;
}

}  // namespace

bool applyOption(const char* token, OptionError* error) {
  PrintSettings& s = settings;
  const char letter = upperAscii(token[1]);
  const char* value = letter == '\0' ? token + 1 : token + 2;
  const int16_t number = value[0] == '\0' ? int16_t{-1} : decimalValue(value);
  const char c = upperAscii(value[0]);

  switch (letter) {
    case 'A':
      applyAltFont(readAltFontBlock());
      break;
    case 'B':
      if (c == 'L' || c == 'V') {
        s.binderMode = 1;
      } else if (c == 'H' || c == 'S') {
        s.binderMode = 2;
      } else if (c == 'N') {
        // Binder format without hole-punch markers: long-edge binding that
        // may follow the duplex binding, as a /B without value.
        s.binderMode = 1;
        switchOn(s.noHolePunchMarkers);
      } else if (number == -1 || number == 0) {
        s.binderMode = 1;
      } else if (number == 1) {
        s.binderMode = 2;
      } else {
        return outOfRange(error, letter);
      }
      s.bindingDefaulted = value[0] == '\0' || c == 'N' ? 1 : 0;
      break;
    case 'C':
      if (number < 1 || number > 5) return outOfRange(error, letter);
      s.columnsPerPage = number;
      break;
    case 'D':
      if (c == 'L' || c == 'V') {
        s.duplexMode = 1;
      } else if (c == 'H' || c == 'S') {
        s.duplexMode = 2;
      } else if (c == 'M') {
        switchOn(s.manualDuplex);
        if (s.duplexMode == 0) s.duplexMode = 1;
      } else if (number == -1 || number == 0) {
        s.duplexMode = 1;
      } else if (number == 1) {
        s.duplexMode = 2;
      } else {
        return outOfRange(error, letter);
      }
      s.duplexDefaulted = value[0] == '\0' ? 1 : 0;
      break;
    case 'E':
      // /E and /S cannot be used together.
      if (s.tabStopsOn) return refuse(error, Refusal::TabOptionsTogether, letter);
      if (number < 1 || number > 10) return outOfRange(error, letter);
      switchOn(s.expandTabsOn);
      s.tabWidth = number;
      break;
    case 'F':
      if (number == -1 || c == '0') {
        switchOn(s.noFrameLines);
      } else if (c == '1') {
        switchOn(s.squeezeBlankLines);
      } else if (c == '2') {
        switchOn(s.formFeedAsLineEnd);
      } else if (c == '3') {
        switchOn(s.compressText);
      } else if (c == 'C') {
        s.pageFormat = 0;
      } else if (c == 'P') {
        s.pageFormat = 1;
      } else {
        return outOfRange(error, letter);
      }
      break;
    case 'G':
      // The paper decides the lines a column can hold: later options (/L)
      // are checked against it, as after /A.
      if (paperFromName(value, &s.paper) != 0) return outOfRange(error, letter);
      recomputeFontGeometry();
      break;
    case 'H':
      return applyHeader(value, error);
    case 'I':
      return applyIndent(value, error);
    case 'J':
      if (std::strlen(value) >= kNetworkArgsLimit) return outOfRange(error, letter);
      if (value[0] == '\0') {
        if (s.networkJobArgs[0] == '\0') s.networkJobArgs[1] = '\0';
        s.networkJobArgs[0] = ' ';
      } else {
        std::snprintf(s.networkJobArgs, sizeof s.networkJobArgs, "/J %s", value);
      }
      switchOn(s.networkJobOn);
      break;
    case 'K':
      switchOn(s.keepFilesTogether);
      break;
    case 'L':
      if (number < 10 || number > s.maxLinesPerColumn) return outOfRange(error, letter);
      s.linesPerColumn = number;
      switchOn(s.linesPerColumnGiven);
      break;
    case 'M':
      return applyMacro(value, error);
    case 'N': {
      if (number == -1) {
        switchOn(s.lineNumbersOn);
        break;
      }
      int64_t every = longValue(value);
      if (every < 0 || every > 100) return outOfRange(error, letter);
      if (every == 0) {
        s.lineNumberEvery = 1;
        switchOn(s.lineNumberRestart);
      } else {
        s.lineNumberEvery = static_cast<int32_t>(every);
      }
      switchOn(s.lineNumbersOn);
      break;
    }
    case 'O':
      switch (applyOutputOption(value)) {
        case kOutputOptionOk:
          break;
        case kOutputOptionComPort:
          return refuse(error, Refusal::ComPort, letter);
        default:
          return outOfRange(error, letter);
      }
      break;
    case 'P':
      if (number == -1) {
        s.paperSource = 1;
      } else if (number == 1 || number == 2 || number == 4) {
        s.paperSource = number;
      } else {
        return outOfRange(error, letter);
      }
      break;
    case 'R':
      return applyRange(value, error);
    case 'S':
      if (s.expandTabsOn) return refuse(error, Refusal::TabOptionsTogether, letter);
      if (number < 1 || number > 10) return outOfRange(error, letter);
      switchOn(s.tabStopsOn);
      s.tabWidth = number;
      break;
    case 'T':
      if (number == -1) {
        s.titleTemplate[0] = '\0';
        s.titleOn = 0;
      } else {
        s.titleOn = 1;
        copyText(s.titleTemplate, value, kTemplateTextSize);
      }
      break;
    case 'U':
      if (number < 1 || number > 255) return outOfRange(error, letter);
      s.escapeSubstitute = static_cast<uint8_t>(number);
      break;
    case 'W':
      if (number >= 1 && number <= 40) {
        s.wrapIndent = number;
      } else if (number == 0 || number == -1) {
        s.truncateLongLines = 1;
      } else {
        return outOfRange(error, letter);
      }
      break;
    case 'X':
      if (number < 1) return outOfRange(error, letter);
      s.copies = number;
      break;
    case 'Y':
      // Syntax highlighting: each file in the language of its name or its
      // first line, or every file in the language named (checked by the
      // reconciliation, which loads the highlighter).
      if (std::strlen(value) > kLanguageNameSize) return outOfRange(error, letter);
      copyText(s.highlightLanguage, value, kLanguageNameSize);
      s.highlightMode = value[0] == '\0' ? kHighlightByName : kHighlightNamed;
      s.highlightQuiet = 0;
      break;
    case 'Z':
      if (number == -1 || number == 1 || c == 'A') {
        s.alphabetizeMode = 1;
      } else if (number == 2 || c == 'F') {
        s.alphabetizeMode = 2;
      } else {
        return outOfRange(error, letter);
      }
      break;
    default:
      return refuse(error, Refusal::UnknownOption, letter);
  }
  return true;
}

int nextEnvOption(const char** cursor, char* token) {
  const char* p = *cursor;
  token[0] = '\0';
  if (p == nullptr) return -1;
  while (isWhite(*p)) ++p;
  if (*p == '\0') {
    *cursor = nullptr;
    return -1;
  }
  if (p[0] != '/' || !isAsciiLetter(p[1])) {
    *cursor = nullptr;
    return -2;
  }
  token[0] = p[0];
  token[1] = p[1];
  p += 2;
  size_t n = 2;
  char quote = '\0';
  if (*p == '"' || *p == '\'') quote = *p++;
  // Another quote character inside the value is an ordinary character.
  while (*p != '\0') {
    if (quote != '\0' && *p == quote) {
      ++p;
      break;
    }
    if (quote == '\0' && isWhite(*p)) break;
    if (n < kTokenSize - 1) token[n++] = *p;
    ++p;
  }
  token[n] = '\0';
  *cursor = p;
  return 0;
}

bool readOptions(int argc, char** argv, int* first, OptionError* error) {
  if (environmentOptionsPresent) {
    const char* cursor = environmentOptions;
    for (;;) {
      int result = nextEnvOption(&cursor, scratchBuffer);
      if (result == -1) break;
      if (result == -2) return refuse(error, Refusal::EnvironmentWord);
      if (!applyOption(scratchBuffer, error)) return false;
    }
  }
  for (int i = 1; i < argc; ++i) {
    // "--" ends the options; a host path that begins with "/" is a file
    // specification, not an option.
    if (std::strcmp(argv[i], "--") == 0) {
      *first = i + 1;
      return true;
    }
    if (argv[i][0] != '/' || dosIsHostFileSpec(argv[i])) {
      *first = i;
      return true;
    }
    // An argument longer than the scratch area is cut: every value the
    // options keep is far shorter.
    copyText(scratchBuffer, argv[i], kScratchSize - 1);
    if (!applyOption(scratchBuffer, error)) return false;
  }
  *first = argc;
  return true;
}
