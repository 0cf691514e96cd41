// DOS service layer: directory search (find first / find next). The
// matches of a search are gathered at once, sorted in byte order of the
// host names, and handed out one by one from the caller's record.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

// `*` any run of characters (dots too), `?` exactly one, ASCII case
// ignored. Backtracks only to the last `*`, so the time is bounded by the
// product of the lengths.
bool globMatches(const char* pattern, size_t patternLength, const char* name) {
  size_t p = 0;
  size_t n = 0;
  size_t starAt = SIZE_MAX;
  size_t starName = 0;
  size_t nameLength = std::strlen(name);
  while (n < nameLength) {
    if (p < patternLength && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (p < patternLength &&
               (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != SIZE_MAX) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < patternLength && pattern[p] == '*') ++p;
  return p == patternLength;
}

bool patternMatches(const std::string& pattern, const char* name) {
  if (globMatches(pattern.data(), pattern.size(), name)) return true;
  // "NAME.*" also finds "NAME" with no extension, so "*.*" finds all.
  size_t length = pattern.size();
  if (length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' &&
      std::strchr(name, '.') == nullptr) {
    return globMatches(pattern.data(), length - 2, name);
  }
  return false;
}

std::string inDir(const std::string& dir, const std::string& name) {
  return joinPath(dir, name, '/');
}

}  // namespace

int16_t dosFindFirst(const char* pattern, FindRecord* record, uint16_t /*attributes*/) {
  if (!record) return kDosNoMoreFiles;
  record->matches.clear();
  record->nextMatch = 0;
  record->name.clear();
  record->searchDir.clear();
  if (!pattern) return kDosFileNotFound;

  const char* rest;
  if (!skipDrive(pattern, &rest)) return kDosPathNotFound;
  const char* lastSeparator = nullptr;
  for (const char* p = rest; *p; ++p) {
    if (isSeparator(*p)) lastSeparator = p;
  }
  std::string dir = ".";
  std::string namePattern = rest;
  if (lastSeparator) {
    std::string dosDir(rest, static_cast<size_t>(lastSeparator - rest + 1));
    if (!dosHostPath(dosDir.c_str(), &dir)) return kDosPathNotFound;
    namePattern = lastSeparator + 1;
  }

  // Names beginning with "." are the host's hidden files: a pattern never
  // finds them, a name given in full does. "." and ".." are never files.
  const bool wildcards = namePattern.find_first_of("*?") != std::string::npos;
  if (!wildcards) {
    // A name given in full finds its entries ignoring case in the listing
    // kept for the run, not in a new reading of the directory: names given
    // one by one then take a lookup each, not a pass over the directory.
    std::vector<std::string> names;
    if (!listIgnoringCase(dir, namePattern, &names)) return kDosPathNotFound;
    record->searchDir = dir;
    for (const std::string& name : names) {
      if (name == "." || name == "..") continue;
      struct stat st;
      if (stat(inDir(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      record->matches.push_back(name);
    }
    return dosFindNext(record);
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return kDosPathNotFound;
  record->searchDir = dir;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' &&
        (wildcards || std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)) {
      continue;
    }
    if (!patternMatches(namePattern, e->d_name)) continue;
    struct stat st;
    if (stat(inDir(dir, e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    record->matches.push_back(e->d_name);
  }
  closedir(d);
  std::sort(record->matches.begin(), record->matches.end());
  return dosFindNext(record);
}

int16_t dosFindNext(FindRecord* record) {
  if (!record) return kDosNoMoreFiles;
  while (record->nextMatch < record->matches.size()) {
    const std::string& name = record->matches[record->nextMatch++];
    struct stat st;
    // A file removed or replaced since the search began is passed over.
    if (stat(inDir(record->searchDir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    record->name = name;
    record->attribute = (st.st_mode & S_IWUSR) ? 0x20 : 0x21;  // archive; read-only
    record->size = static_cast<uint32_t>(st.st_size);
    packDosDateTime(st.st_mtime, &record->date, &record->time);
    return 0;
  }
  return kDosNoMoreFiles;
}
