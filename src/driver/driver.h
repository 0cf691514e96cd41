// Run driver: start-up, the option reader, the reconciliation with its run
// summary, the usage screen, and the copy / pass / file loop with its
// reports and totals.
#pragma once

#include <cstdint>

// The copy of the FOLIAN environment value (used when shorter than 128
// characters) and whether environment options are present. Written by the
// run driver at start-up, read by readOptions.
extern char environmentOptions[128];
extern bool environmentOptionsPresent;

// Option reader -------------------------------------------------------------

// Takes the next option of the environment text at *cursor into `token`
// (room for 128 bytes) and advances the cursor. Returns 0 (a token is
// ready), -1 (used up: cursor null, token empty) or -2 (the next word is not
// an option: cursor null).
int nextEnvOption(const char** cursor, char* token);

// Applies the environment options, then the command-line arguments up to
// the first that does not begin with "/", or begins with it as a host path
// that exists (dosIsHostFileSpec), or up to "--", which ends the options.
// Returns the index of the first file specification (argc when there is
// none). Ends the program through the usage screen on an option error.
int readOptions(int argc, char** argv);

// Reconciliation --------------------------------------------------------------

// Refuses or drops conflicting options, widens the page range, computes the
// column geometry, compiles header and title, prints the run summary. Ends
// the program through the usage screen on a refusal.
void reconcileOptions();

void printRunSummary();

// Usage screen ----------------------------------------------------------------

// "Press Any Key To Continue ", one key, "\n\n".
void pressAnyKey();

// Prints the usage screen and ends the program with status 255.
[[noreturn]] void showUsage();

// Prints the usage screen and flushes the console (--help).
void printUsageScreen();

// Run -------------------------------------------------------------------------

// The whole main program; returns the exit status.
int runFolian(int argc, char** argv);

// The job header of the current settings, in scratchBuffer; returns its
// length.
int buildJobHeader();
