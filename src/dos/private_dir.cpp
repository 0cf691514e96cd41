// DOS service layer: the run's private directory for temporary files, made
// with mkdtemp (mode 0700) so that no other user can plant or read a name
// in it, and removed with everything in it when the program ends.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

std::string privateDos;   // "C:\tmp\folian.AbC123"
std::string privateHost;  // "/tmp/folian.AbC123"
pid_t privateOwner = 0;   // only the process that made it removes it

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
  // The DOS path is absolute; a backslash in a host name could not be
  // told from a separator.
  char* real = realpath(buffer.data(), nullptr);
  std::string host = real ? real : "";
  std::free(real);
  if (host.empty() || host[0] != '/' || host.find('\\') != std::string::npos) {
    rmdir(buffer.data());
    return false;
  }
  privateHost = host;
  privateDos = "C:" + host;
  for (char& c : privateDos) {
    if (c == '/') c = '\\';
  }
  privateOwner = getpid();
  noteDirectoryToRemoveOnStop(privateHost.c_str());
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
  noteDirectoryToRemoveOnStop(nullptr);
  if (privateOwner == getpid()) {
    int fd = open(privateHost.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) removeContents(fd);
    rmdir(privateHost.c_str());
  }
  privateHost.clear();
  privateDos.clear();
}
