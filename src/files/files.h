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

// Collation weights, compared as signed 8-bit numbers.
extern const int8_t nameCollation[256];

// Empties the current list, the five slots and the stack without freeing
// anything (start-up and test fixtures).
void resetFileLists();

// Current list: head and tail become null; nothing is freed.
void listClear();

// Appends a copy of `text` with `dateTime` (may be null, owned by the entry
// from now on). Returns the entry, or null when it cannot be allocated (the
// list is then unchanged and `dateTime` still the caller's).
FileEntry* listAppend(const char* text, FileDateTime* dateTime);

// Returns the first entry whose text equals `text` byte for byte (the pair
// is not taken), else listAppend.
FileEntry* listFindOrAppend(const char* text, FileDateTime* dateTime);

// The true first / last entry (walked from the recorded ends), or null.
FileEntry* listFirst();
FileEntry* listLast();

// Releases every entry and its pair; the list becomes empty.
void listFreeAll();

// Slots 0..4 and the five-deep stack. Each returns 1, or 0 (and changes
// nothing) for a slot outside 0..4, a full stack, an empty stack.
int listSaveSlot(int slot);
int listRestoreSlot(int slot);
int listPush();
int listPop();

// Sorts the current list in place by compareNames, relinking the entries.
void listSort();

// Collated comparison: -1, 0 or 1.
int compareNames(const char* a, const char* b);

// Normalises a file specification to a full upper-case DOS path with drive
// letter and backslashes. Returns 0, or a non-zero DOS error code (also for
// a specification that cannot be normalised).
int16_t normalizePath(const char* spec, std::string* result);

// Expands the specifications into the list in FilesSlot (mode 0 none,
// 1 /ZA, 2 /ZF), printing its own messages; never stops the run. Leaves
// FilesSlot current. The specification texts may be upper-cased in place.
void expandFileSpecs(int count, char** specs, int16_t mode);
