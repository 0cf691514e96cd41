// The user's own files beside the DOS programs: the settings directory
// under $XDG_CONFIG_HOME (read and written safely), and what TYPSEL asks
// before it rewrites an executable: may the user write it, and does a
// Debian package own it.

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

constexpr char kProgramDirName[] = "folian";

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The user's home: HOME when it is an absolute path, else the password
// database's entry for the real user.
bool homeDirectory(std::string* home) {
  const char* variable = std::getenv("HOME");
  if (isAbsolute(variable)) {
    *home = variable;
    return true;
  }
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || !isAbsolute(entry->pw_dir)) return false;
  *home = entry->pw_dir;
  return true;
}

// The configuration home: XDG_CONFIG_HOME when it is an absolute path (a
// relative one is ignored, as the base directory rules say), else
// ~/.config.
bool configHome(std::string* dir) {
  const char* variable = std::getenv("XDG_CONFIG_HOME");
  if (isAbsolute(variable)) {
    *dir = variable;
    return true;
  }
  std::string home;
  if (!homeDirectory(&home)) return false;
  *dir = home + (home.back() == '/' ? "" : "/") + ".config";
  return true;
}

// Opens the directory `path` for use through its descriptor. A link in its
// place is followed only when it belongs to the user or to root (a user may
// keep the settings in another place), and the directory itself must be the
// user's: files made in another user's directory could be swapped.
int openOwnDirectory(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return -1;
  if (S_ISLNK(st.st_mode) && st.st_uid != geteuid() && st.st_uid != 0) {
    errno = EPERM;
    return -1;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// Makes the directory `path` (mode 0700) unless it exists.
bool makeDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// The same file under /usr-merged names: dpkg lists a file by the name its
// package gave it, "/bin/x" or "/usr/bin/x", whichever the system resolves.
void addMergedAliases(const std::string& path, std::vector<std::string>* names) {
  static const char* const kPairs[][2] = {
      {"/usr/bin/", "/bin/"}, {"/usr/sbin/", "/sbin/"}, {"/usr/lib/", "/lib/"}};
  for (const auto& pair : kPairs) {
    for (int side = 0; side < 2; ++side) {
      const std::string from = pair[side];
      if (path.compare(0, from.size(), from) == 0) {
        names->push_back(pair[1 - side] + path.substr(from.size()));
      }
    }
  }
}

}  // namespace

bool dosUserConfigDir(std::string* hostDir) {
  std::string home;
  if (!configHome(&home)) return false;
  *hostDir = home + (home.back() == '/' ? "" : "/") + kProgramDirName;
  return true;
}

int dosReadUserFile(const char* name, size_t limit, std::string* text) {
  text->clear();
  std::string dir;
  if (!dosUserConfigDir(&dir)) return 0;
  const std::string path = dir + "/" + name;
  // Without waiting: a FIFO in its place is refused below, not read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    noteHostError(path, errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > limit) {
    close(fd);
    noteHostError(path + ": not a regular file of at most " + std::to_string(limit) + " bytes", 0);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      noteHostError(path, errno);
      close(fd);
      return -1;
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > limit) {
      close(fd);
      noteHostError(path + ": longer than " + std::to_string(limit) + " bytes", 0);
      return -1;
    }
  }
  close(fd);
  return 1;
}

bool dosWriteUserFile(const char* name, const std::string& text, std::string* hostPath) {
  std::string home;
  std::string dir;
  if (!configHome(&home) || !dosUserConfigDir(&dir)) {
    noteHostError("the configuration directory (neither XDG_CONFIG_HOME nor HOME is set)", 0);
    return false;
  }
  *hostPath = dir + "/" + name;
  if (!makeDirectory(home) || !makeDirectory(dir)) {
    noteHostError(dir, errno);
    return false;
  }
  const int dirFd = openOwnDirectory(dir);
  if (dirFd < 0) {
    noteHostError(dir, errno);
    return false;
  }
  // A new file of a name of our own, never one that exists (a link planted
  // there is not followed), renamed over the old file once it is whole.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = std::string(".") + name + ".new-" + std::to_string(getpid()) + "-" +
                std::to_string(attempt);
    fd = openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    noteHostError(*hostPath, errno);
    close(dirFd);
    return false;
  }
  bool written = writeAll(fd, text.data(), text.size()) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && renameat(dirFd, temporary.c_str(), dirFd, name) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    unlinkat(dirFd, temporary.c_str(), 0);
    noteHostError(*hostPath, error);
    close(dirFd);
    return false;
  }
  fsync(dirFd);  // the rename on the disk too; a failure here loses nothing written
  close(dirFd);
  return true;
}

bool dosMayWrite(const std::string& hostPath) {
  return faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string dosOwningPackage(const std::string& hostPath) {
  std::vector<std::string> names = {hostPath};
  char* resolved = realpath(hostPath.c_str(), nullptr);
  if (resolved != nullptr) {
    if (hostPath != resolved) names.push_back(resolved);
    std::free(resolved);
  }
  const size_t given = names.size();
  for (size_t i = 0; i < given; ++i) addMergedAliases(names[i], &names);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "";
  // dpkg-query takes each name as a pattern; the answer is matched against
  // the names exactly below, so a name holding "*" finds nothing else.
  DosProgram query;
  query.args = {"dpkg-query", "-S"};
  query.args.insert(query.args.end(), names.begin(), names.end());
  query.output = pipeFds[1];
  query.error = kDosNullStream;
  const int32_t child = dosStartProgram(query);
  close(pipeFds[1]);
  std::string output;
  if (child > 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || output.size() > (1 << 20)) break;
      output.append(buffer, static_cast<size_t>(n));
    }
  }
  // Closed before the wait: an answer too long to read ends dpkg-query.
  close(pipeFds[0]);
  if (child > 0) dosWaitProgram(child);
  // Lines "package[, package...]: /path"; diversion lines are not owners.
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    if (line.compare(0, 13, "diversion by ") == 0) continue;
    const size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0) continue;
    const std::string path = line.substr(colon + 2);
    for (size_t i = 0; i < names.size(); ++i) {
      if (path == names[i]) return line.substr(0, colon);
    }
  }
  return "";
}
