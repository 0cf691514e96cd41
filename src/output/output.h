// Output channel: the one place all printer output goes through, with its
// filter; the part files of held duplex columns; the macro download and the
// network capture program. Nothing here ends the program: refusals and
// failures are values that the run driver reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos.h"

// Results of applyOutputOption.
constexpr int kOutputOptionOk = 0;
constexpr int kOutputOptionComPort = 2;

// outputKind of /O-: the standard output the program was started with.
constexpr int16_t kOutputStandard = 2;

// True when the last /O of the environment text (may be null) and of the
// command-line options is /O-: the console must then go to standard error
// before anything is printed.
bool standardOutputChosen(const char* environmentText, int argc, char** argv);

// Applies the value text of /O to the output fields of the settings: a
// port (1..3, LPT1..LPT3 in any case), a dry run (empty or -1), standard
// output ("-", or "-.pdf" for PDF there), else a file
// whose name is kept as typed, of any length. Returns kOutputOptionOk or
// kOutputOptionComPort (COM1..COM9 in any case); the option reader prints
// the message.
int applyOutputOption(const char* valueText);

// Why the output was not opened; kind None when it was.
struct OutputRefusal {
  enum class Kind : uint8_t {
    None,
    CannotOpen,       // "\nCannot Open %s\n" with outputName
    MacroNotRegular,  // "\nMacro File %s Is Not A Regular File\n" with macroFilePath
  };
  Kind kind = Kind::None;
  // For CannotOpen, the line for standard error under the message: which
  // input the output is, else what the host said (may be empty).
  std::string reason;
};

// Opens the output named by outputKind and outputName (runs the capture
// program first for a port with /J): a file is opened by its exact name and
// emptied only after the checks. Refuses, with nothing written, when it
// cannot, when the macro file is not a regular file, or when the output is
// the same host file as a file to print, the macro file or the header file;
// outputHandle is then -1. The caller prints the refusal and ends the run.
OutputRefusal openOutput();

// Whether the output named by outputKind and outputName is drawn as PDF (a
// file named .pdf, standard output as PDF, a port that goes to a PDF file
// or a PDF queue) rather than sent to a printer as PCL. Known before the
// output is opened.
bool outputDrawnAsPdf();

// True when the filter lets output through: not a dry run, not before the
// page range, not a held column being placed that lay before the range
// (setReplayDropped), the side is printed in this pass, and no part file of
// a held column has failed.
bool outputPasses();

// Set by the engine while it places a held column that lay before the page
// range, cleared once the column is placed: the filter drops its frame,
// title, header and text.
void setReplayDropped(bool dropped);

// Writes the NUL-terminated `text` unless the filter drops it.
void writeFiltered(const char* text);

// Places `navigation` (an outline entry, a named page, a link) after the
// bytes written so far, when the output draws PDF; a PCL output takes
// none. A named page or a link is not placed where the filter drops
// output; nothing is placed in a dry run or while a held column's part
// file takes the output (it is copied later, elsewhere).
void writeNavigation(const DosNavigation& navigation);

// Writes bytes straight to outputHandle, unfiltered; failures of the real
// output are remembered for the end of the run. A failed write into a part
// file of a held column records a spool failure (failSpool). Writes nothing
// once a spool failure is recorded.
void writeOutput(const char* bytes, size_t count);

// Closes the real output. Returns false when it or any earlier write to it
// failed.
bool closeOutput();

// Writes out what the real output gathered (also while a part file takes
// the output). Returns false when it or any earlier write to it failed.
bool flushOutput();

// What made the real output fail, for the message that ends the run: the
// reader of standard output has gone (a broken pipe: the run stops as the
// signal would stop it), or the host's words for any other failure (may be
// empty).
struct OutputWriteFailure {
  bool brokenPipe = false;
  std::string reason;
};
OutputWriteFailure outputWriteFailure();

// Clears the output module's state (test fixtures).
void resetOutput();

// Part files of held columns -------------------------------------------------

// Short-edge duplex holds the columns of a front that belong on its back in
// part files FLNTMPnK.FLN of the run's private directory (n the back
// position 1..5, K the part: 'T' title, 'H' header lines, 'X' text). Which
// column is held, and where and when it is placed, is the engine's; the
// output only makes, copies and deletes the files.

// A part file that could not be made, written, closed or read back. Once
// one has failed the output takes nothing more and the engine stops; the
// run driver then prints "\nError Writing Spool File %s\n" (or "Reading")
// naming `path`, removes the private directory and ends with status 255.
// The held column would otherwise be lost or land in the wrong place
// without a word.
struct SpoolFailure {
  bool failed = false;
  bool reading = false;
  std::string path;  // as DOS names it, in the private directory
};

struct SpoolState {
  int16_t savedOutputHandle = 0;  // the real output while a part file is open
  SpoolFailure failure;           // the first spool failure of the run
};
extern SpoolState spool;

// True once a spool failure is recorded.
bool spoolFailed();

// Records the failure of the part file being made, written, closed or read
// (only the first failure of a run is kept) and gives the output back to
// the real one, which the end of the run closes.
void failSpool(bool reading);

// Sends the output into a new part file `kind` of back position `position`
// until spoolClose. Returns false, with the failure recorded, when the file
// cannot be made (or a spool failure came before).
bool spoolWritePart(int position, char kind);

// Ends writing into the open part file, if any: the output goes back to the
// real one. Returns false, with the failure recorded, when the file could
// not be closed; true when none was open.
bool spoolClose();

// Copies part file `kind` of back position `position` to the output. A
// missing file is left out unless `mustExist`. Returns false, with the
// failure recorded, when it must exist and does not, or cannot be read back
// whole (a failed write of the real output is the output's failure, not the
// part file's).
bool spoolCopyPart(int position, char kind, bool mustExist);

// Deletes part file `kind` of back position `position`, if there.
void spoolDeletePart(int position, char kind);

// Results of copyFileToOutput and copyHandleToOutput.
constexpr int16_t kCopyDone = 0;
constexpr int16_t kCopyInputFailed = -1;   // no buffer, open, not a regular file, read
constexpr int16_t kCopyOutputFailed = -2;  // the real output has failed (a short or
                                           // failed write, in this copy or before)

// Copies a regular file's bytes straight to outputHandle. Returns one of
// the kCopy results.
int16_t copyFileToOutput(const char* path);

// The same for an open handle (-1 or 0: a failed open), which is closed.
int16_t copyHandleToOutput(int16_t input);

// Macro download and network capture ------------------------------------------

// Downloads the macro file as permanent overlay macro 31. Returns 0, or the
// kCopy result of the failed copy (the run driver says so).
int16_t downloadMacro();

// Runs CAPTURE.EXE with networkJobArgs. Returns its exit status or -1.
int startCapture();

// Runs a program and waits for it. Returns its exit status or -1.
int runProgram(const char* path, const char* argument);
