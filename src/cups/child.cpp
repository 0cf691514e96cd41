// CUPS filter: FOLIAN.EXE started for a job. It gets the job's text on its
// standard input, pipes for its listing and its console, and an
// environment of the filter's making: a job or a caller can plant nothing
// in it.

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cups/internal.h"
#include "dos/dos.h"

bool writeAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool tell(int logFd, const std::string& line) {
  const std::string text = line + "\n";
  return writeAll(logFd, text.data(), text.size());
}

// Where FOLIAN's private directory goes (CUPS gives each filter a TMPDIR of
// its own) and the time zone of its dates are all FOLIAN takes from the
// filter. FOLIAN, FOLIAN_LPTn, PAPERSIZE, a library to preload and
// whatever else a caller could plant stay behind.
std::vector<std::string> folianEnvironment() {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  static const char* const kPassed[] = {
    "TMPDIR",
    "TZ",
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer build's own settings, for its child built the same way.
    "ASAN_OPTIONS",
    "UBSAN_OPTIONS",
    "LSAN_OPTIONS",
#endif
  };
  for (const char* name : kPassed) {
    if (const char* value = std::getenv(name); value != nullptr) {
      environment.push_back(std::string(name) + "=" + value);
    }
  }
  return environment;
}

int startChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int inputFd, Child* child) {
  int output[2];
  int console[2];
  if (pipe2(output, O_CLOEXEC) != 0) return errno;
  if (pipe2(console, O_CLOEXEC) != 0) {
    int failure = errno;
    close(output[0]);
    close(output[1]);
    return failure;
  }
  // Started by the one helper every program of FOLIAN's is started by.
  DosProgram program;
  program.args = argv;
  program.path = argv[0];
  program.input = inputFd != 0 ? inputFd : kDosInheritStream;
  program.output = output[1];
  program.error = console[1];
  program.ownEnvironment = true;
  program.environment = environment;
  program.defaultSignals = true;
  const int32_t pid = dosStartProgram(program);
  const int failure = pid < 0 ? errno : 0;
  child->pid = pid;
  close(output[1]);
  close(console[1]);
  if (failure != 0) {
    close(output[0]);
    close(console[0]);
    child->pid = -1;
    return failure;
  }
  child->output = output[0];
  child->console = console[0];
  return 0;
}

int waitChild(pid_t pid, int* signal) { return dosWaitProgram(pid, signal); }
