// DOS service layer: stopping a run on any signal that would end it. The
// handler ends the programs the run started and still feeds (the print
// commands), so that none of them submits the part of a job it has as a
// whole one, removes the private directory with the spool files in it,
// says on the console that the run was stopped and ends the program with
// 128 + the signal number. It does all of this with calls that are safe in
// a signal handler, from state prepared beforehand.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

// Every signal whose default action ends the program and that a user, a
// terminal, a job control or a resource limit sends to a run; the signals
// of a fault in the program itself (SEGV, BUS, ...) are left alone.
struct StopSignal {
  int number;
  const char* line;  // what the console says
};
constexpr StopSignal kStopSignals[] = {
    {SIGINT, "\nRun Stopped By SIGINT\n"},   {SIGTERM, "\nRun Stopped By SIGTERM\n"},
    {SIGHUP, "\nRun Stopped By SIGHUP\n"},   {SIGQUIT, "\nRun Stopped By SIGQUIT\n"},
    {SIGUSR1, "\nRun Stopped By SIGUSR1\n"}, {SIGUSR2, "\nRun Stopped By SIGUSR2\n"},
    {SIGALRM, "\nRun Stopped By SIGALRM\n"}, {SIGXCPU, "\nRun Stopped By SIGXCPU\n"},
    {SIGXFSZ, "\nRun Stopped By SIGXFSZ\n"},
};
constexpr int kMaxChildren = 8;
constexpr int kChildGraceMilliseconds = 3000;  // for a print command to cancel its job

// The print commands being fed (0 for a free slot).
volatile sig_atomic_t children[kMaxChildren] = {};

// The private directory to remove, NUL-terminated; empty when there is
// none. Written only with the stop signals blocked.
char privateDirectory[4096] = {};
volatile sig_atomic_t privateDirectoryOwner = 0;
// Its descriptor, open from its making: the directory is emptied through
// it, never through the path, which another user may have pointed
// elsewhere in a TMPDIR writable by all.
volatile sig_atomic_t privateDirectoryFd = -1;

void writeConsole(const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void sleepMilliseconds(long milliseconds) {
  struct timespec pause = {0, milliseconds * 1000000};
  nanosleep(&pause, nullptr);
}

// Asks each print command to stop (a print command told to stop cancels the
// job it was given) and waits for it a little; one that is still there then
// is killed. The pipes to them stay open throughout, so that none sees the
// end of its input as the end of a complete job.
void stopChildren() {
  bool any = false;
  for (int i = 0; i < kMaxChildren; ++i) {
    if (children[i] > 0) {
      kill(static_cast<pid_t>(children[i]), SIGTERM);
      any = true;
    }
  }
  for (int waited = 0; any && waited < kChildGraceMilliseconds; waited += 20) {
    any = false;
    for (int i = 0; i < kMaxChildren; ++i) {
      if (children[i] <= 0) continue;
      if (waitpid(static_cast<pid_t>(children[i]), nullptr, WNOHANG) != 0) {
        children[i] = 0;
      } else {
        any = true;
      }
    }
    if (any) sleepMilliseconds(20);
  }
  for (int i = 0; i < kMaxChildren; ++i) {
    if (children[i] <= 0) continue;
    kill(static_cast<pid_t>(children[i]), SIGKILL);
    waitpid(static_cast<pid_t>(children[i]), nullptr, 0);
    children[i] = 0;
  }
}

// Removes the files in the private directory (links are removed, never
// followed), then the directory while its path still names it.
void removePrivateDirectory() {
  if (privateDirectory[0] == '\0' || privateDirectoryOwner != getpid()) return;
  const int fd = privateDirectoryFd;
  if (fd >= 0 && lseek(fd, 0, SEEK_SET) == 0) {
    alignas(8) char entries[8192];
    ssize_t n;
    while ((n = getdents64(fd, entries, sizeof entries)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const struct dirent64* e = reinterpret_cast<const struct dirent64*>(entries + at);
        at += e->d_reclen;
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        unlinkat(fd, name, 0);
      }
    }
  }
  struct stat made;
  struct stat named;
  if (fd >= 0 && fstat(fd, &made) == 0 &&
      fstatat(AT_FDCWD, privateDirectory, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      made.st_dev == named.st_dev && made.st_ino == named.st_ino) {
    rmdir(privateDirectory);
  }
  privateDirectory[0] = '\0';
}

const char* signalLine(int number) {
  for (const StopSignal& stop : kStopSignals) {
    if (stop.number == number) return stop.line;
  }
  return "\nRun Stopped\n";
}

void stopRun(int number) {
  stopChildren();
  removePrivateDirectory();
  writeConsole(signalLine(number));
  _exit(128 + number);
}

}  // namespace

void dosCatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = stopRun;
  sigemptyset(&action.sa_mask);
  for (const StopSignal& stop : kStopSignals) sigaddset(&action.sa_mask, stop.number);
  for (const StopSignal& stop : kStopSignals) {
    struct sigaction current;
    // A signal ignored when the program starts (a job started with "&" or
    // under nohup) stays ignored.
    if (sigaction(stop.number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(stop.number, &action, nullptr);
  }
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (const StopSignal& stop : kStopSignals) sigaddset(&set, stop.number);
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void noteChildToStop(pid_t child) {
  StopSignalsHeld held;
  for (int i = 0; i < kMaxChildren; ++i) {
    if (children[i] == 0) {
      children[i] = child;
      return;
    }
  }
}

void forgetChildToStop(pid_t child) {
  StopSignalsHeld held;
  for (int i = 0; i < kMaxChildren; ++i) {
    if (children[i] == child) children[i] = 0;
  }
}

void noteDirectoryToRemoveOnStop(const char* hostPath, int dirFd) {
  StopSignalsHeld held;
  privateDirectory[0] = '\0';
  privateDirectoryFd = -1;
  if (!hostPath || std::strlen(hostPath) >= sizeof privateDirectory) return;
  std::strcpy(privateDirectory, hostPath);
  privateDirectoryFd = dirFd;
  privateDirectoryOwner = getpid();
}
