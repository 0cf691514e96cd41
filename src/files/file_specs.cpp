// Expanding the file specifications of the command line into the list of
// files to print, each match entered once with its date and time.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "charset/charset.h"
#include "dos/dos.h"
#include "files/files.h"

namespace {

// The texts of one list, so that a match already listed (the same text
// byte for byte) is found without walking the list, which would take
// quadratic time on large directories. The views point into the entries,
// which keep their texts until they are released.
using ListedTexts = std::unordered_set<std::string_view>;

// One expansion: its limit, where its problems go, and whether the host
// names of the files are kept.
struct Expansion {
  size_t longest = kDosSpecLimit;
  std::vector<SpecProblem>* problems = nullptr;
  bool keepHostNames = false;
};

void addProblem(const Expansion& expansion, SpecProblem::Kind kind, const std::string& typed,
                const std::string& shown, const std::string& path = "") {
  SpecProblem problem;
  problem.kind = kind;
  problem.typed = typed;
  problem.shown = shown;
  problem.path = path;
  expansion.problems->push_back(std::move(problem));
}

// The host names of listed paths, kept by a quiet expansion.
std::unordered_map<std::string, HostNames>& hostNameTable() {
  static auto* table = new std::unordered_map<std::string, HostNames>;
  return *table;
}

void keepHostNames(const Expansion& expansion, const std::string& path, const std::string& typed,
                   const std::string& base) {
  if (expansion.keepHostNames) hostNameTable().try_emplace(path, HostNames{typed, base});
}

// Adds one match to the list in `slot` unless its path is already there.
// Returns false when memory ran out: the target list is then released.
bool addMatch(int slot, const std::string& path, const FindRecord& record, ListedTexts* listed,
              const Expansion& expansion, const std::string& typed) {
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
    addProblem(expansion, SpecProblem::Kind::NoMemory, typed, "");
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

// The last component of a path as typed ('/' or '\' separated).
std::string lastComponent(const std::string& typed) {
  const size_t at = typed.find_last_of("/\\");
  return at == std::string::npos ? typed : typed.substr(at + 1);
}

// Standard input ("-") or a FIFO or device named by `shown`: copied into
// the private directory, and the copy listed under that name.
void addCopiedInput(const char* source, const std::string& shown, int slot, ListedTexts* listed,
                    const Expansion& expansion, const std::string& typed) {
  FindRecord record;
  std::string copy;
  const int16_t result = dosCopyInput(source, &copy, &record.date, &record.time);
  if (result == kDosCannotKeep) {
    addProblem(expansion, SpecProblem::Kind::CannotKeep, typed, shown, source ? source : "");
    expansion.problems->back().reason = dosLastHostError();
    return;
  }
  if (result != 0) {
    addProblem(expansion, SpecProblem::Kind::CannotCopy, typed, shown, source ? source : "");
    return;
  }
  shownNames().emplace_back(copy, shown);
  if (source == nullptr) {
    keepHostNames(expansion, copy, "stdin", "stdin");
  } else {
    keepHostNames(expansion, copy, typed, lastComponent(typed));
  }
  addMatch(slot, copy, record, listed, expansion, typed);
}

bool hasWildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// Enters the matches of one specification into the list in `slot`.
void expandOne(char* fileSpec, int slot, ListedTexts* listed, const Expansion& expansion) {
  const std::string typed = fileSpec;
  if (typed == "-") {
    addCopiedInput(nullptr, "STDIN", slot, listed, expansion, typed);
    return;
  }
  if (typed.size() > expansion.longest) {
    addProblem(expansion, SpecProblem::Kind::TooLong, typed, typed);
    return;
  }
  upcaseInPlace(fileSpec);
  std::string path;
  // The names the folian command is given are host names: no drives.
  const int16_t error =
      expansion.keepHostNames ? normalizeHostPath(fileSpec, &path) : normalizePath(fileSpec, &path);
  if (error != 0) {
    addProblem(expansion, SpecProblem::Kind::InvalidPath, typed, fileSpec);
    return;
  }
  // A FIFO or device named exactly is text too; a directory never is.
  if (!hasWildcards(path.c_str()) && dosIsSpecialFile(path.c_str())) {
    addCopiedInput(path.c_str(), path, slot, listed, expansion, typed);
    return;
  }
  // Every normalised path has the "\" after its drive.
  const std::string directory = path.substr(0, path.rfind('\\') + 1);
  FindRecord record;
  if (dosFindFirst(path.c_str(), &record, 0) != 0) {
    // The path holds the working directory: host text.
    addProblem(expansion, SpecProblem::Kind::NoMatch, typed, consoleText(path.c_str()), path);
    return;
  }
  // A match of a pattern is named by the directory as typed and the name
  // found; a name typed in full as typed.
  const bool pattern = hasWildcards(typed.c_str());
  const std::string typedDirectory = typed.substr(0, typed.size() - lastComponent(typed).size());
  do {
    std::string name = record.name;
    upcaseInPlace(name.data());
    const std::string listedPath = directory + name;
    if (expansion.keepHostNames && listed->count(listedPath) == 0) {
      keepHostNames(expansion, listedPath, pattern ? typedDirectory + record.name : typed,
                    record.name);
    }
    if (!addMatch(slot, listedPath, record, listed, expansion, typed)) break;
  } while (dosFindNext(&record) == 0);
}

void expand(int count, char** specs, int16_t mode, const Expansion& expansion) {
  listClear();
  listSaveSlot(kFilesSlot);
  listSaveSlot(kSpecSlot);
  ListedTexts listedFiles;
  for (int i = 0; i < count; ++i) {
    if (mode == 2) {
      ListedTexts listedMatches;
      expandOne(specs[i], kSpecSlot, &listedMatches, expansion);
      appendSortedMatches();
    } else {
      expandOne(specs[i], kFilesSlot, &listedFiles, expansion);
    }
  }
  listRestoreSlot(kFilesSlot);
}

}  // namespace

const char* shownPath(const char* path) {
  for (const auto& [copy, shown] : shownNames()) {
    if (copy == path) return shown.c_str();
  }
  return path;
}

const HostNames* hostNames(const char* path) {
  auto found = hostNameTable().find(path);
  return found == hostNameTable().end() ? nullptr : &found->second;
}

std::string specProblemText(const SpecProblem& problem) {
  switch (problem.kind) {
    case SpecProblem::Kind::TooLong:
    case SpecProblem::Kind::InvalidPath:
      return "\nInvalid Path " + problem.shown + "\n";
    case SpecProblem::Kind::NoMatch:
      return "\nNo Files Match " + problem.shown + "\n";
    case SpecProblem::Kind::NoMemory:
      return "\nInsufficient Memory - Too Many Files\n";
    case SpecProblem::Kind::CannotCopy:
      return "\nCannot Open " + problem.shown + " - Not Printed\n";
    case SpecProblem::Kind::CannotKeep:
      return "\nError Copying " + consoleText(problem.shown.c_str()) + "\n";
  }
  return "";
}

bool expandFileSpecs(int count, char** specs, int16_t mode) {
  std::vector<SpecProblem> problems;
  Expansion expansion;
  expansion.problems = &problems;
  expand(count, specs, mode, expansion);
  bool kept = true;
  for (const SpecProblem& problem : problems) {
    std::fputs(specProblemText(problem).c_str(), stdout);
    if (problem.kind != SpecProblem::Kind::CannotKeep) continue;
    // The host's reason goes below the console's line, as for an output.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n",
                 problem.typed == "-" ? "STDIN" : consoleText(problem.typed.c_str()).c_str(),
                 problem.reason.c_str());
    kept = false;
  }
  return kept;
}

void expandFileSpecs(int count, char** specs, int16_t mode, size_t longest,
                     std::vector<SpecProblem>* problems) {
  Expansion expansion;
  expansion.longest = longest;
  expansion.problems = problems;
  expansion.keepHostNames = true;
  hostNameTable().clear();  // the names of an earlier run's files
  expand(count, specs, mode, expansion);
}
