// The `folian` command's words: refusals of options in the GNU form
// ("folian: --columns=9: value out of range (1-5)"), and the closing line
// that says what went where.

#include <cstdio>
#include <string>

#include "charset/charset.h"
#include "cli/cli.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

// Any count but 1 takes "s", so 0 and 2 both read as "0 sheets" and "2 sheets".
const char* plural(long count) { return count == 1 ? "" : "s"; }

// "value out of range (LOW-HIGH)" or "invalid value (WORDS)" for a value
// of `letter`'s option.
std::string badValue(char letter, const char* accepted) {
  // Finds the option row for `letter`. With no row, the message is a bare "invalid value".
  const OptionRow* row = findOption(letter);
  if (row == nullptr) return "invalid value";
  // Number-like kinds report their limits. The caller's `accepted` words are used first; otherwise
  // the limits come from the row's low and optionHigh, as in "value out of range (1-5)".
  if (row->value == OptionValue::Number || row->value == OptionValue::OptionalNumber ||
      row->value == OptionValue::OptionalLongNumber) {
    const std::string limits =
        accepted != nullptr ? std::string(accepted)
                            : std::to_string(row->low) + "-" + std::to_string(optionHigh(*row));
    return "value out of range (" + limits + ")";
  }
  // The range option is not a number kind, so it gets its own wording here, after the number test.
  if (letter == 'R') return "not a range of numbers from 1 up (FIRST-LAST)";
  const char* words = accepted != nullptr ? accepted : row->accepted;
  // A text option with a nonzero high is refused for its length, and the accepted words give the
  // limit.
  if (row->value == OptionValue::Text && row->high != 0) {
    return "value too long (" + std::string(words) + ")";
  }
  return words != nullptr ? "invalid value (" + std::string(words) + ")" : "invalid value";
}

}  // namespace

void say(const std::string& text) {
  // The console (standard error too) may hold text of the run that must
  // come first.
  std::fflush(stdout);
  // Every message is one line with the command name in front, and stderr is flushed at once so it
  // lands in order with the run's output.
  std::fprintf(stderr, "%s: %s\n", kCommandName, text.c_str());
  std::fflush(stderr);
}

std::string optionRefusalText(const std::string& shown, const std::string& value,
                              const OptionError& error, const char* accepted) {
  // Refusal::None gives an empty string. The refusals not named here go to reconcileRefusalText,
  // prefixed with the option as shown.
  switch (error.refusal) {
    case Refusal::None:
      return "";
    case Refusal::UnknownOption:
      return shown + ": unknown option";
    case Refusal::OutOfRange:
      // For the header letter, out of range means the header file could not be opened. A leading
      // '@' (as in /H@FILE) is stripped so the file itself is checked, and an empty reason from
      // dosFileProblem becomes "cannot be opened".
      if (error.letter == 'H') {
        // A header file that cannot be opened.
        const std::string name = !value.empty() && value[0] == '@' ? value.substr(1) : value;
        const std::string reason = dosFileProblem(name.c_str());
        return shown + ": " + (reason.empty() ? "cannot be opened" : reason);
      }
      return shown + ": " + badValue(error.letter, accepted);
    case Refusal::EnvironmentWord:
      return shown + ": only slash options may stand in the FOLIAN variable";
    case Refusal::HeaderNotRegular:
      return shown + ": the header file is not a regular file";
    case Refusal::MacroPath:
      return shown + ": not a path of a macro file";
    case Refusal::TabOptionsTogether:
      return shown + ": tab stops (--tabsize, /S) and expanded tabs (--expand-tabs, /E) " +
             "cannot be used together";
    case Refusal::ComPort:
      return shown + ": COM ports are not supported";
    default:
      return shown + ": " + reconcileRefusalText(error);
  }
}

// These refusals describe a conflict between settings rather than one typed value, so the text
// carries no option name of its own.
std::string reconcileRefusalText(const OptionError& error) {
  switch (error.refusal) {
    case Refusal::RangeWithFiles:
      return "a page or line range (--pages, --lines, /RP, /RL) needs a single file";
    case Refusal::DuplexBinder:
      return "two-sided printing (--sides, /D) and the binder (--binder, /B) name different edges";
    // With a width of 30 and an allowed width of 20, the text reads "the character range (--chars,
    // /RC) is 30 wide; a column holds 20".
    case Refusal::ColumnRangeWidth:
      return "the character range (--chars, /RC) is " + std::to_string(error.width) +
             " wide; a column holds " + std::to_string(error.allowed);
    case Refusal::LinesWithIndent:
      return "lines per column (--lines-per-column, /L) cannot be used with a top or bottom "
             "indent (/IT, /IB)";
    case Refusal::UnknownRevision:
      return "--changes: no revision " + consoleText(error.name.c_str()) +
             " in the repository of a file" +
             (error.reason.empty() ? "" : " (" + consoleText(error.reason.c_str()) + ")");
    case Refusal::UnknownLanguage:
      return "unknown language '" + consoleText(error.name.c_str()) +
             "' for highlighting (--highlight, /Y); folian --list-languages lists them";
    case Refusal::OutOfRange:
      if (error.letter == 'I') return "the indents leave no room for text in a column";
      if (error.letter == 'T') return "the title template must make one line";
      if (error.letter == 'L') {
        return "lines per column (--lines-per-column, /L): a column holds " +
               std::to_string(settings.maxLinesPerColumn) + " lines with the title";
      }
      // Any other letter is named in slash form, as in "value out of range (/X)".
      return std::string("value out of range (/") + error.letter + ")";
    // Newlines around refusalMessage's text are trimmed so that it fits say's single "folian: ..."
    // line.
    default: {
      // A refusal of the options read (they are said where they are read).
      std::string text = refusalMessage(error);
      while (!text.empty() && text.front() == '\n') text.erase(0, 1);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    }
  }
}

std::string closingText(int32_t filesPrinted, uint32_t sheets, int16_t copies, bool dryRun,
                        const std::string& destination) {
  // Zero files returns early, so no count or destination is said.
  if (filesPrinted == 0) return dryRun ? "nothing to print (dry run)" : "nothing printed";
  std::string text = std::to_string(filesPrinted) + " file" + plural(filesPrinted);
  // Copies are named only when above 1 and not in a dry run. For example, 3 files, 2 copies and 1
  // sheet to standard output give "3 files, 2 copies, 1 sheet to standard output".
  if (copies > 1 && !dryRun) text += ", " + std::to_string(copies) + " copies";
  text += ", " + std::to_string(sheets) + " sheet" + plural(sheets);
  if (dryRun) return text + " (dry run: nothing printed)";
  return text + " to " + destination;
}

// Standard output and a named file (kind 1) are said directly. Any other destination is named from
// the port address by its scheme prefix.
std::string destinationText(const std::string& portAddress) {
  const PrintSettings& s = settings;
  if (s.outputKind == kOutputStandard) return "standard output";
  if (s.outputKind == 1) return s.outputName;
  struct Form {
    const char* prefix;
    const char* named;    // before the rest of the address
    const char* unnamed;  // an address that is the prefix alone
    const char* after;
  } forms[] = {
      {"cups+pdf:", "CUPS queue ", "the default CUPS queue", " as PDF"},
      {"cups:", "CUPS queue ", "the default CUPS queue", ""},
      {"pdf:", "PDF file ", "a PDF file", ""},
      {"socket://", "printer ", "a printer", ""},
  };
  for (const Form& form : forms) {
    const std::string prefix = form.prefix;
    // compare on a shorter address compares only what is there and does not match, so "cup"
    // matches no form.
    if (portAddress.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = portAddress.substr(prefix.size());
    // "cups+pdf:office" gives "CUPS queue office as PDF", and the bare "cups:" gives "the default
    // CUPS queue".
    return (rest.empty() ? std::string(form.unnamed) : form.named + rest) + form.after;
  }
  // An address with no known prefix is shown as it stands. An empty address falls back to the
  // output name.
  return portAddress.empty() ? s.outputName : portAddress;
}
