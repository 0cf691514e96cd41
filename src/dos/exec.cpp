// DOS service layer: running another program and waiting for it. The
// program is started directly (never through a shell), so its argument
// text reaches it as one argument whatever characters it holds.

#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "dos/dos_host.h"

extern char** environ;

namespace {

bool isRunnable(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(host.c_str(), X_OK) == 0;
}

bool hasDirectory(const char* program) {
  for (const char* p = program; *p != '\0'; ++p) {
    if (isSeparator(*p)) return true;
  }
  return program[0] != '\0' && program[1] == ':';
}

// The host file of `program`: a DOS path as it stands; a bare name in the
// working directory, then in each directory of PATH, ignoring case.
bool findProgram(const char* program, std::string* host) {
  if (hasDirectory(program)) return dosHostPath(program, host) && isRunnable(*host);
  std::vector<std::string> dirs = {"."};
  if (const char* path = std::getenv("PATH")) {
    std::string all = path;
    size_t start = 0;
    for (;;) {
      size_t colon = all.find(':', start);
      std::string dir = all.substr(start, colon == std::string::npos ? colon : colon - start);
      dirs.push_back(dir.empty() ? "." : dir);  // an empty entry is the working directory
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const std::string& dir : dirs) {
    std::string name;
    if (!findEntryIgnoringCase(dir, program, &name)) continue;
    std::string candidate = joinPath(dir, name, '/');
    if (isRunnable(candidate)) {
      *host = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

int dosExec(const char* program, const char* argument) {
  std::fflush(stdout);
  flushAllHandles();
  if (!program || !*program) return -1;
  std::string host;
  if (!findProgram(program, &host)) return -1;

  std::string name = program;
  std::string text = argument ? argument : "";
  char* argv[] = {name.data(), text.data(), nullptr};
  pid_t child;
  if (posix_spawn(&child, host.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

const char* dosGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

bool dosProgramDirectory(std::string* dosPath, std::string* hostPath) {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size() - 1) return false;
  std::string host(buffer.data(), static_cast<size_t>(n));
  size_t slash = host.rfind('/');
  if (slash == std::string::npos || host[0] != '/') return false;
  host.resize(slash == 0 ? 1 : slash);
  std::string dos = "C:" + host;
  useSeparator(&dos, '\\');
  *dosPath = dos;
  *hostPath = host;
  return true;
}
