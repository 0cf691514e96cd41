// DOS service layer: the run's private directory for temporary files, made
// with mkdtemp (mode 0700) so that no other user can plant or read a name
// in it, and removed with everything in it when the program ends.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

std::string privateDos;   // "C:\tmp\folian.AbC123"
std::string privateHost;  // "/tmp/folian.AbC123"
pid_t privateOwner = 0;   // only the process that made it removes it
// The directory itself, opened when it was made: every file in it is
// reached through this descriptor, never through the path, which another
// user could point elsewhere by renaming the directory in a shared TMPDIR.
int privateFd = -1;
struct stat privateStat;  // its device and inode, to know it again by path

// Removes everything inside the open directory `dirFd` (links are removed,
// never followed) and closes it.
void removeContents(int dirFd) {
  DIR* d = fdopendir(dirFd);
  if (!d) {
    close(dirFd);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    if (unlinkat(dirFd, name.c_str(), 0) == 0) continue;
    int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    removeContents(sub);
    unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
  }
  closedir(d);
}

bool makeUnder(const std::string& base) {
  std::string pattern = base + "/folian.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return false;
  int fd = open(buffer.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) fd = aboveStandard(fd);
  if (fd < 0 || fstat(fd, &privateStat) != 0) {
    if (fd >= 0) close(fd);
    rmdir(buffer.data());
    return false;
  }
  // The DOS path is absolute; a backslash in a host name could not be
  // told from a separator.
  char* real = realpath(buffer.data(), nullptr);
  std::string host = real ? real : "";
  std::free(real);
  if (host.empty() || host[0] != '/' || host.find('\\') != std::string::npos) {
    close(fd);
    rmdir(buffer.data());
    return false;
  }
  privateFd = fd;
  privateHost = host;
  privateDos = "C:" + host;
  useSeparator(&privateDos, '\\');
  privateOwner = getpid();
  noteDirectoryToRemoveOnStop(privateHost.c_str(), privateFd);
  return true;
}

}  // namespace

const std::string& dosPrivateDir() {
  if (!privateDos.empty()) return privateDos;
  static bool exitHookSet = false;
  const char* tmp = std::getenv("TMPDIR");
  if (!(tmp && *tmp && makeUnder(tmp)) && !makeUnder("/tmp")) return privateDos;
  if (!exitHookSet) {
    std::atexit(dosRemovePrivateDir);
    exitHookSet = true;
  }
  return privateDos;
}

void dosRemovePrivateDir() {
  if (privateHost.empty()) return;
  noteDirectoryToRemoveOnStop(nullptr, -1);
  if (privateOwner == getpid()) {
    // Emptied through its own descriptor; removed by its path only while
    // that path still names it.
    int fd = fcntl(privateFd, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) removeContents(fd);
    struct stat st;
    if (lstat(privateHost.c_str(), &st) == 0 && st.st_dev == privateStat.st_dev &&
        st.st_ino == privateStat.st_ino) {
      rmdir(privateHost.c_str());
    }
  }
  if (privateFd >= 0) close(privateFd);
  privateFd = -1;
  privateHost.clear();
  privateDos.clear();
}

namespace {

// True for a plain name of the private directory (no path, not "." or "..").
bool plainName(const char* name) {
  return name && *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

}  // namespace

int16_t dosCreatePrivate(const char* name) {
  if (!plainName(name) || dosPrivateDir().empty()) return -1;
  unlinkat(privateFd, name, 0);
  int fd = openat(privateFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return handleForDescriptor(aboveStandard(fd), false, true);
}

int16_t dosOpenPrivate(const char* name) {
  if (!plainName(name) || privateFd < 0) return -1;
  int fd = openat(privateFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && fcntl(fd, F_SETFL, O_RDONLY) != 0) {
    close(fd);
    return -1;
  }
  return handleForDescriptor(aboveStandard(fd), true, false);
}

int16_t dosDeletePrivate(const char* name) {
  if (!plainName(name) || privateFd < 0) return kDosFileNotFound;
  if (unlinkat(privateFd, name, 0) == 0) return 0;
  return errno == ENOENT ? kDosFileNotFound : kDosAccessDenied;
}

bool privateDirectoryFreeBytes(uint64_t* bytes) {
  struct statvfs st;
  if (privateFd < 0 || fstatvfs(privateFd, &st) != 0) return false;
  *bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

int privateDirectoryFile(const char* path, std::string* name) {
  if (privateFd < 0 || path == nullptr || privateDos.empty()) return -1;
  // The path as dosPrivateDir gave it (the run's copies are named so), in
  // any case, then one plain name.
  const size_t length = privateDos.size();
  if (std::strlen(path) <= length + 1 || !isSeparator(path[length]) ||
      !equalIgnoringCase(std::string_view(path, length), privateDos)) {
    return -1;
  }
  const char* rest = path + length + 1;
  for (const char* p = rest; *p; ++p) {
    if (isSeparator(*p)) return -1;
  }
  if (!plainName(rest)) return -1;
  *name = rest;
  // As everywhere, a name that is not there exactly is found ignoring case.
  struct stat st;
  if (fstatat(privateFd, rest, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    int fd = openat(privateFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (d == nullptr && fd >= 0) close(fd);
    std::string found;
    while (d != nullptr) {
      dirent* e = readdir(d);
      if (e == nullptr) break;
      if (equalIgnoringCase(e->d_name, rest) && (found.empty() || found > e->d_name)) {
        found = e->d_name;
      }
    }
    if (d != nullptr) closedir(d);
    if (!found.empty()) *name = found;
  }
  return privateFd;
}
