// DOS service layer: running another program and waiting for it. Every
// program the run starts goes through dosStartProgram: directly (never
// through a shell), so its argument text reaches it as given whatever
// characters it holds, and on the stop-signal list, so that a stopped run
// never leaves it behind.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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
  DosProgram run;
  if (!findProgram(program, &run.path)) return -1;
  run.args = {program, argument ? argument : ""};
  // The program shares the console: its standard input and output are the
  // run's own.
  run.input = kDosInheritStream;
  run.output = kDosInheritStream;
  int32_t child = dosStartProgram(run);
  return child < 0 ? -1 : dosWaitProgram(child);
}

// Programs -------------------------------------------------------------------

namespace {

constexpr int kEndGraceMilliseconds = 3000;  // for a print command to cancel its job

// Gives the program `stream` as its descriptor `target`.
void addStream(posix_spawn_file_actions_t* actions, int stream, int target) {
  if (stream == kDosInheritStream) return;
  if (stream == kDosNullStream) {
    posix_spawn_file_actions_addopen(actions, target, "/dev/null",
                                     target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(actions, stream, target);
  }
}

}  // namespace

int32_t dosStartProgram(const DosProgram& program) {
  if (program.args.empty() || program.args[0].empty()) {
    noteHostError("no program to run", 0);
    return -1;
  }
  std::fflush(stdout);
  flushAllHandles();
  std::vector<std::string> args = program.args;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = program.environment;
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  addStream(&actions, program.input, STDIN_FILENO);
  addStream(&actions, program.output, STDOUT_FILENO);
  addStream(&actions, program.error, STDERR_FILENO);
  // Nothing of the caller's but the three standard streams.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // The program starts with nothing blocked, whatever the caller holds at
  // the moment (SIGPIPE while it writes to a pipe, for one).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (program.defaultSignals) {
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  posix_spawnattr_setflags(&attributes, flags);
  char** envv = program.ownEnvironment ? envp.data() : environ;
  pid_t child = -1;
  int failed;
  {
    // A stop that came between the start and the note would leave the
    // program running: the note is made with the stop signals held.
    StopSignalsHeld held;
    failed =
        program.path.empty()
            ? posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envv)
            : posix_spawn(&child, program.path.c_str(), &actions, &attributes, argv.data(), envv);
    if (failed == 0) noteChildToStop(child);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    noteHostError(program.args[0], failed);
    errno = failed;
    return -1;
  }
  return child;
}

void dosLetProgramFinish(int32_t process) { forgetChildToStop(process); }

int dosWaitProgram(int32_t process, int* signal) {
  if (signal != nullptr) *signal = 0;
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(process, &status, 0)) < 0 && errno == EINTR) {
  }
  forgetChildToStop(process);
  if (waited != process) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (!WIFSIGNALED(status)) return -1;
  if (signal != nullptr) *signal = WTERMSIG(status);
  return 128 + WTERMSIG(status);
}

void dosEndProgram(int32_t process) {
  if (process <= 0) return;
  kill(process, SIGTERM);
  for (int waited = 0; waited < kEndGraceMilliseconds; waited += 20) {
    pid_t done = waitpid(process, nullptr, WNOHANG);
    if (done == process || (done < 0 && errno != EINTR)) {
      forgetChildToStop(process);
      return;
    }
    struct timespec pause = {0, 20 * 1000000};
    nanosleep(&pause, nullptr);
  }
  kill(process, SIGKILL);
  while (waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
  }
  forgetChildToStop(process);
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
