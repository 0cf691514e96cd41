// The `folian` command: FOLIAN started under the name `folian`, with GNU
// options beside the slash options, GNU messages on standard error, exit
// statuses 0, 1 and 2, the names the host gives the files, and no word
// on the console but errors and one closing line unless asked. It reads
// its command line into the same settings and prints through the same run
// loop as FOLIAN.EXE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver.h"

// Exit statuses of the command.
constexpr int kCommandDone = 0;         // every file named was printed
constexpr int kCommandFilesMissed = 1;  // some file named was not (the others printed)
constexpr int kCommandTrouble = 2;      // a usage error, or an output or printer that failed

// The program name in messages.
constexpr char kCommandName[] = "folian";

// The whole command; returns the exit status. Every call is a run of its
// own (the modules' own state is theirs to reset).
int runFolianCommand(int argc, char** argv);

// Command line ------------------------------------------------------------------

// What the command line asks beyond the settings, which it writes as it
// reads.
struct CommandLine {
  std::vector<std::string> files;  // file specifications, in order
  bool quiet = false;              // -q: no closing line
  bool verbose = false;            // -v: the run summary and each file's report
  bool binary = false;             // --binary: files with NUL bytes print too
  std::string queue;               // -P QUEUE: the CUPS queue of the run
  bool queueGiven = false;
  bool rawQueue = false;  // --raw: the queue gets FOLIAN's PCL (lp -o raw), not PDF
};

// Results of readCommandLine.
constexpr int kCommandGoesOn = -1;

// Reads the FOLIAN variable's options (`environment`, may be null), then
// `argv` through getopt_long, permuted: GNU options and slash options (an
// argument beginning with "/" that names no existing path) apply in the
// order they stand; other arguments, and every one after "--", are file
// specifications. Returns kCommandGoesOn, or the exit status: 0 after
// --help or --version (printed on standard output), 2 after a usage error
// (its message and "Try 'folian --help' ..." on standard error).
int readCommandLine(const char* environment, int argc, char** argv, CommandLine* line);

// The --help text.
std::string commandHelp();

// Messages ----------------------------------------------------------------------

// "folian: `text`\n" on standard error, after what the console holds.
void say(const std::string& text);

// The message of an option refused while it was read: `shown` is the
// option as typed ("--columns=9", "/C9"), `value` its value text,
// `accepted` the GNU words for its values (null: the option table's).
std::string optionRefusalText(const std::string& shown, const std::string& value,
                              const OptionError& error, const char* accepted = nullptr);

// The message of a refusal of the reconciliation, which names no single
// option as typed.
std::string reconcileRefusalText(const OptionError& error);

// The closing line's text: what went where (without "folian: ").
// `filesPrinted` files, `sheets` sheets, `copies` copies to `destination`.
std::string closingText(int32_t filesPrinted, uint32_t sheets, int16_t copies, bool dryRun,
                        const std::string& destination);

// How the closing line names the output of the settings: the file as
// typed, standard output, the CUPS queue, the printer or device a port
// stands for (`portAddress`, its address).
std::string destinationText(const std::string& portAddress);
