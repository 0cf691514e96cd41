// Expanding the file specifications of the command line into the list of
// files to print, each match entered once with its date and time.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "files/files.h"
#include "titles/titles.h"

namespace {

constexpr size_t kMaxSpecLength = 100;

// The texts of one list, so that a match already listed (the same text
// byte for byte) is found without walking the list, which would take
// quadratic time on large directories. The views point into the entries,
// which keep their texts until they are released.
using ListedTexts = std::unordered_set<std::string_view>;

// Adds one match to the list in `slot` unless its path is already there.
// Returns false when memory ran out: the target list is then released.
bool addMatch(int slot, const std::string& path, const FindRecord& record, ListedTexts* listed) {
  if (listed->count(path) != 0) return true;
  listRestoreSlot(slot);
  auto* pair = static_cast<FileDateTime*>(std::malloc(sizeof(FileDateTime)));
  FileEntry* entry = nullptr;
  if (pair != nullptr) {
    pair->date = record.date;
    pair->time = record.time;
    entry = listAppend(path.c_str(), pair);
  }
  if (entry == nullptr) {
    std::free(pair);
    std::printf("\nInsufficient Memory - Too Many Files\n");
    listFreeAll();
    listed->clear();
  } else {
    listed->insert(entry->text);
  }
  listSaveSlot(slot);
  return entry != nullptr;
}

// Appends the sorted matches of one specification to the files to print,
// handing each date/time pair over to its new entry, and empties the
// scratch list. An entry that cannot be appended is left out.
void appendSortedMatches() {
  listRestoreSlot(kSpecSlot);
  listSort();
  FileEntry* match = listFirst();
  listRestoreSlot(kFilesSlot);
  for (; match != nullptr; match = match->next) {
    if (listAppend(match->text, match->dateTime) != nullptr) match->dateTime = nullptr;
  }
  listSaveSlot(kFilesSlot);
  // Pairs handed over are gone from the scratch entries; the rest go with
  // them.
  listRestoreSlot(kSpecSlot);
  listFreeAll();
  listSaveSlot(kSpecSlot);
}

// What copied inputs are called in reports: the copy's path and the name
// shown for it.
std::vector<std::pair<std::string, std::string>>& shownNames() {
  static auto* names = new std::vector<std::pair<std::string, std::string>>;
  return *names;
}

InputCopyFailure& copyFailure() {
  static auto* failure = new InputCopyFailure;
  return *failure;
}

// Standard input ("-") or a FIFO or device named by `shown`: copied into
// the private directory, and the copy listed under that name.
void addCopiedInput(const char* source, const std::string& shown, int slot, ListedTexts* listed) {
  InputCopyFailure& failure = copyFailure();
  if (failure.failed) return;  // the run ends without printing
  FindRecord record;
  std::string copy;
  int16_t result = dosCopyInput(source, &copy, &record.date, &record.time);
  if (result == kDosCannotKeep) {
    failure.failed = true;
    failure.shown = shown;
    failure.reason = dosLastHostError();
    return;
  }
  if (result != 0) {
    std::printf("\nCannot Open %s - Not Printed\n", shown.c_str());
    return;
  }
  shownNames().emplace_back(copy, shown);
  addMatch(slot, copy, record, listed);
}

bool hasWildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// Enters the matches of one specification into the list in `slot`.
void expandOne(char* fileSpec, int slot, ListedTexts* listed) {
  if (std::strcmp(fileSpec, "-") == 0) {
    addCopiedInput(nullptr, "STDIN", slot, listed);
    return;
  }
  if (std::strlen(fileSpec) > kMaxSpecLength) {
    std::printf("\nInvalid Path %s\n", fileSpec);
    return;
  }
  upcaseInPlace(fileSpec);
  std::string path;
  if (normalizePath(fileSpec, &path) != 0) {
    std::printf("\nInvalid Path %s\n", fileSpec);
    return;
  }
  // A FIFO or device named exactly is text too; a directory never is.
  if (!hasWildcards(path.c_str()) && dosIsSpecialFile(path.c_str())) {
    addCopiedInput(path.c_str(), path, slot, listed);
    return;
  }
  // Every normalised path has the "\" after its drive.
  const std::string directory = path.substr(0, path.rfind('\\') + 1);
  FindRecord record;
  if (dosFindFirst(path.c_str(), &record, 0) != 0) {
    // The path holds the working directory: host text.
    std::printf("\nNo Files Match %s\n", consoleText(path.c_str()).c_str());
    return;
  }
  do {
    std::string name = record.name;
    upcaseInPlace(name.data());
    if (!addMatch(slot, directory + name, record, listed)) break;
  } while (dosFindNext(&record) == 0);
}

}  // namespace

const char* shownPath(const char* path) {
  for (const auto& [copy, shown] : shownNames()) {
    if (copy == path) return shown.c_str();
  }
  return path;
}

const InputCopyFailure& inputCopyFailure() { return copyFailure(); }

void expandFileSpecs(int count, char** specs, int16_t mode) {
  copyFailure() = InputCopyFailure();
  listClear();
  listSaveSlot(kFilesSlot);
  listSaveSlot(kSpecSlot);
  ListedTexts listedFiles;
  for (int i = 0; i < count; ++i) {
    if (mode == 2) {
      ListedTexts listedMatches;
      expandOne(specs[i], kSpecSlot, &listedMatches);
      appendSortedMatches();
    } else {
      expandOne(specs[i], kFilesSlot, &listedFiles);
    }
  }
  listRestoreSlot(kFilesSlot);
}
