// The `folian` command's options: a table with one row per GNU option,
// each standing for a slash option (the same settings, so the same PCL)
// or doing what only the command does; read with getopt_long in the order
// given, slash options among them.

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ascii/ascii.h"
#include "charset/charset.h"
#include "cli/cli.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "highlight/highlight.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

enum class Argument : uint8_t { None, Required, Optional };

// How a value is checked before its slash option sees it: the slash
// options take what they can (/C3x is /C3, /X70000 wraps), a GNU option
// takes the value whole or refuses it.
enum class Check : uint8_t {
  Any,     // text as it stands
  Number,  // decimal digits, within the slash option's limits
  Range,   // FIRST-LAST of digits, either end left out
};

struct CommandOption;

// What a row without a slash option does with its value (null for none)
// and its name as typed; returns kCommandGoesOn or the exit status, the
// message said.
using Action = int (*)(const CommandOption& row, const char* value, const std::string& shown,
                       CommandLine* line);

struct CommandOption {
  const char* longName;      // null: a short option only
  char shortName;            // 0: a long option only
  Argument argument;         // whether a value follows
  const char* argumentName;  // the value's name in --help
  Check check;               // how the value is checked
  const char* slash;         // the slash option the value is appended to, or null
  Action action;             // what a row without a slash option does
  const char* accepted;      // the values in words for messages (null: the option table's)
  const char* slashHelp;     // the slash option in --help ("/C#"), "" for none
  const char* help;          // the --help line
};

// Messages ---------------------------------------------------------------------

int usageError(const std::string& text) {
  say(text);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kCommandName);
  return kCommandTrouble;
}

int refused(const std::string& shown, const std::string& value, const OptionError& error,
            const char* accepted = nullptr) {
  return usageError(optionRefusalText(shown, value, error, accepted));
}

int outOfRange(char letter, const std::string& shown, const std::string& value,
               const char* accepted = nullptr) {
  OptionError error;
  error.refusal = Refusal::OutOfRange;
  error.letter = letter;
  return refused(shown, value, error, accepted);
}

// Slash options -------------------------------------------------------------------

// Applies the slash option `token`; a refusal is said with `shown`.
int applySlash(const std::string& token, const std::string& shown, const std::string& value,
               const char* accepted = nullptr) {
  OptionError error;
  if (!applyArgument(token.c_str(), &error)) return refused(shown, value, error, accepted);
  return kCommandGoesOn;
}

bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of digits `text`, at most `cap` + 1.
long cappedValue(const std::string& text, long cap) {
  long value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    if (value > cap) return cap + 1;
  }
  return value;
}

// The checks of a value before its slash option: a number of digits that
// the option's 16 bits hold, a range of such numbers.
int checkValue(const CommandOption& row, const std::string& value, const std::string& shown) {
  const char letter = row.slash != nullptr ? row.slash[1] : '\0';
  if (row.check == Check::Number) {
    if (!allDigits(value)) return usageError(shown + ": not a number");
    if (cappedValue(value, 32767) > 32767) return outOfRange(letter, shown, value, row.accepted);
  } else if (row.check == Check::Range) {
    const size_t dash = value.find('-');
    const std::string first = value.substr(0, dash);
    const std::string last = dash == std::string::npos ? "" : value.substr(dash + 1);
    const bool digits = (first.empty() || allDigits(first)) && (last.empty() || allDigits(last));
    if (value.empty() || value == "-" || !digits) {
      return usageError(shown + ": not a range (FIRST-LAST)");
    }
    // The last number the range option keeps below its "to the end".
    constexpr long kLargest = kRangeToEnd - 1;
    if (cappedValue(first, kLargest) > kLargest || cappedValue(last, kLargest) > kLargest) {
      return outOfRange(letter, shown, value, row.accepted);
    }
  }
  return kCommandGoesOn;
}

// Actions --------------------------------------------------------------------------

// One of a few words, each standing for a slash option (null: no slash
// option, the action's own case).
struct Word {
  const char* word;
  const char* token;
};

// The word `value` among `words` (case ignored), or null.
const Word* findWord(const Word* words, size_t count, const char* value) {
  for (size_t i = 0; i < count; ++i) {
    if (equalIgnoringCase(words[i].word, value)) return &words[i];
  }
  return nullptr;
}

int output(const CommandOption&, const char* value, const std::string& shown, CommandLine*) {
  const std::string name = value;
  if (name.empty()) return usageError(shown + ": no file name");
  // Standard output, as PCL or as PDF; any other name is the file of that
  // name, never a port (-o 1 and -o LPT1 are files).
  if (name == "-" || equalIgnoringCase(name, "-.pdf")) return applySlash("/O" + name, shown, name);
  settings.outputKind = 1;
  // A host name's ":" is a character of the name; only in second place
  // would the DOS layer read it as a drive ("a:b.pdf"), so such a name is
  // given from the current directory.
  settings.outputName = name.size() > 1 && name[1] == ':' ? "./" + name : name;
  return kCommandGoesOn;
}

int printer(const CommandOption&, const char* value, const std::string& shown, CommandLine* line) {
  // A queue name is lp's argument: one that begins with "-" would be an
  // option of lp.
  if (value[0] == '-') return usageError(shown + ": not a queue name");
  line->queue = value;
  line->queueGiven = true;
  settings.outputKind = -1;
  settings.outputName = "LPT1";
  return kCommandGoesOn;
}

int raw(const CommandOption&, const char*, const std::string&, CommandLine* line) {
  line->rawQueue = true;
  return kCommandGoesOn;
}

int wrap(const CommandOption& row, const char* value, const std::string& shown, CommandLine*) {
  if (value != nullptr && value[0] != '\0') {
    if (int status = checkValue(row, value, shown); status != kCommandGoesOn) return status;
    if (std::strcmp(value, "0") != 0) return applySlash(std::string("/W") + value, shown, value);
  }
  // Wrapped without an indent, as by default (also after -c).
  settings.truncateLongLines = 0;
  settings.wrapIndent = 0;
  return kCommandGoesOn;
}

int lineNumbers(const CommandOption& row, const char* value, const std::string& shown,
                CommandLine*) {
  if (value == nullptr) return applySlash("/N", shown, "");
  if (int status = checkValue(row, value, shown); status != kCommandGoesOn) return status;
  // /N0 numbers every line 1; the command counts from 1 up only.
  if (cappedValue(value, 100) == 0) return outOfRange('N', shown, value, "1-100");
  return applySlash(std::string("/N") + value, shown, value, "1-100");
}

int sides(const CommandOption& row, const char* value, const std::string& shown, CommandLine*) {
  static const Word kWords[] = {
      {"one-sided", nullptr}, {"simplex", nullptr},
      {"1", nullptr},         {"two-sided-long-edge", "/DL"},
      {"long", "/DL"},        {"duplex", "/DL"},
      {"2", "/DL"},           {"two-sided-short-edge", "/DS"},
      {"short", "/DS"},       {"tumble", "/DS"},
      {"manual", "/DM"},
  };
  const Word* word = findWord(kWords, sizeof kWords / sizeof kWords[0], value);
  if (word == nullptr) return outOfRange('D', shown, value, row.accepted);
  if (word->token != nullptr) return applySlash(word->token, shown, value, row.accepted);
  settings.duplexMode = 0;
  settings.manualDuplex = 0;
  settings.duplexDefaulted = 0;
  return kCommandGoesOn;
}

int binder(const CommandOption& row, const char* value, const std::string& shown, CommandLine*) {
  static const Word kWords[] = {{"", "/B"}, {"long", "/BL"}, {"short", "/BS"}, {"no-marks", "/BN"}};
  const Word* word = findWord(kWords, sizeof kWords / sizeof kWords[0], value ? value : "");
  if (word == nullptr) return outOfRange('B', shown, value, row.accepted);
  return applySlash(word->token, shown, value ? value : "", row.accepted);
}

int sort(const CommandOption& row, const char* value, const std::string& shown, CommandLine*) {
  static const Word kWords[] = {{"", "/Z"}, {"all", "/ZA"}, {"each", "/ZF"}};
  const Word* word = findWord(kWords, sizeof kWords / sizeof kWords[0], value ? value : "");
  if (word == nullptr) return outOfRange('Z', shown, value, row.accepted);
  return applySlash(word->token, shown, value ? value : "", row.accepted);
}

int markWrappedLines(const CommandOption&, const char*, const std::string&, CommandLine*) {
  setMarkWrappedLines(true);
  return kCommandGoesOn;
}

int noMarkWrappedLines(const CommandOption&, const char*, const std::string&, CommandLine*) {
  setMarkWrappedLines(false);
  return kCommandGoesOn;
}

int changes(const CommandOption&, const char* value, const std::string&, CommandLine*) {
  setChangeBars(value);
  return kCommandGoesOn;
}

int noHighlight(const CommandOption&, const char*, const std::string&, CommandLine*) {
  noHighlighting();
  return kCommandGoesOn;
}

int colour(const CommandOption&, const char*, const std::string&, CommandLine*) {
  settings.highlightColour = 1;
  return kCommandGoesOn;
}

int listLanguagesAndEnd(const CommandOption&, const char*, const std::string&, CommandLine*) {
  std::string why;
  if (!loadHighlighting(&why)) {
    say("no syntax highlighting: " + why);
    return kCommandTrouble;
  }
  return printLanguages() == 0 ? kCommandDone : kCommandTrouble;
}

int binary(const CommandOption&, const char*, const std::string&, CommandLine* line) {
  line->binary = true;
  return kCommandGoesOn;
}

// The most bytes kept of standard input or of a FIFO or device.
int maxInput(const CommandOption&, const char* value, const std::string& shown, CommandLine*) {
  uint64_t bytes = 0;
  if (!dosParseSize(value, &bytes)) {
    return usageError(consoleText(shown.c_str()) +
                      ": not a size (a number of bytes, or of KiB, MiB or GiB with K, M or G)");
  }
  dosSetInputLimit(bytes);
  return kCommandGoesOn;
}

int quiet(const CommandOption&, const char*, const std::string&, CommandLine* line) {
  line->quiet = true;
  line->verbose = false;
  return kCommandGoesOn;
}

int verbose(const CommandOption&, const char*, const std::string&, CommandLine* line) {
  line->verbose = true;
  line->quiet = false;
  return kCommandGoesOn;
}

int help(const CommandOption&, const char*, const std::string&, CommandLine*) {
  const std::string text = commandHelp();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return kCommandDone;
}

int version(const CommandOption&, const char*, const std::string&, CommandLine*) {
  const AltFontBlock block = readAltFontBlock();
  std::printf("%s %.*s\n", kCommandName,
              static_cast<int>(strnlen(block.version, sizeof block.version)), block.version);
  std::fflush(stdout);
  return kCommandDone;
}

// The table ------------------------------------------------------------------------

constexpr Argument kNone = Argument::None;
constexpr Argument kValue = Argument::Required;
constexpr Argument kMaybe = Argument::Optional;

// One row per option, in the order of --help.
const CommandOption kCommandOptions[] = {
    // Layout.
    {nullptr, '1', kNone, "", Check::Any, "/C1", nullptr, nullptr, "/C1../C5",
     "1 to 5 columns per side"},
    {nullptr, '2', kNone, "", Check::Any, "/C2", nullptr, nullptr, "/C2", nullptr},
    {nullptr, '3', kNone, "", Check::Any, "/C3", nullptr, nullptr, "/C3", nullptr},
    {nullptr, '4', kNone, "", Check::Any, "/C4", nullptr, nullptr, "/C4", nullptr},
    {nullptr, '5', kNone, "", Check::Any, "/C5", nullptr, nullptr, "/C5", nullptr},
    {"columns", 0, kValue, "N", Check::Number, "/C", nullptr, nullptr, "/C#",
     "columns per side, 1-5 (default 2)"},
    {"media", 'M', kValue, "PAPER", Check::Any, "/G", nullptr, "letter, a4 or legal", "/G",
     "paper: letter, a4 or legal (default: $PAPERSIZE, /etc/papersize)"},
    {"sides", 0, kValue, "MODE", Check::Any, nullptr, sides,
     "one-sided, two-sided-long-edge, two-sided-short-edge or manual", "/D",
     "one-sided; two-sided-long-edge (long), two-sided-short-edge (short): the "
     "printer turns the sheets; manual: you do"},
    {"binder", 0, kMaybe, "EDGE", Check::Any, nullptr, binder, "long, short or no-marks", "/B",
     "binder margins with hole-punch marks: long, short; no-marks"},
    {"page-format", 0, kNone, "", Check::Any, "/FP", nullptr, nullptr, "/FP",
     "a title per page, not per column"},
    {"column-format", 0, kNone, "", Check::Any, "/FC", nullptr, nullptr, "/FC",
     "a title per column (the default)"},
    {"no-frame", 0, kNone, "", Check::Any, "/F0", nullptr, nullptr, "/F0", "no frame lines"},
    {"lines-per-column", 0, kValue, "N", Check::Number, "/L", nullptr, nullptr, "/L#",
     "lines per column (10 to what the paper holds)"},
    {"indent-left", 0, kValue, "N", Check::Number, "/IL", nullptr, nullptr, "/IL#",
     "blank columns left of the text"},
    {"indent-right", 0, kValue, "N", Check::Number, "/IR", nullptr, nullptr, "/IR#",
     "blank columns right of the text"},
    {"indent-top", 0, kValue, "N", Check::Number, "/IT", nullptr, nullptr, "/IT#",
     "blank lines above the text"},
    {"indent-bottom", 0, kValue, "N", Check::Number, "/IB", nullptr, nullptr, "/IB#",
     "blank lines below the text"},
    {"keep-together", 0, kNone, "", Check::Any, "/K", nullptr, nullptr, "/K",
     "the next file follows in the next column"},
    {"alt-font", 0, kNone, "", Check::Any, "/A", nullptr, nullptr, "/A",
     "the alternate font (set with typsel)"},
    // Text.
    {"line-numbers", 'C', kMaybe, "N", Check::Number, "/N", lineNumbers, "1-100", "/N[#]",
     "number every Nth line, 1-100 (default every line)"},
    {"truncate-lines", 'c', kNone, "", Check::Any, "/W", nullptr, nullptr, "/W",
     "cut long lines instead of wrapping them"},
    {"wrap", 0, kMaybe, "INDENT", Check::Number, "/W", wrap, nullptr, "/W#",
     "wrap long lines (the default), continued lines indented by INDENT, 0-40"},
    {"mark-wrapped-lines", 0, kNone, "", Check::Any, nullptr, markWrappedLines, nullptr, "/V",
     "an arrow on each continued line (the default)"},
    {"no-mark-wrapped-lines", 0, kNone, "", Check::Any, nullptr, noMarkWrappedLines, nullptr, "",
     "continued lines without the arrow"},
    {"tabsize", 'T', kValue, "N", Check::Number, "/S", nullptr, nullptr, "/S#",
     "tab stops every N columns, 1-10 (default 8)"},
    {"expand-tabs", 0, kValue, "N", Check::Number, "/E", nullptr, nullptr, "/E#",
     "each tab as N blanks, 1-10"},
    {"squeeze-blank", 0, kNone, "", Check::Any, "/F1", nullptr, nullptr, "/F1",
     "one of several blank lines"},
    {"form-feed-ends-line", 0, kNone, "", Check::Any, "/F2", nullptr, nullptr, "/F2",
     "a form feed ends the line, not the column"},
    {"compress", 0, kNone, "", Check::Any, "/F3", nullptr, nullptr, "/F3",
     "compress the text (no numbers, wrapping or tab rules)"},
    {"escape-char", 0, kValue, "N", Check::Number, "/U", nullptr, nullptr, "/U#",
     "print character N for each escape byte of the text, 1-255"},
    {"binary", 0, kNone, "", Check::Any, nullptr, binary, nullptr, "",
     "print files with NUL bytes too"},
    // Syntax highlighting (on by default for the files whose language the
    // name or the first line tells).
    {"highlight", 'E', kMaybe, "LANG", Check::Any, "/Y", nullptr, nullptr, "/Y[lang]",
     "keywords bold, comments italic, in LANG or (the default) the language the "
     "file's name or first line tells"},
    {"no-highlight", 0, kNone, "", Check::Any, nullptr, noHighlight, nullptr, "",
     "print every file plain"},
    {"color", 0, kNone, "", Check::Any, nullptr, colour, nullptr, "",
     "highlight in dark colours too, where the listing is drawn as PDF"},
    {"list-languages", 0, kNone, "", Check::Any, nullptr, listLanguagesAndEnd, nullptr, "",
     "list the languages and end"},
    // Titles and headers.
    {"title", 't', kValue, "TEXT", Check::Any, "/T", nullptr, nullptr, "/T...",
     "title template ($FN file, $PN page, $Fd date; see folian(1))"},
    {"no-title", 0, kNone, "", Check::Any, "/T", nullptr, nullptr, "/T", "no title line"},
    {"header", 0, kValue, "TEXT", Check::Any, "/H", nullptr, nullptr, "/H...",
     "header lines template (~ starts a line)"},
    {"header-file", 0, kValue, "FILE", Check::Any, "/H@", nullptr, nullptr, "/H@FILE",
     "header lines template from FILE"},
    {"no-header", 0, kNone, "", Check::Any, "/H", nullptr, nullptr, "/H", "no header lines"},
    {"toc", 0, kNone, "", Check::Any, "/Q", nullptr, nullptr, "/Q",
     "a contents sheet first: each file's sheet, side and pages"},
    {"changes", 0, kMaybe, "REV", Check::Any, nullptr, changes, nullptr, "",
     "change bars beside lines changed since REV (default: uncommitted, against HEAD)"},
    // What and how much.
    {"pages", 'a', kValue, "A-B", Check::Range, "/RP", nullptr, nullptr, "/RPA-B",
     "print pages A to B (one file)"},
    {"lines", 0, kValue, "A-B", Check::Range, "/RL", nullptr, nullptr, "/RLA-B",
     "print lines A to B (one file)"},
    {"chars", 0, kValue, "A-B", Check::Range, "/RC", nullptr, nullptr, "/RCA-B",
     "print character columns A to B of each line"},
    {"copies", 'n', kValue, "N", Check::Number, "/X", nullptr, nullptr, "/X#", "N copies"},
    {"sort", 0, kMaybe, "HOW", Check::Any, nullptr, sort, "all or each", "/Z",
     "files in name order: all (the default) or each pattern's"},
    {"max-input", 0, kValue, "SIZE", Check::Any, nullptr, maxInput, nullptr, "",
     "keep at most SIZE bytes (K, M, G) of standard input or a FIFO (default "
     "$FOLIAN_MAX_INPUT, else 2G)"},
    // Where.
    {"output", 'o', kValue, "FILE", Check::Any, nullptr, output, nullptr, "/OFILE",
     "write to FILE (- standard output; NAME.pdf as PDF)"},
    {"printer", 'P', kValue, "QUEUE", Check::Any, nullptr, printer, nullptr, "",
     "print on CUPS queue QUEUE, as PDF (also -d QUEUE)"},
    {nullptr, 'd', kValue, "QUEUE", Check::Any, nullptr, printer, nullptr, "", nullptr},
    {"raw", 0, kNone, "", Check::Any, nullptr, raw, nullptr, "",
     "send the queue FOLIAN's PCL (lp -o raw), not PDF"},
    {"dry-run", 0, kNone, "", Check::Any, "/O", nullptr, nullptr, "/O",
     "print nothing, count the sheets"},
    {"tray", 0, kValue, "N", Check::Number, "/P", nullptr, "1, 2 or 4", "/P#",
     "paper source: 1 multi-purpose, 2 manual feed, 4 lower tray"},
    {"macro", 0, kValue, "FILE", Check::Any, "/M", nullptr, nullptr, "/MFILE",
     "PCL macro FILE as an overlay on every page"},
    {"capture", 0, kMaybe, "ARGS", Check::Any, "/J", nullptr, nullptr, "/J...",
     "run CAPTURE.EXE ARGS first (network print job)"},
    // The command.
    {"quiet", 'q', kNone, "", Check::Any, nullptr, quiet, nullptr, "", "no closing line"},
    {"verbose", 'v', kNone, "", Check::Any, nullptr, verbose, nullptr, "",
     "the run summary and each file's report"},
    {"help", 'h', kNone, "", Check::Any, nullptr, help, nullptr, "", "this help"},
    {"version", 'V', kNone, "", Check::Any, nullptr, version, nullptr, "", "the version"},
};

// The option as the user typed it, for messages: its long name with the
// value, or its short name.
std::string shownName(const CommandOption& row, const char* value) {
  if (row.longName == nullptr) {
    return std::string("-") + row.shortName + (value != nullptr ? std::string(" ") + value : "");
  }
  std::string shown = std::string("--") + row.longName;
  if (value != nullptr) shown += std::string("=") + value;
  return shown;
}

int applyRow(const CommandOption& row, const char* value, CommandLine* line) {
  const std::string shown = shownName(row, value);
  if (row.action != nullptr) return row.action(row, value, shown, line);
  const std::string text = value != nullptr ? value : "";
  if (value != nullptr) {
    if (int status = checkValue(row, text, shown); status != kCommandGoesOn) return status;
  }
  return applySlash(row.slash + text, shown, text, row.accepted);
}

// The FOLIAN variable's options, which come first.
int readEnvironment(const char* environment) {
  if (environment == nullptr) return kCommandGoesOn;
  const char* cursor = environment;
  char token[kEnvironmentOptionsLimit];
  for (;;) {
    const int result = nextEnvOption(&cursor, token);
    if (result == -1) return kCommandGoesOn;
    if (result == -2) {
      return usageError(std::string("FOLIAN=") + environment +
                        ": only slash options may stand in the FOLIAN variable");
    }
    const std::string shown = std::string(token) + " (in FOLIAN)";
    if (int status = applySlash(token, shown, token + 2); status != kCommandGoesOn) {
      return status;
    }
  }
}

// An argument that is no GNU option: a slash option, or a file.
int takeArgument(const char* argument, CommandLine* line) {
  if (argument[0] == '/' && !dosIsHostFileSpec(argument)) {
    return applySlash(argument, argument, argument[1] != '\0' ? argument + 2 : "");
  }
  line->files.push_back(argument);
  return kCommandGoesOn;
}

}  // namespace

int readCommandLine(const char* environment, int argc, char** argv, CommandLine* line) {
  dosSetInputLimit(0);  // FOLIAN_MAX_INPUT's or the default unless the line sets one
  if (int status = readEnvironment(environment); status != kCommandGoesOn) return status;

  constexpr size_t kRows = sizeof kCommandOptions / sizeof kCommandOptions[0];
  // "-": every argument comes back in order, a file as the value of code 1.
  std::string shortOptions = "-";
  std::vector<option> longOptions;
  for (size_t i = 0; i < kRows; ++i) {
    const CommandOption& row = kCommandOptions[i];
    const int has = row.argument == kNone    ? no_argument
                    : row.argument == kValue ? required_argument
                                             : optional_argument;
    if (row.shortName != 0) {
      shortOptions += row.shortName;
      if (row.argument == kValue) shortOptions += ":";
      if (row.argument == kMaybe) shortOptions += "::";
    }
    if (row.longName != nullptr) {
      longOptions.push_back({row.longName, has, nullptr, static_cast<int>(256 + i)});
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt_long's own messages ("invalid option", "unrecognized option",
  // "is ambiguous", "requires an argument") name the command as argv[0].
  std::vector<char*> arguments(argv, argv + argc);
  char name[sizeof kCommandName];
  std::memcpy(name, kCommandName, sizeof kCommandName);
  if (argc > 0) arguments[0] = name;
  arguments.push_back(nullptr);
  optind = 0;  // a fresh scan, also for a second run in the same process
  opterr = 1;
  for (;;) {
    int index = 0;
    const int code =
        getopt_long(argc, arguments.data(), shortOptions.c_str(), longOptions.data(), &index);
    if (code == -1) break;
    int status = kCommandGoesOn;
    if (code == 1) {
      status = takeArgument(optarg, line);
    } else if (code == '?') {
      std::fprintf(stderr, "Try '%s --help' for more information.\n", kCommandName);
      return kCommandTrouble;
    } else if (code >= 256) {
      status = applyRow(kCommandOptions[code - 256], optarg, line);
    } else {
      for (const CommandOption& row : kCommandOptions) {
        if (row.shortName == code) {
          status = applyRow(row, optarg, line);
          break;
        }
      }
    }
    if (status != kCommandGoesOn) return status;
  }
  // After "--" every argument is a file.
  for (int i = optind; i < argc; ++i) line->files.push_back(argv[i]);
  return kCommandGoesOn;
}

std::string commandHelp() {
  std::string text =
      "Usage: folian [OPTION]... [FILE]...\n"
      "Print text files as listings in landscape columns: on a printer, a CUPS\n"
      "queue, into a PCL or PDF file.  With no FILE, or when FILE is -, read\n"
      "standard input.\n"
      "\n"
      "Options (the slash option beside each sets the same):\n";
  // Three columns: the option, its slash option, what it does (folded to
  // 79 characters under its own column).
  constexpr size_t kOptionWidth = 28;
  constexpr size_t kSlashWidth = 9;
  constexpr size_t kLineWidth = 79;
  for (const CommandOption& row : kCommandOptions) {
    if (row.help == nullptr) continue;
    std::string left = "  ";
    if (row.shortName == '1') {
      left += "-1 ... -5";
    } else if (row.shortName != 0 && row.longName != nullptr) {
      left += std::string("-") + row.shortName + ", ";
    } else if (row.shortName != 0) {
      left += std::string("-") + row.shortName;
    } else {
      left += "    ";
    }
    if (row.longName != nullptr) {
      left += std::string("--") + row.longName;
      if (row.argument == kValue) left += std::string("=") + row.argumentName;
      if (row.argument == kMaybe) left += std::string("[=") + row.argumentName + "]";
    }
    left += ' ';
    if (left.size() < kOptionWidth) left.resize(kOptionWidth, ' ');
    std::string slash = row.slashHelp;
    if (slash.size() < kSlashWidth) slash.resize(kSlashWidth, ' ');
    std::string line = left + slash;
    const size_t indent = kOptionWidth + kSlashWidth;
    // The help words, folded under their column.
    const std::string words = row.help;
    size_t at = 0;
    while (at < words.size()) {
      size_t room = kLineWidth - line.size();
      size_t end = words.size() - at <= room ? words.size() : words.rfind(' ', at + room);
      if (end == std::string::npos || end <= at) end = words.find(' ', at);
      if (end == std::string::npos) end = words.size();
      line += words.substr(at, end - at);
      at = end < words.size() ? end + 1 : end;
      if (at < words.size()) {
        text += line + "\n";
        line = std::string(indent, ' ');
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  text +=
      "\n"
      "Slash options (/C3, /N, /OFILE, ...) work anywhere on the line: an argument\n"
      "that begins with / and names no existing file is an option.  The FOLIAN\n"
      "variable holds slash options read first.  -- ends the options.\n"
      "\n"
      "Exit status: 0 every file named was printed; 1 some file was not (missing,\n"
      "unreadable, a directory, binary), the others were; 2 a usage error, or the\n"
      "output or the printer failed.\n"
      "\n"
      "Full documentation: man folian\n";
  return text;
}
