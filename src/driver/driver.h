// Run driver: start-up, the option reader, the reconciliation with its run
// summary, the usage screen, and the copy / pass / file loop with its
// reports and totals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "settings/settings.h"

// Refusals ------------------------------------------------------------------

// Why the option reader or the reconciliation refused the options. The run
// driver prints the refusal's message, waits for a key, shows the usage
// screen and ends with status 255.
enum class Refusal : uint8_t {
  None,
  UnknownOption,       // no such option letter
  OutOfRange,          // the option's value is refused
  EnvironmentWord,     // a word of the FOLIAN text that is not an option
  HeaderNotRegular,    // the header file of /H@ is a FIFO or a device
  MacroPath,           // the /M path cannot be made a DOS path
  TabOptionsTogether,  // /E and /S both given
  ComPort,             // /O names a COM port
  RangeWithFiles,      // /RP or /RL with more than one file
  DuplexBinder,        // /D and /B given with different bindings
  ColumnRangeWidth,    // an /RC range wider than a column
  LinesWithIndent,     // /L given with /IT or /IB
  UnknownRevision,     // --changes names no revision of a file's repository
  UnknownLanguage,     // /Y names a language the highlighter does not know
};

struct OptionError {
  Refusal refusal = Refusal::None;
  char letter = '\0';  // the option refused, as read (upper case); none for the FOLIAN text
  int width = 0;       // ColumnRangeWidth: the /RC range's width
  int allowed = 0;     // ColumnRangeWidth: the characters a column holds
  // HeaderNotRegular, MacroPath, UnknownLanguage and UnknownRevision: the
  // name as given.
  std::string name;
  std::string reason;  // UnknownRevision: the repository's words, for standard error
};

// The refusal's message as the console shows it: a blank line, the text,
// its line end. Empty for Refusal::None.
std::string refusalMessage(const OptionError& error);

// Option table --------------------------------------------------------------

// What an option's value is: the checks the reader makes before the
// option's own rule, and what a front end can say of a refused value.
enum class OptionValue : uint8_t {
  Ignored,             // any value, ignored
  Number,              // the value number, from low to high
  OptionalNumber,      // no value, or the value number from low to high
  OptionalLongNumber,  // no value, or the 32-bit conversion of the value, from low to high
  Choice,              // one of a few letters or numbers (the rule checks them)
  Text,                // a text shorter than `high` characters (any length when 0)
};

// `high` of a row whose limit is the lines a column holds at the moment
// (after /A, /G and the indents read so far).
constexpr int32_t kLinesAColumnHolds = -1;

// One option letter. The value number handed to `apply` is -1 for no value
// (and for a value that converts to -1), else the value's decimal
// conversion (16-bit, or 32-bit for OptionalLongNumber); `apply` sets the
// fields, or refuses with the refusal in *error.
struct OptionRow {
  char letter;           // upper case
  OptionValue value;     // checked before `apply`
  int32_t low;           // Number and the optional numbers: the accepted values
  int32_t high;          // ... (kLinesAColumnHolds), or a Text's length limit
  const char* accepted;  // the accepted values in words, for a front end's messages;
                         // null for the numbers, which the limits say
  // A flag that, already on, refuses the option (Refusal::TabOptionsTogether:
  // /E and /S exclude each other); null for none.
  uint8_t PrintSettings::*conflict;
  bool (*apply)(const char* value, int32_t number, OptionError* error);
};

// The row of option `letter` (either case), or null for no such option.
const OptionRow* findOption(char letter);

// The upper limit of a row's number as it stands now.
int32_t optionHigh(const OptionRow& row);

// Option reader -------------------------------------------------------------

// The FOLIAN variable's options are used when its value is shorter than
// this; a longer value is ignored.
constexpr size_t kEnvironmentOptionsLimit = 128;

// Takes the next option of the environment text at *cursor into `token`
// (room for 128 bytes) and advances the cursor. Returns 0 (a token is
// ready), -1 (used up: cursor null, token empty) or -2 (the next word is not
// an option: cursor null).
int nextEnvOption(const char** cursor, char* token);

// Applies one option token ("/", the letter, the value text) to the
// settings. Returns false with the refusal in *error when the option
// cannot be understood; the settings then stand as the option left them
// (the usage screen shows their numbers).
bool applyOption(const char* token, OptionError* error);

// applyOption for a command-line argument: copied into scratchBuffer as
// the token (an argument longer than it is cut; every value the options
// keep is far shorter).
bool applyArgument(const char* argument, OptionError* error);

// Applies the options of the FOLIAN text `environment` (null: none; the run
// driver passes it when shorter than 128 characters).
// Returns false with the refusal in *error at the first option refused.
bool readEnvironmentOptions(const char* environment, OptionError* error);

// Applies the environment options (readEnvironmentOptions), then the
// command-line arguments up to the first that does not begin with "/", or
// begins with it as a host path that exists (dosIsHostFileSpec), or up to
// "--", which ends the options. Sets *first to the index of the first file
// specification (argc when there is none) and returns true; returns false
// with the refusal in *error at the first option refused (*first is then
// not set).
bool readOptions(const char* environment, int argc, char** argv, int* first, OptionError* error);

// Reconciliation --------------------------------------------------------------

// Refuses or drops conflicting options, widens the page range, computes the
// column geometry, compiles header and title. The console lines of what it
// dropped or cut ("\nIgnoring Keep /K Option\n") are added to *notes, in
// order, for the front end to show before the refusal or the run summary.
// Returns false with the refusal in *error.
bool reconcileOptions(OptionError* error, std::string* notes);

// Whether reconcileGeometry compiles the header and the title text.
enum class Templates : uint8_t { Compile, AsTheyStand };

// The column geometry of the reconciliation, in this order: the column
// widths (computeColumnGeometry), refused when a column holds fewer than 2
// characters or an /RC range is wider than one; a closed /RC range
// truncates long lines; the wrap indent at most half a column; /L refused
// with /IT or /IB; with Templates::Compile the header and the title
// compiled (a title of other than one line is refused); then the title's
// two lines taken out of the column, refused when that leaves no line or
// fewer than /L asks for. Returns false with the refusal in *error, the
// settings as they stood at it. The engine's test fixture calls it with
// Templates::AsTheyStand. A header file cut at the scratch size is noted
// in *notes (null: not noted).
bool reconcileGeometry(Templates templates, OptionError* error, std::string* notes = nullptr);

// Prints the run summary: how the job will be printed.
void printRunSummary();

// Whole projects ----------------------------------------------------------------

// The folian command's options that FOLIAN.EXE has no letter for. Change
// bars against `revision` (anything Git resolves; null or empty: HEAD, the
// uncommitted changes).
void setChangeBars(const char* revision);

// /V on or off (the folian command marks wrapped lines unless told not to).
void setMarkWrappedLines(bool on);

// One line of the contents sheet: a file with the first sheet and side it
// is printed on and its pages (printed false: it could not be opened, or
// nothing of it reached the paper).
struct ContentsEntry {
  std::string name;  // as the contents shows it, UTF-8 when the host's name is
  bool printed = false;
  uint32_t sheet = 0;
  uint32_t side = 0;
  uint32_t pages = 0;
};

// The text of the contents sheet, DOS lines of at most `width` characters
// (a UTF-8 character counts one): a heading "File ... Sheet  Side  Pages",
// a blank line, then one line per entry, its numbers under their headings
// and its name at the left, shortened at its start ("~" and its end) when
// it would reach them. A line never wraps; one wider than `width` (a
// column too narrow for the numbers) is cut by the engine.
std::string contentsText(const std::vector<ContentsEntry>& entries, int width);

// The highlighting of the reconciliation: with highlightMode on, loads the
// highlighter; when it cannot be had, highlighting is off (unless
// highlightQuiet, "\nIgnoring Syntax Highlighting /Y Option\n" is added to
// *notes and the reason is kept for highlightingLeftOff); a language named by /Y is
// refused when the highlighter does not know it, else taken as the library
// names it. Colours are dropped unless the output is drawn as PDF. Returns
// false with the refusal in *error.
bool reconcileHighlighting(OptionError* error, std::string* notes);
// Why the last reconciliation left asked-for highlighting off; empty when
// it did not.
const std::string& highlightingLeftOff();

// Prints the languages the highlighter knows, one a line with its section
// ("C++  Sources"), to standard output; when the highlighter cannot be
// had, says so on standard error. Returns the exit status, 0 or 1.
int printLanguages();

// The folian command's highlighting, before its options are read: on by
// default for every file whose name or first line tells its language,
// quietly plain when the highlighter cannot be had (highlightByDefault);
// off with --no-highlight (noHighlighting). -E and --highlight[=LANG] are
// the options "/Y" and "/YLANG"; --color sets highlightColour.
void highlightByDefault();
void noHighlighting();

// The name a listed file's language is told by: the name /Y@ gave, else
// its own name as the host spells it, or the name a copied input goes by
// ("STDIN"); no directory.
struct FileEntry;
std::string languageFileName(const FileEntry* entry);

// Whether the run highlights any file of the list (FilesSlot): the job
// header then selects a face with bold and italic. Reads the first line
// of files whose name tells no language.
bool anyFileHighlighted();

// Usage screen ----------------------------------------------------------------

// "Press Any Key To Continue ", one key, "\n\n".
void pressAnyKey();

// Prints the usage screen with the numbers the settings and the
// alternate-font record hold at the moment, and flushes the console.
void printUsageScreen();

// Run -------------------------------------------------------------------------

// Debian's file of the system's paper, read when neither /G nor PAPERSIZE
// names one.
constexpr char kHostPapersizePath[] = "/etc/papersize";

// A failure that ends a run while its files print.
struct RunFailure {
  enum class Kind : uint8_t {
    CannotOpen,       // the output `name` could not be opened; the host's `reason`
    MacroNotRegular,  // the macro file `name` is a FIFO or a device
    MacroDownload,    // the macro file `name` could not be sent
    WriteFailed,      // writing the output `name` failed; the host's `reason`
    BrokenPipe,       // the reader of standard output has gone
    Spool,            // a held column's part file `name` (`reading` it, or writing)
    NoMemory,         // the engine's buffers
  };
  Kind kind = Kind::CannotOpen;
  std::string name;
  std::string reason;
  bool reading = false;
};

// What FOLIAN.EXE and the `folian` command say and name differently in a
// run whose options are read and whose files are listed. The run loop,
// printListing, is the same for both.
class RunFront {
 public:
  virtual ~RunFront() = default;
  // The console's and the titles' names of the listed file `path` (host
  // text; titles convert it to the printer's set).
  virtual std::string consoleName(const char* path) = 0;
  virtual std::string titleName(const char* path) = 0;
  // Whether the console tells the run: the reconciliation's notes, the
  // summary, each file's report, the totals.
  virtual bool tellsTheRun() = 0;
  // A listed file that cannot be opened; the run goes on without it.
  virtual void cannotOpen(const char* path) = 0;
  // A refusal of the reconciliation, a failure that ends the run, and the
  // end of a run that went through: each says what it must and returns
  // the exit status.
  virtual int refused(const OptionError& error) = 0;
  virtual int failed(const RunFailure& failure) = 0;
  virtual int finished() = 0;
  // Highlighting was asked for but cannot be had (`why`: the module could
  // not be loaded); the run goes on plain. FOLIAN.EXE writes the reason
  // alone on standard error.
  virtual void highlightingUnavailable(const std::string& why);
};

// Prints the files of FilesSlot with the options as read: the
// reconciliation, the copies and passes, the closing commands and the
// totals, telling and reporting through `front`; `taking` is how the engine
// takes plain text (the fuzz targets compare both ways). Releases the file
// list, the header file and the buffers. Returns the exit status.
int printListing(RunFront& front, TextTaking taking);

// Closes the header file the options opened and frees the file list (a
// run that ends early).
void releaseOptionsAndFiles();

// Sheets of paper for `sides` sides in the duplex mode of the settings.
uint32_t sheetsFor(uint32_t sides);

// FOLIAN.EXE: the whole main program with its own front end; returns the
// exit status. Every call is a run of its own: nothing of an earlier call
// is carried over (the modules' own state is theirs to reset).
int runFolian(int argc, char** argv, TextTaking taking = TextTaking::InRuns);

// The job header of the current settings, in scratchBuffer; returns its
// length.
int buildJobHeader();
