// DOS service layer: the printer ports LPT1 to LPT3. Port n reaches what
// FOLIAN_LPTn names, else /dev/lp0 to /dev/lp2: a host path (a device such
// as /dev/usb/lp0, or a file the jobs are appended to), a CUPS queue
// ("cups:QUEUE", "cups:" for the default one) fed to `lp -o raw`, or a
// network printer's raw port ("socket://HOST[:PORT][?timeout=SECONDS]",
// 9100 by default). The PCL stream reaches each of them unchanged.

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "ascii/ascii.h"
#include "dos/dos_host.h"

extern char** environ;

namespace {

constexpr const char* kQueuePrefix = "cups:";
constexpr const char* kPdfQueuePrefix = "cups+pdf:";  // the queue gets PDF, not raw PCL
constexpr const char* kPdfFilePrefix = "pdf:";        // a PDF file
constexpr const char* kSocketPrefix = "socket://";
constexpr const char* kDefaultPrinterPort = "9100";
constexpr int kConnectSeconds = 10;    // a printer that does not answer
constexpr int kCloseWaitSeconds = 60;  // for the printer to take the job
constexpr int kNoticeSeconds = 30;     // taking nothing before the console says so
constexpr const char* kTimeoutQuery = "?timeout=";
// The environment: a stall limit for every network printer (seconds,
// unless the address gives one), and the notice time (for tests).
constexpr const char* kTimeoutVariable = "FOLIAN_PRINTER_TIMEOUT";
constexpr const char* kNoticeVariable = "FOLIAN_PRINTER_NOTICE";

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
  if (startsWith(queue, "-")) {  // would be taken as an option of lp
    noteHostError("the queue name " + queue + " begins with -", 0);
    return false;
  }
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
  if (failed != 0) noteHostError("lp", failed);
  posix_spawn_file_actions_destroy(&actions);
  close(readEnd);
  if (failed != 0) {
    close(writeEnd);
    return false;
  }
  handle->fd = writeEnd;
  handle->kind = HandleKind::Pipe;
  handle->child = child;
  noteChildToStop(child);
  return true;
}

// A count of seconds: 1 to 6 digits. Returns false for anything else.
bool parseSeconds(const std::string& text, int* seconds) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *seconds = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

// Seconds from the environment variable `name`, or `fallback` when it is
// not set or not a count of seconds.
int secondsFromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  int seconds = 0;
  return value && parseSeconds(value, &seconds) ? seconds : fallback;
}

// Splits "HOST[:PORT][?timeout=SECONDS]" ("[v6 address]:PORT" too); the
// stall limit is 0 when not given. Returns false for an empty host, a host
// beginning with "-", a port that is not 1..65535, or another query.
bool splitHostPort(const std::string& address, std::string* host, std::string* port,
                   int* timeoutSeconds) {
  std::string rest = address;
  *timeoutSeconds = 0;
  size_t query = rest.find('?');
  if (query != std::string::npos) {
    if (rest.compare(query, std::strlen(kTimeoutQuery), kTimeoutQuery) != 0) return false;
    if (!parseSeconds(rest.substr(query + std::strlen(kTimeoutQuery)), timeoutSeconds)) {
      return false;
    }
    rest.erase(query);
  }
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

// A host name lookup running in the background. It lives on the heap: a
// lookup that overruns its time cannot always be called back, and is then
// left to finish on its own.
struct Lookup {
  std::string host;
  std::string port;
  struct addrinfo hints = {};
  struct gaicb request = {};
};

// Looks `host` and `port` up, waiting until `deadline` at most, so that a
// name server that does not answer cannot hold the run. Returns the
// addresses (freed with freeaddrinfo), or null.
struct addrinfo* lookUpPrinter(const std::string& host, const std::string& port, int64_t deadline) {
  Lookup* lookup = new Lookup;
  lookup->host = host;
  lookup->port = port;
  lookup->hints.ai_family = AF_UNSPEC;
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->hints.ai_flags = AI_NUMERICSERV;
  lookup->request.ar_name = lookup->host.c_str();
  lookup->request.ar_service = lookup->port.c_str();
  lookup->request.ar_request = &lookup->hints;
  struct gaicb* list[1] = {&lookup->request};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
    delete lookup;
    return nullptr;
  }
  while (gai_error(&lookup->request) == EAI_INPROGRESS) {
    int64_t left = deadline - nowMilliseconds();
    if (left <= 0) {
      // A lookup that cannot be called back any more still uses its
      // record: it is left to finish on its own.
      if (gai_cancel(&lookup->request) == EAI_NOTCANCELED) return nullptr;
      break;
    }
    struct timespec wait = {static_cast<time_t>(left / 1000),
                            static_cast<long>(left % 1000) * 1000000};
    gai_suspend(list, 1, &wait);
  }
  struct addrinfo* found = gai_error(&lookup->request) == 0 ? lookup->request.ar_result : nullptr;
  delete lookup;
  return found;
}

// A TCP connection to the printer, looked up and connected within
// kConnectSeconds. The socket stays non-blocking: sendToPrinter waits for
// the printer itself, so that it can tell the console and give up.
bool openNetworkPrinter(const std::string& address, HostHandle* handle) {
  std::string host;
  std::string port;
  int timeoutSeconds = 0;
  if (!splitHostPort(address, &host, &port, &timeoutSeconds)) {
    noteHostError("not a printer address: socket://" + address, 0);
    return false;
  }
  if (timeoutSeconds == 0) timeoutSeconds = secondsFromEnvironment(kTimeoutVariable, 0);
  int64_t deadline = nowMilliseconds() + kConnectSeconds * 1000;
  struct addrinfo* found = lookUpPrinter(host, port, deadline);
  if (!found) {
    noteHostError("cannot find the printer's host " + host, 0);
    return false;
  }
  int lastError = ETIMEDOUT;
  int connected = -1;
  for (struct addrinfo* a = found; a && connected < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int result = connect(fd, a->ai_addr, a->ai_addrlen);
    if (result != 0) lastError = errno;
    if (result != 0 && errno == EINPROGRESS) {
      lastError = ETIMEDOUT;
      if (waitFor(fd, POLLOUT, deadline) > 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0) {
          if (error == 0) result = 0;
          lastError = error;
        }
      }
    }
    if (result == 0) {
      connected = aboveStandard(fd);
    } else {
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (connected < 0) {
    noteHostError(host + " port " + port, lastError);
    return false;
  }
  handle->fd = connected;
  handle->kind = HandleKind::Socket;
  handle->stallLimitMilliseconds = static_cast<int64_t>(timeoutSeconds) * 1000;
  handle->noticeMilliseconds =
      static_cast<int64_t>(secondsFromEnvironment(kNoticeVariable, kNoticeSeconds)) * 1000;
  return true;
}

// Ends a job on a printer's raw port: the sending side is shut down and the
// printer's close awaited. A printer that hung up before it had the whole
// job, or reset the connection, failed it.
bool finishNetworkPrinter(int fd, bool failed) {
  if (failed) {
    // The job is incomplete (the printer stopped taking it): the connection
    // is reset at once, not closed in order, and nothing is waited for.
    struct linger reset = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    return false;
  }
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
    if (n < 0 && errno != EINTR && errno != EAGAIN) ok = false;
  }
  if (close(fd) != 0 && errno != EINTR) ok = false;
  return ok;
}

}  // namespace

size_t sendToPrinter(const HostHandle& handle, const char* bytes, size_t count) {
  size_t done = 0;
  int64_t lastProgress = nowMilliseconds();
  bool noticeShown = false;
  while (done < count) {
    ssize_t n = send(handle.fd, bytes + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = nowMilliseconds();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      noteHostError(handle.printerName, n < 0 ? errno : EPIPE);
      break;
    }
    // The printer takes nothing now: wait until it does, until the notice
    // is due, or until the stall limit is reached.
    int64_t wakeUp = INT64_MAX;
    if (!noticeShown) wakeUp = lastProgress + handle.noticeMilliseconds;
    if (handle.stallLimitMilliseconds > 0) {
      int64_t limit = lastProgress + handle.stallLimitMilliseconds;
      if (limit < wakeUp) wakeUp = limit;
    }
    if (wakeUp == INT64_MAX) wakeUp = nowMilliseconds() + 3600 * 1000;
    int events = waitFor(handle.fd, POLLOUT, wakeUp);
    if (events < 0) break;
    if (events > 0) continue;  // writable, or an error the next send reports
    int64_t now = nowMilliseconds();
    if (handle.stallLimitMilliseconds > 0 && now >= lastProgress + handle.stallLimitMilliseconds) {
      noteHostError(handle.printerName + " took nothing for " +
                        std::to_string(handle.stallLimitMilliseconds / 1000) + " seconds",
                    0);
      break;
    }
    if (!noticeShown && now >= lastProgress + handle.noticeMilliseconds) {
      // The counter of the console line goes on, on a line of its own.
      std::printf("\nWaiting For Printer %s - Nothing Taken For %lld Seconds\n       ",
                  handle.printerName.c_str(), static_cast<long long>((now - lastProgress) / 1000));
      std::fflush(stdout);
      noticeShown = true;
    }
  }
  return done;
}

int portNumber(const char* path) {
  if (!path || std::strlen(path) != 4 || !equalIgnoringCase(std::string_view(path, 3), "LPT")) {
    return 0;
  }
  if (path[3] < '1' || path[3] > '3') return 0;
  return path[3] - '0';
}

namespace {
// Addresses given for this run (dosSetPortAddress), before the variables.
std::string givenAddresses[4];
}  // namespace

void dosSetPortAddress(int n, const std::string& address) {
  if (n >= 1 && n <= 3) givenAddresses[n] = address;
}

std::string dosPortAddress(const char* name) {
  int n = portNumber(name);
  return n == 0 ? "" : portTarget(n);
}

std::string portTarget(int n) {
  if (n >= 1 && n <= 3 && !givenAddresses[n].empty()) return givenAddresses[n];
  // LPT1 without a setting on a machine without a parallel port is the
  // default CUPS queue, as PDF, so that a listing reaches any printer.
  std::string variable = "FOLIAN_LPT" + std::to_string(n);
  const char* value = std::getenv(variable.c_str());
  if (value && *value) return value;
  struct stat st;
  if (n == 1 && stat(defaultPortDevice(n).c_str(), &st) != 0 && !defaultPrintQueue().empty()) {
    return kPdfQueuePrefix + defaultPrintQueue();
  }
  return defaultPortDevice(n);
}

bool openPort(int n, HostHandle* handle) {
  std::string target = portTarget(n);
  if (startsWith(target, kPdfQueuePrefix)) {
    return openPdfOutput("", true, target.substr(std::strlen(kPdfQueuePrefix)), handle);
  }
  if (startsWith(target, kPdfFilePrefix)) {
    return openPdfOutput(target.substr(std::strlen(kPdfFilePrefix)), false, "", handle);
  }
  if (startsWith(target, kQueuePrefix)) {
    return openPrintQueue(target.substr(std::strlen(kQueuePrefix)), handle);
  }
  if (startsWith(target, kSocketPrefix)) {
    handle->printerName = "LPT" + std::to_string(n) + " (" + target + ")";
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
  if (fd < 0) {
    noteHostError(target, errno);
    return false;
  }
  handle->fd = fd;
  handle->kind = HandleKind::File;
  return true;
}

bool finishPort(HostHandle* handle) {
  if (handle->kind == HandleKind::Pdf) return finishPdf(handle);
  if (handle->kind == HandleKind::Socket) return finishNetworkPrinter(handle->fd, handle->failed);
  bool ok = close(handle->fd) == 0 || errno == EINTR;
  if (handle->kind == HandleKind::Pipe) {
    // The print command has the whole job once its input ends; its status
    // says whether the queue took it.
    int status = 0;
    pid_t waited;
    // Its input is complete now: a stop from here on lets it finish.
    forgetChildToStop(handle->child);
    while ((waited = waitpid(handle->child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != handle->child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      // lp has said why on standard error itself.
      noteHostError(WIFEXITED(status)
                        ? "lp ended with status " + std::to_string(WEXITSTATUS(status))
                        : std::string("lp was ended by a signal"),
                    0);
      ok = false;
    }
  }
  return ok;
}

std::string dosPortPdfDestination(const char* name) {
  int n = portNumber(name);
  if (n == 0) return "";
  std::string target = portTarget(n);
  if (startsWith(target, kPdfQueuePrefix)) {
    std::string queue = target.substr(std::strlen(kPdfQueuePrefix));
    return queue.empty() ? "The Default CUPS Queue As PDF" : "CUPS Queue " + queue + " As PDF";
  }
  if (startsWith(target, kPdfFilePrefix))
    return "PDF File " + target.substr(std::strlen(kPdfFilePrefix));
  return "";
}
