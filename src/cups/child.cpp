// CUPS filter: FOLIAN.EXE started for a job. It gets the job's text on its
// standard input, pipes for its listing and its console, and an
// environment of the filter's making: a job or a caller can plant nothing
// in it.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cups/internal.h"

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
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environment;
  std::vector<char*> argPointers;
  for (std::string& arg : args) argPointers.push_back(arg.data());
  argPointers.push_back(nullptr);
  std::vector<char*> envPointers;
  for (std::string& entry : env) envPointers.push_back(entry.data());
  envPointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd != 0) posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, console[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  int failure = posix_spawn(&child->pid, args[0].c_str(), &actions, &attributes, argPointers.data(),
                            envPointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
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

// Waits for the child. Returns its wait status.
int waitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}
