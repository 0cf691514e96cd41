// Output channel: the one place all printer output goes through, with its
// filter; the duplex spool files; the macro download and the network
// capture program.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Opens the output named by outputKind and outputName (runs the capture
// program first for a port with /J): a file is opened by its exact name and
// emptied only after the checks. Ends the program through failOpenOutput
// when it cannot, or when the output is the same host file as a file to
// print, the macro file or the header file (nothing is written then).
void openOutput();

// True when the filter lets output through: not a dry run, not before the
// page range, and the side is printed in this pass.
bool outputPasses();

// Writes the NUL-terminated `text` unless the filter drops it.
void writeFiltered(const char* text);

// Writes bytes straight to outputHandle, unfiltered; failures of the real
// output are remembered for the end of the run.
void writeOutput(const char* bytes, size_t count);

// Closes the real output. Returns false when it or any earlier write to it
// failed.
bool closeOutput();

// True once a write to the real output has failed.
bool outputFailed();

// Writes out what the real output gathered (also while a spool file takes
// the output). Returns false when it or any earlier write to it failed.
bool flushOutput();

// Prints "\nError Writing %s\n" with outputName, ends with status 255.
[[noreturn]] void failWriteOutput();

// Records a failed or short write to the real output made by a writer that
// calls dosWrite itself (the file copy of the spool files and the macro).
void noteOutputFailure();

// Closes the output, prints the no-memory message, ends with status 255.
[[noreturn]] void failNoMemory();

// Prints "\nCannot Open %s\n" with outputName, ends with status 255.
[[noreturn]] void failOpenOutput();

// Clears the output module's state (test fixtures).
void resetOutput();

// Duplex spool files ---------------------------------------------------------

struct SpoolState {
  int16_t savedOutputHandle = 0;  // the real output while a spool file is open
  int16_t spoolFileCount = 0;     // columns held, 0..columnsPerPage - 1
  // Per back position 1..5: the parts written for its held column (bit 0
  // title, 1 header, 2 text), which must then be there to be placed.
  uint8_t partsWritten[6] = {};
  // Per back position 1..5: the column held for it lay before the page
  // range, so its placement on the back prints nothing either.
  uint8_t heldBeforeRange[6] = {};
};
extern SpoolState spool;

// True while a held column that lay before the page range is being placed:
// the output filter then drops its frame, title, header and text.
bool spoolReplayDropped();

// Switches the output for part `kind` ('T', 'H' or 'X') of a column. Returns
// 1 when a part of a held column was copied (reading), else 0.
int16_t spoolSwitch(char kind, bool removeAfterCopy);

// Ends writing into the open spool file, if any.
void spoolClose();

// A spool file could not be made, written or read back: prints
// "\nError Writing Spool File %s\n" (or "Reading") naming it, removes the
// private directory and ends with status 255. The held column would
// otherwise be lost or land in the wrong place without a word.
[[noreturn]] void failSpool(bool reading);

// Places every held column on the back side.
void spoolFlush();

// Copies a regular file's bytes straight to outputHandle. Returns 0, or -1
// on any failure (no buffer, open, not a regular file, read, or a short or
// failed write).
int16_t copyFileToOutput(const char* path);

// The same for an open handle (-1 or 0: a failed open), which is closed.
int16_t copyHandleToOutput(int16_t input);

// Macro download and network capture ------------------------------------------

// Downloads the macro file as permanent overlay macro 31. Returns 0 or -1.
int16_t downloadMacro();

// Runs CAPTURE.EXE with networkJobArgs. Returns its exit status or -1.
int startCapture();

// Runs a program and waits for it. Returns its exit status or -1.
int runProgram(const char* path, const char* argument);
