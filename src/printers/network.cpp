// Printers: a network printer's raw port ("socket://HOST[:PORT]", 9100 by
// default), the way printers take PCL over TCP. The job is sent as it is
// written; a printer that takes nothing for a while is named on the
// console, and with a stall limit the send gives up; the job ends with an
// orderly close that the printer acknowledges by closing its side.

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printers/internal.h"

namespace {

bool commandWaitWords = false;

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

// Ends a job on a printer's raw port: the sending side is shut down and the
// printer's close awaited. A printer that hung up before it had the whole
// job, or reset the connection, failed it.
bool finishNetworkPrinter(int fd, bool failed) {
  if (fd < 0) return false;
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

// A connection to a printer's raw port. It stays non-blocking: the sends
// wait for the printer themselves, so that they can tell the console and
// give up.
class NetworkPrinter : public DosDevice {
 public:
  NetworkPrinter(int fd, const std::string& name, int64_t noticeMilliseconds,
                 int64_t stallLimitMilliseconds)
      : fd_(fd),
        name_(name),
        noticeMilliseconds_(noticeMilliseconds),
        stallLimitMilliseconds_(stallLimitMilliseconds) {}
  ~NetworkPrinter() override { finishNetworkPrinter(fd_, true); }

  bool write(const char* bytes, size_t count) override { return send(bytes, count) == count; }

  bool finish(bool failed) override {
    const int fd = fd_;
    fd_ = -1;
    return finishNetworkPrinter(fd, failed);
  }

 private:
  size_t send(const char* bytes, size_t count);

  int fd_;
  std::string name_;  // the port's name and target, for the waiting notice
  // How long the printer may take no byte before the notice and before
  // the write fails (0: never fails).
  int64_t noticeMilliseconds_;
  int64_t stallLimitMilliseconds_;
};

size_t NetworkPrinter::send(const char* bytes, size_t count) {
  size_t done = 0;
  int64_t lastProgress = nowMilliseconds();
  bool noticeShown = false;
  while (done < count) {
    ssize_t n = ::send(fd_, bytes + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = nowMilliseconds();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      dosNoteHostError(name_, n < 0 ? errno : EPIPE);
      break;
    }
    // The printer takes nothing now: wait until it does, until the notice
    // is due, or until the stall limit is reached.
    int64_t wakeUp = INT64_MAX;
    if (!noticeShown) wakeUp = lastProgress + noticeMilliseconds_;
    if (stallLimitMilliseconds_ > 0) {
      int64_t limit = lastProgress + stallLimitMilliseconds_;
      if (limit < wakeUp) wakeUp = limit;
    }
    if (wakeUp == INT64_MAX) wakeUp = nowMilliseconds() + 3600 * 1000;
    int events = waitFor(fd_, POLLOUT, wakeUp);
    if (events < 0) break;
    if (events > 0) continue;  // writable, or an error the next send reports
    int64_t now = nowMilliseconds();
    if (stallLimitMilliseconds_ > 0 && now >= lastProgress + stallLimitMilliseconds_) {
      dosNoteHostError(name_ + " took nothing for " +
                           std::to_string(stallLimitMilliseconds_ / 1000) + " seconds",
                       0);
      break;
    }
    if (!noticeShown && now >= lastProgress + noticeMilliseconds_) {
      // The counter of the console line goes on, on a line of its own.
      const long long seconds = (now - lastProgress) / 1000;
      if (commandWaitWords) {
        std::printf("folian: %s has taken nothing for %lld seconds; still waiting\n", name_.c_str(),
                    seconds);
      } else {
        std::printf("\nWaiting For Printer %s - Nothing Taken For %lld Seconds\n       ",
                    name_.c_str(), seconds);
      }
      std::fflush(stdout);
      noticeShown = true;
    }
  }
  return done;
}

}  // namespace

void usePrinterWaitWords(bool commandWords) { commandWaitWords = commandWords; }

// The printer is looked up and connected within kConnectSeconds: a name
// server or a printer that does not answer cannot hold the run.
std::unique_ptr<DosDevice> connectNetworkPrinter(const std::string& address,
                                                 const std::string& name) {
  std::string host;
  std::string port;
  int timeoutSeconds = 0;
  if (!splitHostPort(address, &host, &port, &timeoutSeconds)) {
    dosNoteHostError("not a printer address: socket://" + address, 0);
    return nullptr;
  }
  if (timeoutSeconds == 0) timeoutSeconds = secondsFromEnvironment(kTimeoutVariable, 0);
  int64_t deadline = nowMilliseconds() + kConnectSeconds * 1000;
  struct addrinfo* found = lookUpPrinter(host, port, deadline);
  if (!found) {
    dosNoteHostError("cannot find the printer's host " + host, 0);
    return nullptr;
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
    if (result == 0 && fd <= STDERR_FILENO) {
      // Above the standard descriptors, where a closed one is never taken.
      connected = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      close(fd);
    } else if (result == 0) {
      connected = fd;
    } else {
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (connected < 0) {
    dosNoteHostError(host + " port " + port, lastError);
    return nullptr;
  }
  return std::make_unique<NetworkPrinter>(
      connected, name,
      static_cast<int64_t>(secondsFromEnvironment(kNoticeVariable, kNoticeSeconds)) * 1000,
      static_cast<int64_t>(timeoutSeconds) * 1000);
}
