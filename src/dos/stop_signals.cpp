// DOS service layer: stopping a run on INT, TERM and HUP. The handler ends
// the print commands still being fed, so that none of them submits the
// part of a job it has as a whole one, removes the private directory with
// the spool files in it, says on the console that the run was stopped and
// ends the program with 128 + the signal number. It does all of this with
// calls that are safe in a signal handler, from state prepared beforehand.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kMaxChildren = 8;
constexpr int kChildGraceMilliseconds = 3000;  // for a print command to cancel its job

// The print commands being fed (0 for a free slot).
volatile sig_atomic_t children[kMaxChildren] = {};

// The private directory to remove, NUL-terminated; empty when there is
// none. Written only with the stop signals blocked.
char privateDirectory[4096] = {};
volatile sig_atomic_t privateDirectoryOwner = 0;

// Blocks the stop signals for the life of the object, so that the handler
// never sees the prepared state half written.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : kStopSignals) sigaddset(&set, number);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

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
// followed) and the directory.
void removePrivateDirectory() {
  if (privateDirectory[0] == '\0' || privateDirectoryOwner != getpid()) return;
  int fd = open(privateDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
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
    close(fd);
  }
  rmdir(privateDirectory);
  privateDirectory[0] = '\0';
}

const char* signalName(int number) {
  switch (number) {
    case SIGINT:
      return "\nRun Stopped By SIGINT\n";
    case SIGTERM:
      return "\nRun Stopped By SIGTERM\n";
    default:
      return "\nRun Stopped By SIGHUP\n";
  }
}

void stopRun(int number) {
  stopChildren();
  removePrivateDirectory();
  writeConsole(signalName(number));
  _exit(128 + number);
}

}  // namespace

void dosCatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = stopRun;
  sigemptyset(&action.sa_mask);
  for (int number : kStopSignals) sigaddset(&action.sa_mask, number);
  for (int number : kStopSignals) {
    struct sigaction current;
    // A signal ignored when the program starts (a job started with "&" or
    // under nohup) stays ignored.
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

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

void noteDirectoryToRemoveOnStop(const char* hostPath) {
  StopSignalsHeld held;
  privateDirectory[0] = '\0';
  if (!hostPath || std::strlen(hostPath) >= sizeof privateDirectory) return;
  std::strcpy(privateDirectory, hostPath);
  privateDirectoryOwner = getpid();
}
