// DOS service layer: DOS paths on the host. Drive C: is the host root; each
// component of a path is found ignoring ASCII case, so the programs'
// upper-case names reach lower-case and mixed-case host files.

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

// Joins a host directory (empty for the working directory) and a name.
std::string joinHost(const std::string& dir, const std::string& name) {
  return joinPath(dir, name, '/');
}

// The names of the working directory from the root, as the host gives
// them. False when the host cannot tell it.
bool workingDirectoryParts(std::vector<std::string>* parts) {
  std::vector<char> buffer(256);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  if (buffer[0] != '/') return false;
  std::string current;
  for (const char* p = buffer.data() + 1;; ++p) {
    if (*p == '/' || *p == '\0') {
      if (!current.empty()) parts->push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current += *p;
    }
  }
  return true;
}

}  // namespace

bool skipDrive(const char* path, const char** rest) {
  *rest = path;
  char first = path[0];
  if (isAsciiLetter(first) && path[1] == ':') {
    if (upperAscii(first) != 'C') return false;
    *rest = path + 2;
  }
  return true;
}

bool findEntryIgnoringCase(const std::string& hostDir, const std::string& name,
                           std::string* found) {
  std::string dir = hostDir.empty() ? "." : hostDir;
  struct stat st;
  if (lstat(joinHost(dir, name).c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  return findListedIgnoringCase(dir, name, found);
}

bool dosHostPath(const char* path, std::string* hostPath) {
  if (!path || !hostPath) return false;
  const char* rest;
  if (!skipDrive(path, &rest)) return false;

  std::vector<std::string> components;
  std::string current;
  for (const char* p = rest;; ++p) {
    if (*p == '\0' || isSeparator(*p)) {
      if (!current.empty()) components.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current += *p;
    }
  }

  std::string host = isSeparator(rest[0]) ? "/" : "";
  size_t first = 0;
  if (!host.empty()) {
    // The program names files by upper-cased full paths, whose leading part
    // comes from the working directory: that part is the directory the
    // process is in (or above it, after ".."), not a sibling whose name
    // differs from it only in case.
    std::vector<std::string> cwdParts;
    if (workingDirectoryParts(&cwdParts)) {
      while (first < cwdParts.size() && first < components.size() &&
             equalIgnoringCase(cwdParts[first], components[first])) {
        host = joinHost(host, cwdParts[first]);
        ++first;
      }
    }
  }
  for (size_t i = first; i < components.size(); ++i) {
    std::string found;
    if (!findEntryIgnoringCase(host, components[i], &found)) {
      // A missing last component is a file about to be made: it keeps the
      // name as given. A missing directory names nothing.
      if (i + 1 < components.size()) return false;
      struct stat st;
      if (stat(host.empty() ? "." : host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
      found = components[i];
    }
    host = joinHost(host, found);
  }
  if (host.empty()) host.push_back('.');
  *hostPath = host;
  return true;
}

int16_t dosGetCurrentDir(int16_t drive, std::string* directory) {
  if (drive != 0 && drive != 3) return kDosInvalidDrive;
  std::vector<char> buffer(256);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return kDosPathNotFound;
    buffer.resize(buffer.size() * 2);
  }
  const char* cwd = buffer.data();
  while (*cwd == '/') ++cwd;
  std::string result = cwd;
  useSeparator(&result, '\\');
  if (directory) *directory = result;
  return 0;
}

int16_t dosGetCurrentDrive() { return 2; }

bool dosSameFile(const char* pathA, const char* pathB) {
  if (!pathA || !pathB) return false;
  DosFileId a;
  DosFileId b;
  return dosPathId(pathA, &a) && dosPathId(pathB, &b) && a == b;
}

int portNumber(const char* path) {
  if (!path || std::strlen(path) != 4 || !equalIgnoringCase(std::string_view(path, 3), "LPT")) {
    return 0;
  }
  if (path[3] < '1' || path[3] > '3') return 0;
  return path[3] - '0';
}

int16_t dosDelete(const char* path) {
  if (!path) return kDosFileNotFound;
  if (portNumber(path) != 0) return kDosAccessDenied;  // a device is not deleted
  std::string name;
  if (privateDirectoryFile(path, &name) >= 0) return dosDeletePrivate(name.c_str());
  std::string host;
  if (!dosHostPath(path, &host)) return kDosPathNotFound;
  if (unlink(host.c_str()) == 0) return 0;
  switch (errno) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    default:
      return kDosAccessDenied;
  }
}

int upcaseInPlace(char* text) {
  int length = 0;
  for (; text[length] != '\0'; ++length) text[length] = upperAscii(text[length]);
  return length;
}
