// Run driver, shared between its topic files only (other folders include
// driver/driver.h): what the counting pass found, and the whole-project
// steps the run loop calls (project.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/driver.h"

struct FileEntry;

// What the counting pass found of one file of the list (in its first copy).
struct FileCount {
  bool opened = false;        // it could be opened
  uint32_t firstSide = 0;     // the first printed side of its copy it lands on, 1 for
                              // the copy's first; 0 when nothing of it is printed
  uint32_t pagesPrinted = 0;  // its pages that reach the paper
  uint32_t pagesOfFile = 0;   // its pages without a page range
};

// The counting pass's numbers; written by the run loop while it counts.
struct RunCount {
  bool done = false;
  std::vector<FileCount> files;  // by place in the file list
  uint32_t contentsPages = 0;
  uint32_t sheets = 0;  // sheets of paper of the whole run, every copy
};
extern RunCount runCount;

// Whether the run is composed twice, first to count: a contents sheet is
// asked for, or a title or header shows "$PC" or "$PS".
bool countingNeeded();

// Before the first pass: the --changes revision must resolve in the
// repository of every file (else the refusal UnknownRevision), and the
// repository facts are read when a template shows them. Returns false with
// the refusal in *error.
bool prepareProject(OptionError* error);

// Before file `index` of the list (`entry`) is composed in copy `copy`: its
// facts for the title and header codes, and unless `counting` its line
// marks (the wrap mark, its change bars) and a PDF's navigation (its first
// page named, and in the first copy its outline entry).
void beginProjectFile(size_t index, const FileEntry* entry, bool counting, int copy);

// Before the contents sheet of copy `copy` is composed: its facts (its own
// pages, the run's sheets, no repository), no line marks but, unless
// `counting`, a PDF's navigation: its page named, in the first copy its
// outline entry, and a link on each file's line to that file's first page.
void beginContentsFacts(int copy, bool counting);

// Writes the contents text into the run's private directory (while
// counting, with every number 0: the lines are the same) and opens it for
// reading. Returns the handle, or -1.
int16_t openContents(bool counting);

// A PDF output's outline, in the order of the list: the contents (with /Q)
// and each file, leading to the page where it begins in the first copy
// (an entry whose page never comes is left out of the document). Once, at
// the start of the job.
void writeOutline();

// Forgets the counts, the repository facts and change maps, and removes
// the contents text; closes the repositories (end of the run).
void releaseProject();
