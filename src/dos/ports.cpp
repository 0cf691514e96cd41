// DOS service layer: the printer ports LPT1 to LPT3. Port n reaches what
// FOLIAN_LPTn names, else /dev/lp0 to /dev/lp2: a host path (a device such
// as /dev/usb/lp0, or a file the jobs are appended to), a CUPS queue
// ("cups:QUEUE", "cups:" for the default one) fed to `lp -o raw`, or a
// network printer's raw port ("socket://HOST[:PORT]", 9100 by default).
// The PCL stream reaches each of them unchanged.

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dos/dos_host.h"

extern char** environ;

namespace {

constexpr const char* kQueuePrefix = "cups:";
constexpr const char* kSocketPrefix = "socket://";
constexpr const char* kDefaultPrinterPort = "9100";
constexpr int kConnectSeconds = 10;    // a printer that does not answer
constexpr int kCloseWaitSeconds = 60;  // for the printer to take the job

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string defaultPortDevice(int n) { return "/dev/lp" + std::to_string(n - 1); }

int64_t nowMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for `events` on `fd` until `deadline` (monotonic milliseconds).
// Returns the events seen, 0 when the time is up, -1 on error.
int waitFor(int fd, short events, int64_t deadline) {
  for (;;) {
    int64_t left = deadline - nowMilliseconds();
    if (left < 0) left = 0;
    struct pollfd p = {fd, events, 0};
    int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return p.revents;
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// "lp -d QUEUE -o raw" (no -d for the default queue), run without a shell,
// reading the port's bytes from a pipe. Its report of the request goes to
// /dev/null so that it does not break into the console lines; its errors
// are shown.
bool openPrintQueue(const std::string& queue, HostHandle* handle) {
  if (startsWith(queue, "-")) return false;  // would be taken as an option of lp
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  int readEnd = aboveStandard(fds[0]);
  int writeEnd = aboveStandard(fds[1]);
  if (readEnd < 0 || writeEnd < 0) {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
    return false;
  }
  std::vector<std::string> args = {"lp"};
  if (!queue.empty()) {
    args.push_back("-d");
    args.push_back(queue);
  }
  args.push_back("-o");
  args.push_back("raw");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, readEnd, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int failed = posix_spawnp(&child, "lp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(readEnd);
  if (failed != 0) {
    close(writeEnd);
    return false;
  }
  handle->fd = writeEnd;
  handle->kind = HandleKind::Pipe;
  handle->child = child;
  return true;
}

// Splits "HOST[:PORT]" ("[v6 address]:PORT" too). Returns false for an
// empty host, a host beginning with "-", or a port that is not 1..65535.
bool splitHostPort(const std::string& address, std::string* host, std::string* port) {
  std::string rest = address;
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  *port = kDefaultPrinterPort;
  size_t colon;
  if (startsWith(rest, "[")) {
    size_t bracket = rest.find(']');
    if (bracket == std::string::npos) return false;
    *host = rest.substr(1, bracket - 1);
    colon = bracket + 1 < rest.size() && rest[bracket + 1] == ':' ? bracket + 1 : std::string::npos;
    if (colon == std::string::npos && bracket + 1 != rest.size()) return false;
  } else {
    colon = rest.rfind(':');
    *host = rest.substr(0, colon);
  }
  if (colon != std::string::npos) {
    *port = rest.substr(colon + 1);
    if (port->empty() || port->size() > 5) return false;
    for (char c : *port) {
      if (c < '0' || c > '9') return false;
    }
    long number = std::strtol(port->c_str(), nullptr, 10);
    if (number < 1 || number > 65535) return false;
  }
  return !host->empty() && (*host)[0] != '-';
}

// A TCP connection to the printer, given up after kConnectSeconds.
bool openNetworkPrinter(const std::string& address, HostHandle* handle) {
  std::string host;
  std::string port;
  if (!splitHostPort(address, &host, &port)) return false;
  struct addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  struct addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  int64_t deadline = nowMilliseconds() + kConnectSeconds * 1000;
  int connected = -1;
  for (struct addrinfo* a = found; a && connected < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int result = connect(fd, a->ai_addr, a->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS && waitFor(fd, POLLOUT, deadline) > 0) {
      int error = 0;
      socklen_t length = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) result = 0;
    }
    if (result == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
      connected = aboveStandard(fd);
    } else {
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (connected < 0) return false;
  handle->fd = connected;
  handle->kind = HandleKind::Socket;
  return true;
}

// Ends a job on a printer's raw port: the sending side is shut down and the
// printer's close awaited. A printer that hung up before it had the whole
// job, or reset the connection, failed it.
bool finishNetworkPrinter(int fd) {
  int64_t deadline = nowMilliseconds() + kCloseWaitSeconds * 1000;
  bool ok = true;
  int early = waitFor(fd, POLLIN | POLLRDHUP, nowMilliseconds());
  if (early < 0 || (early & (POLLRDHUP | POLLHUP | POLLERR))) ok = false;
  if (ok && shutdown(fd, SHUT_WR) != 0) ok = false;
  while (ok) {
    int events = waitFor(fd, POLLIN, deadline);
    if (events == 0) break;  // the printer keeps the line open: the job was sent
    char answer[512];        // what a printer says back is not needed
    ssize_t n = recv(fd, answer, sizeof answer, 0);
    if (n == 0) break;
    if (n < 0 && errno != EINTR) ok = false;
  }
  if (close(fd) != 0 && errno != EINTR) ok = false;
  return ok;
}

}  // namespace

int portNumber(const char* path) {
  if (!path) return 0;
  bool lpt = (path[0] == 'L' || path[0] == 'l') && (path[1] == 'P' || path[1] == 'p') &&
             (path[2] == 'T' || path[2] == 't');
  if (!lpt || path[3] < '1' || path[3] > '3' || path[4] != '\0') return 0;
  return path[3] - '0';
}

std::string portTarget(int n) {
  std::string variable = "FOLIAN_LPT" + std::to_string(n);
  const char* value = std::getenv(variable.c_str());
  if (value && *value) return value;
  return defaultPortDevice(n);
}

bool openPort(int n, HostHandle* handle) {
  std::string target = portTarget(n);
  if (startsWith(target, kQueuePrefix)) {
    return openPrintQueue(target.substr(std::strlen(kQueuePrefix)), handle);
  }
  if (startsWith(target, kSocketPrefix)) {
    return openNetworkPrinter(target.substr(std::strlen(kSocketPrefix)), handle);
  }
  // A port is written, never emptied: a printer device, or a file that
  // collects the jobs of several runs. A missing file named by FOLIAN_LPTn
  // is made; a missing /dev/lpN is not, or a machine without a parallel
  // port would gather every job in a plain file under /dev unnoticed.
  // Another user's link is not followed, and a file is locked for the run.
  int flags = O_WRONLY | O_APPEND;
  if (target != defaultPortDevice(n)) flags |= O_CREAT;
  int fd = openForWriting(target, flags, 0666);
  if (fd < 0) return false;
  handle->fd = fd;
  handle->kind = HandleKind::File;
  return true;
}

bool finishPort(HostHandle* handle) {
  if (handle->kind == HandleKind::Socket) return finishNetworkPrinter(handle->fd);
  bool ok = close(handle->fd) == 0 || errno == EINTR;
  if (handle->kind == HandleKind::Pipe) {
    // The print command has the whole job once its input ends; its status
    // says whether the queue took it.
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(handle->child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != handle->child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  return ok;
}
