// Option reader: the options of the FOLIAN environment variable and of the
// command line, applied one by one to the settings record. An option that
// cannot be understood is refused: the reader stops there and says why.

#include <algorithm>
#include <cstdint>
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

// The rules of each option's value ------------------------------------------
//
// Each takes the value text and the number the row's kind checked (the
// value number, or the 32-bit conversion for /N; -1 for no value) and sets
// the fields; the checks of the row's kind have passed.

bool applyAltFont(const char*, int32_t, OptionError*) {
  applyAltFont(readAltFontBlock());
  return true;
}

bool applyBinder(const char* value, int32_t number, OptionError* error) {
  PrintSettings& s = settings;
  const char c = upperAscii(value[0]);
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
    return outOfRange(error, 'B');
  }
  s.bindingDefaulted = value[0] == '\0' || c == 'N' ? 1 : 0;
  return true;
}

bool applyColumns(const char*, int32_t number, OptionError*) {
  settings.columnsPerPage = static_cast<int16_t>(number);
  return true;
}

bool applyDuplex(const char* value, int32_t number, OptionError* error) {
  PrintSettings& s = settings;
  const char c = upperAscii(value[0]);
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
    return outOfRange(error, 'D');
  }
  s.duplexDefaulted = value[0] == '\0' ? 1 : 0;
  return true;
}

bool applyExpandTabs(const char*, int32_t number, OptionError*) {
  switchOn(settings.expandTabsOn);
  settings.tabWidth = static_cast<int16_t>(number);
  return true;
}

bool applyFormat(const char* value, int32_t number, OptionError* error) {
  PrintSettings& s = settings;
  const char c = upperAscii(value[0]);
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
    return outOfRange(error, 'F');
  }
  return true;
}

bool applyPaper(const char* value, int32_t, OptionError* error) {
  // The paper decides the lines a column can hold: later options (/L) are
  // checked against it, as after /A.
  if (paperFromName(value, &settings.paper) != 0) return outOfRange(error, 'G');
  recomputeFontGeometry();
  return true;
}

bool applyHeaderOption(const char* value, int32_t, OptionError* error) {
  return applyHeader(value, error);
}

bool applyIndentOption(const char* value, int32_t, OptionError* error) {
  return applyIndent(value, error);
}

bool applyNetworkJob(const char* value, int32_t, OptionError*) {
  PrintSettings& s = settings;
  if (value[0] == '\0') {
    if (s.networkJobArgs[0] == '\0') s.networkJobArgs[1] = '\0';
    s.networkJobArgs[0] = ' ';
  } else {
    std::snprintf(s.networkJobArgs, sizeof s.networkJobArgs, "/J %s", value);
  }
  switchOn(s.networkJobOn);
  return true;
}

bool applyKeep(const char*, int32_t, OptionError*) {
  switchOn(settings.keepFilesTogether);
  return true;
}

bool applyContents(const char*, int32_t, OptionError*) {
  switchOn(settings.contentsFirst);
  return true;
}

bool applyWrapMarks(const char*, int32_t, OptionError*) {
  switchOn(settings.markWrappedLines);
  return true;
}

bool applyLines(const char*, int32_t number, OptionError*) {
  settings.linesPerColumn = static_cast<int16_t>(number);
  switchOn(settings.linesPerColumnGiven);
  return true;
}

bool applyMacroOption(const char* value, int32_t, OptionError* error) {
  return applyMacro(value, error);
}

bool applyLineNumbers(const char*, int32_t every, OptionError*) {
  PrintSettings& s = settings;
  if (every == 0) {
    s.lineNumberEvery = 1;
    switchOn(s.lineNumberRestart);
  } else if (every > 0) {
    s.lineNumberEvery = every;
  }
  switchOn(s.lineNumbersOn);
  return true;
}

bool applyOutput(const char* value, int32_t, OptionError* error) {
  switch (applyOutputOption(value)) {
    case kOutputOptionOk:
      return true;
    case kOutputOptionComPort:
      return refuse(error, Refusal::ComPort, 'O');
    default:
      return outOfRange(error, 'O');
  }
}

bool applyPaperSource(const char*, int32_t number, OptionError* error) {
  if (number == -1) {
    settings.paperSource = 1;
  } else if (number == 1 || number == 2 || number == 4) {
    settings.paperSource = static_cast<int16_t>(number);
  } else {
    return outOfRange(error, 'P');
  }
  return true;
}

bool applyRangeOption(const char* value, int32_t, OptionError* error) {
  return applyRange(value, error);
}

bool applyTabStops(const char*, int32_t number, OptionError*) {
  switchOn(settings.tabStopsOn);
  settings.tabWidth = static_cast<int16_t>(number);
  return true;
}

bool applyTitle(const char* value, int32_t number, OptionError*) {
  PrintSettings& s = settings;
  if (number == -1) {
    s.titleTemplate[0] = '\0';
    s.titleOn = 0;
  } else {
    s.titleOn = 1;
    copyText(s.titleTemplate, value, kTemplateTextSize);
  }
  return true;
}

bool applyEscapeSubstitute(const char*, int32_t number, OptionError*) {
  settings.escapeSubstitute = static_cast<uint8_t>(number);
  return true;
}

bool applyWrap(const char*, int32_t number, OptionError*) {
  if (number >= 1) {
    settings.wrapIndent = static_cast<int16_t>(number);
  } else {
    settings.truncateLongLines = 1;  // no value, or 0
  }
  return true;
}

bool applyCopies(const char*, int32_t number, OptionError*) {
  settings.copies = static_cast<int16_t>(number);
  return true;
}

// Syntax highlighting: each file in the language of its name or its first
// line ("/Y"), told by the name given instead of the file's own ("/Y@name",
// for standard input), or every file in the language named ("/Ylang",
// checked by the reconciliation, which loads the highlighter).
bool applyHighlight(const char* value, int32_t, OptionError*) {
  PrintSettings& s = settings;
  s.highlightLanguage[0] = '\0';
  s.highlightName[0] = '\0';
  if (value[0] == '@') {
    copyText(s.highlightName, value + 1, kLanguageNameSize);
  } else {
    copyText(s.highlightLanguage, value, kLanguageNameSize);
  }
  s.highlightMode = s.highlightLanguage[0] == '\0' ? kHighlightByName : kHighlightNamed;
  s.highlightQuiet = 0;
  return true;
}

bool applyAlphabetize(const char* value, int32_t number, OptionError* error) {
  const char c = upperAscii(value[0]);
  if (number == -1 || number == 1 || c == 'A') {
    settings.alphabetizeMode = 1;
  } else if (number == 2 || c == 'F') {
    settings.alphabetizeMode = 2;
  } else {
    return outOfRange(error, 'Z');
  }
  return true;
}

// The option table, one row per letter in letter order: the value's kind
// and limits, the words a message gives for the values of the others, the
// flag that excludes the option, and the rule that sets the fields.
constexpr OptionRow kOptions[] = {
    {'A', OptionValue::Ignored, 0, 0, "no value", nullptr, applyAltFont},
    {'B', OptionValue::Choice, 0, 0, "L, S or N", nullptr, applyBinder},
    {'C', OptionValue::Number, 1, 5, nullptr, nullptr, applyColumns},
    {'D', OptionValue::Choice, 0, 0, "L, S or M", nullptr, applyDuplex},
    {'E', OptionValue::Number, 1, 10, nullptr, &PrintSettings::tabStopsOn, applyExpandTabs},
    {'F', OptionValue::Choice, 0, 0, "0, 1, 2, 3, C or P", nullptr, applyFormat},
    {'G', OptionValue::Choice, 0, 0, "LETTER, A4 or LEGAL", nullptr, applyPaper},
    {'H', OptionValue::Text, 0, 0, "a template or @FILE", nullptr, applyHeaderOption},
    {'I', OptionValue::Text, 0, 0, "L, R, T or B and a number", nullptr, applyIndentOption},
    {'J', OptionValue::Text, 0, kNetworkArgsLimit, "at most 44 characters", nullptr,
     applyNetworkJob},
    {'K', OptionValue::Ignored, 0, 0, "no value", nullptr, applyKeep},
    {'L', OptionValue::Number, 10, kLinesAColumnHolds, nullptr, nullptr, applyLines},
    {'M', OptionValue::Text, 0, kMacroSpecLimit, "at most 99 characters", nullptr,
     applyMacroOption},
    {'N', OptionValue::OptionalLongNumber, 0, 100, nullptr, nullptr, applyLineNumbers},
    {'O', OptionValue::Text, 0, 0, "a port, a file or -", nullptr, applyOutput},
    {'P', OptionValue::Choice, 0, 0, "1, 2 or 4", nullptr, applyPaperSource},
    {'Q', OptionValue::Ignored, 0, 0, "no value", nullptr, applyContents},
    {'R', OptionValue::Text, 0, 0, "FIRST-LAST", nullptr, applyRangeOption},
    {'S', OptionValue::Number, 1, 10, nullptr, &PrintSettings::expandTabsOn, applyTabStops},
    {'T', OptionValue::Text, 0, 0, "a template", nullptr, applyTitle},
    {'U', OptionValue::Number, 1, 255, nullptr, nullptr, applyEscapeSubstitute},
    {'V', OptionValue::Ignored, 0, 0, "no value", nullptr, applyWrapMarks},
    {'W', OptionValue::OptionalNumber, 0, 40, nullptr, nullptr, applyWrap},
    {'X', OptionValue::Number, 1, 32767, nullptr, nullptr, applyCopies},
    {'Y', OptionValue::Text, 0, kLanguageNameSize + 1, "a language", nullptr, applyHighlight},
    {'Z', OptionValue::Choice, 0, 0, "A or F", nullptr, applyAlphabetize},
};

}  // namespace

const OptionRow* findOption(char letter) {
  const char upper = upperAscii(letter);
  for (const OptionRow& row : kOptions) {
    if (row.letter == upper) return &row;
  }
  return nullptr;
}

int32_t optionHigh(const OptionRow& row) {
  return row.high == kLinesAColumnHolds ? settings.maxLinesPerColumn : row.high;
}

bool applyOption(const char* token, OptionError* error) {
  const char letter = upperAscii(token[1]);
  const char* value = letter == '\0' ? token + 1 : token + 2;
  const OptionRow* row = findOption(letter);
  if (row == nullptr) return refuse(error, Refusal::UnknownOption, letter);
  // The value number: -1 for no value (and for a value that converts to
  // -1, which therefore counts as none).
  int32_t number = value[0] == '\0' ? -1 : decimalValue(value);
  if (row->conflict != nullptr && settings.*(row->conflict)) {
    return refuse(error, Refusal::TabOptionsTogether, letter);
  }
  switch (row->value) {
    case OptionValue::Number:
      if (number < row->low || number > optionHigh(*row)) return outOfRange(error, letter);
      break;
    case OptionValue::OptionalLongNumber:
      if (number != -1) {
        number = static_cast<int32_t>(std::clamp<int64_t>(longValue(value), INT32_MIN, INT32_MAX));
      }
      [[fallthrough]];
    case OptionValue::OptionalNumber:
      if (number != -1 && (number < row->low || number > row->high)) {
        return outOfRange(error, letter);
      }
      break;
    case OptionValue::Text:
      if (row->high != 0 && std::strlen(value) >= static_cast<size_t>(row->high)) {
        return outOfRange(error, letter);
      }
      break;
    case OptionValue::Ignored:
    case OptionValue::Choice:
      break;
  }
  return row->apply(value, number, error);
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

bool readEnvironmentOptions(const char* environment, OptionError* error) {
  if (environment == nullptr) return true;
  const char* cursor = environment;
  for (;;) {
    int result = nextEnvOption(&cursor, scratchBuffer);
    if (result == -1) return true;
    if (result == -2) return refuse(error, Refusal::EnvironmentWord);
    if (!applyOption(scratchBuffer, error)) return false;
  }
}

bool readOptions(const char* environment, int argc, char** argv, int* first, OptionError* error) {
  if (!readEnvironmentOptions(environment, error)) return false;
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
    if (!applyArgument(argv[i], error)) return false;
  }
  *first = argc;
  return true;
}

bool applyArgument(const char* argument, OptionError* error) {
  // An argument longer than the scratch area is cut: every value the
  // options keep is far shorter.
  copyText(scratchBuffer, argument, kScratchSize - 1);
  return applyOption(scratchBuffer, error);
}
