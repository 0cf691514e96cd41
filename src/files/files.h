// File selection: the linked list of texts (files to print and compiled
// template lines) with its save slots, stack and collated sort, and the
// expansion of file specifications into full upper-case paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The packed DOS date and time of a file, as the directory search gave them.
struct FileDateTime {
  uint16_t date = 0;
  uint16_t time = 0;
};

// One entry of a list: one heap block holding the links, the pair pointer
// and the text (stored right behind the record).
struct FileEntry {
  FileEntry* prev;
  FileEntry* next;
  FileDateTime* dateTime;  // owned by the entry; null for template lines
  char* text;              // points into the same block
};

// The save slots.
constexpr int kFilesSlot = 0;
constexpr int kSpecSlot = 1;
constexpr int kHeaderLinesSlot = 2;
constexpr int kTitleLinesSlot = 3;

// Collation weights, one per byte value, compared as signed 8-bit numbers:
// NUL 0; control characters, space, "_" and 0x7F as a space; the backslash
// as "/"; a..z as A..Z; the code page 437 accented letters and a few signs
// of the upper half folded to plain characters; every other byte itself
// (so the rest of the upper half weighs below everything, the end of a
// text included).
extern const int8_t nameCollation[256];

// Empties the current list, the five slots and the stack without freeing
// anything (start-up and test fixtures).
void resetFileLists();

// Releases the lists held in the five slots (files, template lines) and
// leaves every slot and the current list empty: what a run left behind,
// for a second run in the same process (test fixtures, fuzz targets).
void listReleaseSlots();

// Current list: head and tail become null; nothing is freed.
void listClear();

// Appends a copy of `text` with `dateTime` (may be null, owned by the entry
// from now on). Returns the entry, or null when it cannot be allocated (the
// list is then unchanged and `dateTime` still the caller's).
FileEntry* listAppend(const char* text, FileDateTime* dateTime);

// The true first / last entry, or null for an empty list: walks `prev` /
// `next` from the recorded end to the entry without neighbour and records
// it as the new end.
FileEntry* listFirst();
FileEntry* listLast();

// Unlinks `entry` from the current list and frees it with its pair. The
// caller saves the list back to the slot it came from.
void listRemove(FileEntry* entry);

// Releases every entry and its pair, from the true first entry on; the
// list becomes empty. A slot still holding these entries must be saved
// over by the caller.
void listFreeAll();

// Slots 0..4 and the five-deep stack. A slot or stack place holds only a
// head and a tail: entries are shared with the current list, so a caller
// that changes the current list saves it back. Each returns 1, or 0 (and
// changes nothing) for a slot outside 0..4, a push onto a stack holding 5
// pairs, a pop from an empty stack.
int listSaveSlot(int slot);
int listRestoreSlot(int slot);
int listPush();
int listPop();

// Sorts the current list in place by compareNames with a quicksort that
// relinks the entries (texts are never copied; each entry keeps its text
// and pair) and records the new ends. The pivot of a range is where two
// walkers from its ends meet (the second of 2, the middle of 3, the third
// of 4). Not stable. Recursion depth stays logarithmic in the list length.
void listSort();

// Collated comparison of the weights of `a` and `b`, position by position:
// -1, 0 or 1. Texts equal over their first 32767 positions are equal.
int compareNames(const char* a, const char* b);

// Normalises a file specification to a full upper-case DOS path with drive
// letter and backslashes (..\DOC\*.TXT in C:\WORK\SRC gives
// C:\WORK\DOC\*.TXT). A relative part is appended to the current
// directory of its drive, "." and ".." resolved (never above the root); a
// path from the root is copied as written. Returns 0, else a non-zero DOS
// error code: that of the current-directory request (15 for a drive that
// has none), or 3 when the first ":" stands after the second character.
// `result` is set only on success and holds the whole path, however long.
int16_t normalizePath(const char* fileSpec, std::string* result);
// The same for a host name, where a ":" is a character of the name like
// any other ("10:30.log", "a:b.txt"), never a drive: the path is on the
// current drive.
int16_t normalizeHostPath(const char* fileSpec, std::string* result);

// FOLIAN.EXE's limit on a file specification as typed.
constexpr size_t kDosSpecLimit = 100;

// What kept a file specification out of the list.
struct SpecProblem {
  enum class Kind : uint8_t {
    TooLong,      // longer than the limit: "\nInvalid Path %s\n" with the text as typed
    InvalidPath,  // not a DOS path: "\nInvalid Path %s\n" with the upper-cased text
    NoMatch,      // nothing found: "\nNo Files Match %s\n" with the normalised path
    NoMemory,     // "\nInsufficient Memory - Too Many Files\n" (the list is released)
    CannotCopy,   // standard input, a FIFO or a device not kept: "\nCannot Open %s - Not
                  // Printed\n" with STDIN or the normalised path
    CannotKeep,   // one read but not kept whole: larger than the input limit or the room
                  // for temporary files, or its copy failed; `reason` says which. Printing
                  // a part of it, or nothing, would be a failure told as success: the run
                  // ends ("\nError Copying %s\n" with STDIN or the normalised path)
  };
  Kind kind = Kind::NoMatch;
  std::string typed;   // the specification as typed
  std::string shown;   // what FOLIAN.EXE's message names (host text of a path)
  std::string path;    // the normalised DOS path, when there is one
  std::string reason;  // the host's words, for CannotKeep
};

// FOLIAN.EXE's console line of a problem, its line ends included.
std::string specProblemText(const SpecProblem& problem);

// Expands the specifications, in order, into a new list in FilesSlot
// (mode 0 none, 1 /ZA, both in search order with each path once; 2 /ZF:
// each specification's matches sorted on their own, a path matched by two
// specifications listed twice). Each entry is the directory of the
// normalised specification plus the upper-cased name found, with the
// match's date and time. Prints "\nInvalid Path %s\n" (longer than 100
// characters, or not normalised), "\nNo Files Match %s\n" and
// "\nInsufficient Memory - Too Many Files\n" (the target list is then
// released) and goes on; never stops the run. Leaves FilesSlot current and
// SpecSlot empty. Specifications of at most 100 characters are upper-cased
// in place.
//
// The specification "-" is standard input, and one without wildcards that
// names a FIFO or a device is that text: each is copied into the private
// directory (dosCopyInput) and its copy listed, dated now; shownPath tells
// the name it goes by ("STDIN", or the specification). One read but not
// kept whole (CannotKeep) is printed too, with its reason on standard error
// ("STDIN: ..." or the specification as typed); the function then returns
// false, and the run must end with status 255 before anything is printed.
bool expandFileSpecs(int count, char** specs, int16_t mode);

// expandFileSpecs without a word: the problems are handed back in
// `problems`, in order, and specifications of up to `longest` characters
// are taken. The names the host gives each listed file are kept for
// hostNames.
void expandFileSpecs(int count, char** specs, int16_t mode, size_t longest,
                     std::vector<SpecProblem>* problems);

// How the host names a listed file: `typed` as the user typed it (a
// pattern's match as the typed directory and the host name found;
// standard input "stdin"), `base` the host's own name of the file, in its
// own case ("stdin" for standard input, the last component of a FIFO or
// device as typed).
struct HostNames {
  std::string typed;
  std::string base;
};

// The host names of `path` as listed by the quiet expandFileSpecs, or null.
const HostNames* hostNames(const char* path);

// The name a listed file goes by in reports and titles: the name of a
// copied input, else `path` itself.
const char* shownPath(const char* path);
