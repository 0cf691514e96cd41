// Normalising a file specification into a full upper-case DOS path with
// drive letter, resolving "." and ".." in the part relative to the current
// directory of its drive.

#include <cstring>
#include <string>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "files/files.h"

namespace {

// Goes back from "/A/B/" to "/A/"; the root "/" stays.
void climbOneDirectory(std::string* output) {
  if (output->size() <= 1) return;
  size_t slash = output->rfind('/', output->size() - 2);
  output->resize(slash + 1);
}

// Appends the relative path `rest` to `output` (which ends in "/"),
// component by component. A component that starts a dot run ("." followed
// by ".", a separator or the end) goes up one directory for each dot after
// the first, then skips one more character, normally the separator.
void appendRelative(const char* rest, std::string* output) {
  const char* p = rest;
  while (*p != '\0') {
    if (p[0] == '.' && (p[1] == '.' || p[1] == '\0' || isSeparator(p[1]))) {
      ++p;
      while (*p == '.') {
        climbOneDirectory(output);
        ++p;
      }
      // A dot run at the very end has nothing left to skip.
      if (*p != '\0') ++p;
      continue;
    }
    while (*p != '\0' && !isSeparator(*p)) output->push_back(*p++);
    if (*p != '\0') {
      output->push_back('/');
      ++p;
    }
  }
}

// The full path of `rest` on drive `drive` (0 = A): from its root, or from
// the drive's current directory.
int16_t normalizeFrom(int16_t drive, bool fromRoot, const char* rest, std::string* result) {
  std::string output = "/";
  if (fromRoot) {
    // "." and ".." stay as written in a path from the root.
    output += rest;
  } else {
    // Below "A" there is no drive, and 0 would ask for the default one.
    if (drive < 0) return kDosInvalidDrive;
    std::string directory;
    int16_t error = dosGetCurrentDir(static_cast<int16_t>(drive + 1), &directory);
    if (error != 0) return error;
    output += directory;
    if (!directory.empty()) output += '/';
    useSeparator(&output, '/');
    appendRelative(rest, &output);
  }

  upcaseInPlace(output.data());
  result->clear();
  result->push_back(static_cast<char>('A' + drive));
  result->push_back(':');
  useSeparator(&output, '\\');
  *result += output;
  return 0;
}

}  // namespace

int16_t normalizePath(const char* fileSpec, std::string* result) {
  const char* colon = std::strchr(fileSpec, ':');
  int16_t drive;  // 0 = A
  const char* rest;
  bool fromRoot;
  if (colon == nullptr) {
    drive = dosGetCurrentDrive();
    fromRoot = isSeparator(fileSpec[0]);
    rest = fromRoot ? fileSpec + 1 : fileSpec;
  } else if (colon == fileSpec) {
    drive = dosGetCurrentDrive();
    fromRoot = true;
    rest = fileSpec + 1;
  } else if (colon == fileSpec + 1) {
    char letter = upperAscii(fileSpec[0]);
    drive = static_cast<int16_t>(static_cast<unsigned char>(letter) - 'A');
    fromRoot = isSeparator(fileSpec[2]);
    rest = fromRoot ? fileSpec + 3 : fileSpec + 2;
  } else {
    // A drive named by more than one character cannot be told apart from
    // the path; the specification is refused.
    return kDosPathNotFound;
  }
  return normalizeFrom(drive, fromRoot, rest, result);
}

int16_t normalizeHostPath(const char* fileSpec, std::string* result) {
  const bool fromRoot = isSeparator(fileSpec[0]);
  return normalizeFrom(dosGetCurrentDrive(), fromRoot, fromRoot ? fileSpec + 1 : fileSpec, result);
}
