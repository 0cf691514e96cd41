// File selection: the linked list of texts (files to print and compiled
// template lines) with its save slots, stack and collated sort, and the
// expansion of file specifications into full upper-case paths.
#pragma once

#include <cstdint>
#include <string>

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
// the name it goes by ("STDIN", or the specification). One that cannot be
// kept whole is not reported here but recorded (inputCopyFailure).
void expandFileSpecs(int count, char** specs, int16_t mode);

// The name a listed file goes by in reports and titles: the name of a
// copied input, else `path` itself.
const char* shownPath(const char* path);

// An input that was read but could not be kept whole: standard input or a
// FIFO larger than the input limit or than the room for temporary files,
// or a copy that could not be written. Printing a part of it, or nothing,
// would be a failure reported as success: expandFileSpecs records the
// first such input (and copies no other), and the run driver then prints
// "\nError Copying %s\n" with `shown`, the reason on standard error, and
// ends with status 255 before anything is printed.
struct InputCopyFailure {
  bool failed = false;
  std::string shown;   // "STDIN", or the specification
  std::string reason;  // one line: what the host said
};
const InputCopyFailure& inputCopyFailure();
