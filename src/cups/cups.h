// CUPS filter: prints a text/plain job as a FOLIAN listing. CUPS runs it as
//   texttofolian job user title copies options [file]
// and it runs FOLIAN.EXE with options it builds itself from the job's, its
// output fixed to standard output, and tells CUPS each side delivered.
//
// A print job is a stranger's input: the job may ask for layout and text
// (a table of FOLIAN options, one row each), never for a file, an output or
// a program; FOLIAN gets no variable of the filter's environment but the
// few it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"

// The job's options ------------------------------------------------------------

// One CUPS option of the job's option text: name=value, or a name alone.
struct CupsOption {
  std::string name;
  std::string value;
};

// Splits CUPS's option text ("columns=2 folian='/N /W4' landscape") into
// its options; a value may be quoted with ' or " and may hold backslash
// escapes.
std::vector<CupsOption> parseCupsOptions(std::string_view text);

// The words of a folian= value, split at blanks outside quotes; quotes
// keep a value with blanks together (/T'My Notes') and are dropped.
std::vector<std::string> splitFolianWords(std::string_view text);

// Why a job's word was refused.
enum class JobRefusal : uint8_t {
  None,
  NotAnOption,   // not "/" and a letter: a file specification or a stray word
  NamesFile,     // /M, /H@: a file FOLIAN would read into the listing
  NamesOutput,   // /O: the filter's output is standard output
  RunsProgram,   // /J: a capture program
  ExistingPath,  // FOLIAN would take it for a file to print
  NotForJobs,    // any other letter that is not in the job's table
};

struct JobRefusalReport {
  JobRefusal refusal = JobRefusal::None;
  std::string word;  // the word as the job gave it
};

// The one-line text of a refusal for the job's log (after "ERROR: "): the
// word, cut and without control bytes, and why.
std::string jobRefusalText(const JobRefusalReport& report);

// What the job asks for, as CUPS gives it to the filter.
struct FilterJob {
  std::string title;     // the job's title: text, never a template or an option
  int copies = 1;        // from the copies argument
  std::string options;   // CUPS's option text
  std::string ppdPaper;  // the queue's default paper (from its PPD), may be empty
  bool ppdHighlight = false;  // the queue highlights by default (from its PPD)
};

// FOLIAN's options for `job`, in order: the job's title as the title's
// text, the queue's paper, copies, syntax highlighting (the queue's
// default, or the job's highlight=true, false or a language; the
// language told by the job's title as a file name, else by the text's
// first line: /Y@NAME, /YLANG), then the job's options in the order
// given: columns=N (/CN), page-ranges=A-B (the first range, /RPA-B), sides
// (/DL, /DS), media or PageSize (/G, FOLIAN's three papers only), and the
// FOLIAN options of folian= or given as names beginning with "/". Values
// are left to FOLIAN to check. Other CUPS options are left for other
// filters. Returns false with the first refused word in *report: no
// argument returned names a file, an output or a program, or is taken by
// FOLIAN for a file to print.
bool folianOptionsForJob(const FilterJob& job, std::vector<std::string>* options,
                         JobRefusalReport* report);

// The title template that prints `title` as literal text in the place of
// the file name, followed by FOLIAN's date, time and page fields: template
// codes are escaped, control bytes dropped, the text cut (on a character
// boundary) so that the whole title stays one line.
std::string jobTitleOption(std::string_view title);

// The paper a PPD's text names as its default (*DefaultPageSize), as a
// FOLIAN paper name (LETTER, A4, LEGAL); empty for any other.
std::string ppdDefaultPaper(std::string_view ppdText);

// Whether a PPD's text asks for syntax highlighting by default
// (*DefaultHighlight: True).
bool ppdDefaultHighlight(std::string_view ppdText);

// FOLIAN's console ---------------------------------------------------------------

enum class ConsoleKind : uint8_t { Debug, Warning, Error };

// What a line of FOLIAN's console is to CUPS: one of FOLIAN's error
// messages (an option refused, a file not printed, a run stopped), a
// warning (an option ignored), or anything else (the summary, the usage
// screen), kept as a debug line.
ConsoleKind classifyConsoleLine(std::string_view line);

// `text` as one line of a CUPS message: control bytes (a backspace of the
// page counter, a carriage return) dropped, cut at `limit` bytes, so that a
// line FOLIAN prints can never pass for a message of the filter's own.
std::string cupsMessageText(std::string_view text, size_t limit = 300);

// The run --------------------------------------------------------------------------

// Where the run writes and what it runs; the defaults are those of a real
// filter. Tests give another program, other descriptors or smaller limits.
struct FilterSetup {
  std::string program;  // FOLIAN.EXE (empty: the one of this installation)
  int outputFd = 1;     // the listing
  int logFd = 2;        // CUPS's messages (PAGE:, ERROR:, DEBUG:)
  bool pdf = false;     // draw the listing as PDF
  RenderLimits limits;  // bounds of the PDF drawn
};

// Set by main's SIGTERM handler: the job was cancelled. The run finishes
// the side in hand, closes the job with a reset and ends with 0.
extern volatile int filterStopRequested;

// Runs FOLIAN for `job` on the job text at `inputFd` and passes its output
// on. Returns the filter's exit status: 0 when every side was delivered, 1
// after an "ERROR:" line (an option refused, FOLIAN's own reason, a write
// that failed; no "PAGE:" line for a side not delivered).
int runFilter(const FilterJob& job, int inputFd, const FilterSetup& setup);

// The whole filter from its command line: the arguments checked, the job
// file opened, the PPD's paper read. Returns the exit status.
int filterMain(int argc, char** argv);

// The FOLIAN.EXE of this installation: beside the filter (a build tree),
// else in the programs directory relative to the filter's own directory
// (the package and cmake --install). Empty when neither exists.
std::string installedFolian();
