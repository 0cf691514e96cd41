// CUPS filter: the run. FOLIAN.EXE runs as a child with the job's text on
// its standard input; its listing comes back through one pipe and goes on
// to the filter's output (the PCL as it is, or drawn as PDF), each side
// told to CUPS once its bytes are written; its console comes back through
// another and becomes CUPS's messages. Every write is checked: a side that
// was not delivered is never told, and a failure ends the job at once.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cups/cups.h"
#include "dos/dos.h"
#include "render/render.h"

volatile int filterStopRequested = 0;

namespace {

// Where FOLIAN.EXE lies from the filter in an installed tree (the package's
// /usr/lib/cups/filter and /usr/bin, or any prefix cmake --install used).
#ifndef FOLIAN_PROGRAMS_FROM_FILTER
#define FOLIAN_PROGRAMS_FROM_FILTER "../../bin"
#endif

// Writes all of `size` bytes to `fd`. Returns false with errno set when
// the descriptor refuses them.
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

// One message line to CUPS.
bool tell(int logFd, const std::string& line) {
  const std::string text = line + "\n";
  return writeAll(logFd, text.data(), text.size());
}

// The environment FOLIAN runs with: nothing of the filter's own but where
// its private directory goes (CUPS gives each filter its own TMPDIR) and
// the time zone of its dates. FOLIAN, FOLIAN_LPTn, PAPERSIZE and whatever
// else a caller could plant stay behind.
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

struct Child {
  pid_t pid = -1;
  int output = -1;   // its standard output
  int console = -1;  // its standard error
};

// Starts `argv[0]` with `argv` and `environment`, its standard input
// `inputFd`, its standard output and error on pipes to this process, no
// other descriptor (CUPS's back and side channels stay here), and every
// signal as it is by default. Returns 0, else the errno of the failure.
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

// Counts the sides of the PCL stream without drawing them.
class CountingSink : public PageSink {
 public:
  bool beginPage(double, double) override { return true; }
  void fillRect(double, double, double, double, double) override {}
  void drawText(double, double, const char32_t*, size_t, const FontSpec&) override {}
  bool endPage() override { return true; }
  bool finish() override { return true; }
  const std::string& error() const override { return none_; }

 private:
  std::string none_;
};

// One run of the filter: the child's two pipes read as they come.
class FilterRun {
 public:
  FilterRun(const FilterSetup& setup, Child child) : setup_(setup), child_(child) {}

  int run();

 private:
  bool startSink();
  void readListing();
  void readConsole();
  void consoleLine(const std::string& line);
  bool tellSides();
  void fail(const std::string& reason);
  bool writeFailed();
  std::string drawingFailure() const;
  bool finishListing();
  int end();

  const FilterSetup& setup_;
  Child child_;
  CountingSink counter_;
  std::unique_ptr<PageSink> pdfSink_;
  std::unique_ptr<PclInterpreter> interpreter_;
  int32_t told_ = 0;
  bool cancelled_ = false;  // CUPS's SIGTERM: the side in hand went out whole
  std::string failure_;     // the filter's own reason to fail, first one only
  std::string reason_;      // FOLIAN's first error message
  std::string consoleText_;
  bool logFailed_ = false;
  bool writeFailed_ = false;
};

bool FilterRun::startSink() {
  if (!setup_.pdf) {
    // The PCL goes out as it is: the count of its sides has no limit.
    RenderLimits limits = setup_.limits;
    limits.maxSides = INT32_MAX;
    interpreter_ = std::make_unique<PclInterpreter>(&counter_, limits);
    return true;
  }
  std::string error;
  const std::string path =
      setup_.outputFd == 1 ? "-" : "/dev/fd/" + std::to_string(setup_.outputFd);
  pdfSink_ = makePdfSink(path, &error);
  if (!pdfSink_) {
    fail(error);
    return false;
  }
  interpreter_ = std::make_unique<PclInterpreter>(pdfSink_.get(), setup_.limits);
  return true;
}

// The reader of the listing went away (a broken pipe) or its device is
// full: nothing more can be delivered.
bool FilterRun::writeFailed() {
  fail(std::string("Cannot write the listing: ") + std::strerror(errno));
  writeFailed_ = true;
  return false;
}

std::string FilterRun::drawingFailure() const {
  return std::string(setup_.pdf ? "Cannot draw the listing as PDF: "
                                : "Cannot read the listing: ") +
         interpreter_->error();
}

void FilterRun::fail(const std::string& reason) {
  if (failure_.empty()) failure_ = reason.empty() ? "The listing could not be made" : reason;
}

// Tells CUPS the sides drawn or written since the last call. A PDF's pages
// are delivered once the buffered output took them.
bool FilterRun::tellSides() {
  if (told_ == interpreter_->sides()) return true;
  if (setup_.pdf && setup_.outputFd == 1 && std::fflush(stdout) != 0) {
    return writeFailed();
  }
  for (; told_ < interpreter_->sides(); ++told_) {
    if (!tell(setup_.logFd, "PAGE: " + std::to_string(told_ + 1) + " 1")) {
      logFailed_ = true;
      fail("");
      return false;
    }
  }
  return true;
}

void FilterRun::readListing() {
  char buffer[65536];
  ssize_t n = read(child_.output, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    close(child_.output);
    child_.output = -1;
    return;
  }
  size_t count = static_cast<size_t>(n);
  if (filterStopRequested) {
    // Cancelled: the bytes up to the end of the side in hand go out, then
    // the job is closed with a reset. FOLIAN ends every side with a form
    // feed, and none stands in its text.
    if (const void* end = std::memchr(buffer, '\f', count); end != nullptr) {
      count = static_cast<size_t>(static_cast<const char*>(end) - buffer) + 1;
      cancelled_ = true;
    }
  }
  const bool drawn = interpreter_->feed(buffer, count);
  if (!setup_.pdf && !writeAll(setup_.outputFd, buffer, count)) {
    writeFailed();
    return;
  }
  // Sides drawn before a limit stopped the drawing were delivered; a side
  // whose page could not be written was not.
  if ((drawn || interpreter_->inputFailed()) && !tellSides()) return;
  if (!drawn) {
    fail(drawingFailure());
    return;
  }
  if (cancelled_) {
    close(child_.output);
    child_.output = -1;
  }
}

void FilterRun::consoleLine(const std::string& line) {
  const std::string text = cupsMessageText(line);
  if (text.empty()) return;
  bool told = true;
  switch (classifyConsoleLine(text)) {
    case ConsoleKind::Error:
      if (reason_.empty()) reason_ = text;
      told = tell(setup_.logFd, "DEBUG: " + text);
      break;
    case ConsoleKind::Warning:
      told = tell(setup_.logFd, "WARNING: " + text);
      break;
    case ConsoleKind::Debug:
      told = tell(setup_.logFd, "DEBUG: " + text);
      break;
  }
  if (!told) {
    logFailed_ = true;
    fail("");
  }
}

void FilterRun::readConsole() {
  char buffer[4096];
  ssize_t n = read(child_.console, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    close(child_.console);
    child_.console = -1;
    if (!consoleText_.empty()) consoleLine(consoleText_);
    consoleText_.clear();
    return;
  }
  consoleText_.append(buffer, static_cast<size_t>(n));
  size_t start = 0;
  for (size_t end; (end = consoleText_.find('\n', start)) != std::string::npos; start = end + 1) {
    consoleLine(consoleText_.substr(start, end - start));
  }
  consoleText_.erase(0, start);
  // A line without end is cut into pieces rather than kept growing.
  if (consoleText_.size() > sizeof buffer) {
    consoleLine(consoleText_);
    consoleText_.clear();
  }
}

// The end of the listing: a cancelled job's reset, a PDF's last page and
// cross-reference table, the last sides told.
bool FilterRun::finishListing() {
  if (cancelled_ && !setup_.pdf) {
    if (!writeAll(setup_.outputFd,
                  "\x1b"
                  "E",
                  2))
      return writeFailed();
    return true;
  }
  if (!interpreter_->finish()) {
    fail(drawingFailure());
    return false;
  }
  if (setup_.pdf && setup_.outputFd == 1 && std::fflush(stdout) != 0) return writeFailed();
  return cancelled_ || tellSides();
}

int FilterRun::run() {
  if (!startSink()) {
    kill(child_.pid, SIGTERM);
  }
  while (failure_.empty() && (child_.output >= 0 || child_.console >= 0)) {
    struct pollfd fds[2];
    nfds_t count = 0;
    if (child_.output >= 0) fds[count++] = {child_.output, POLLIN, 0};
    if (child_.console >= 0) fds[count++] = {child_.console, POLLIN, 0};
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      fail(std::string("Cannot read FOLIAN's output: ") + std::strerror(errno));
      break;
    }
    for (nfds_t i = 0; i < count && failure_.empty(); ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == child_.output) {
        readListing();
        if (cancelled_) kill(child_.pid, SIGTERM);
      } else {
        readConsole();
      }
    }
  }
  if (failure_.empty()) finishListing();
  return end();
}

// Stops the child when the filter failed, waits for it, and says how the
// job ended.
int FilterRun::end() {
  if (!failure_.empty()) kill(child_.pid, SIGTERM);
  // A PDF stopped by its limit still ends as a document of the pages told.
  if (!failure_.empty() && setup_.pdf && interpreter_ && !writeFailed_) interpreter_->finish();
  if (child_.output >= 0) close(child_.output);
  if (child_.console >= 0) close(child_.console);
  const int status = waitChild(child_.pid);
  if (cancelled_ && failure_.empty()) return 0;
  if (failure_.empty()) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      fail(reason_.empty() ? "FOLIAN.EXE ended with status " + std::to_string(WEXITSTATUS(status))
                           : reason_);
    } else if (WIFSIGNALED(status)) {
      fail(reason_.empty() ? "FOLIAN.EXE stopped by signal " + std::to_string(WTERMSIG(status))
                           : reason_);
    } else if (!reason_.empty()) {
      // FOLIAN went on without the job's text ("Cannot Open STDIN - Not
      // Printed"): nothing of the job was printed.
      fail(reason_);
    }
  }
  if (failure_.empty()) return 0;
  if (!logFailed_) tell(setup_.logFd, "ERROR: " + failure_);
  return 1;
}

// Reads at most `limit` bytes of the file at `path`; empty when it cannot.
std::string readSmallFile(const char* path, size_t limit) {
  std::string text;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return text;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[8192];
    ssize_t n;
    while (text.size() < limit && (n = read(fd, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  return text;
}

// Waits, at most a second, until the reader of `logFd` (a pipe to the
// scheduler) has taken every line. The scheduler reads the filter's lines
// and sees it end by separate ways; an error line it reads after the end
// no longer becomes the job's state message, which then says only that a
// filter failed.
void waitUntilLogRead(int logFd) {
  struct stat st;
  if (fstat(logFd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  for (int i = 0; i < 200; ++i) {
    int unread = 0;
    if (ioctl(logFd, FIONREAD, &unread) != 0 || unread == 0) return;
    usleep(5000);
  }
}

bool isRunnableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string installedFolian() {
  std::string dos;
  std::string host;
  if (!dosProgramDirectory(&dos, &host)) return "";
  for (const std::string& candidate :
       {host + "/FOLIAN.EXE", host + "/" FOLIAN_PROGRAMS_FROM_FILTER "/FOLIAN.EXE"}) {
    if (isRunnableFile(candidate)) return candidate;
  }
  return "";
}

int runFilter(const FilterJob& job, int inputFd, const FilterSetup& setup) {
  std::vector<std::string> options;
  JobRefusalReport report;
  if (!folianOptionsForJob(job, &options, &report)) {
    tell(setup.logFd, "ERROR: " + jobRefusalText(report));
    return 1;
  }
  const std::string program = setup.program.empty() ? installedFolian() : setup.program;
  if (program.empty()) {
    tell(setup.logFd, "ERROR: FOLIAN.EXE is not installed beside the filter");
    return 1;
  }
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), options.begin(), options.end());
  // The listing to standard output, the job's text from standard input;
  // FOLIAN's console then goes to its standard error.
  argv.insert(argv.end(), {"/O-", "--", "-"});
  std::string line = "DEBUG: FOLIAN.EXE";
  for (size_t i = 1; i < argv.size(); ++i) line += " " + argv[i];
  if (!tell(setup.logFd, cupsMessageText(line, 1000))) return 1;

  Child child;
  if (int failure = startChild(argv, folianEnvironment(), inputFd, &child); failure != 0) {
    tell(setup.logFd, "ERROR: Cannot run " + program + ": " + std::strerror(failure));
    return 1;
  }
  return FilterRun(setup, child).run();
}

int filterMain(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job user title copies options [file]\n", argv[0]);
    return 1;
  }
  FilterJob job;
  job.title = argv[3];
  int copies = 1;
  const char* copiesEnd = argv[4] + std::strlen(argv[4]);
  if (std::from_chars(argv[4], copiesEnd, copies).ptr == copiesEnd && copies > 0) {
    job.copies = copies;
  }
  job.options = argv[5];
  if (const char* ppd = std::getenv("PPD"); ppd != nullptr && *ppd) {
    job.ppdPaper = ppdDefaultPaper(readSmallFile(ppd, 1 << 20));
  }

  FilterSetup setup;
  // CUPS names the queue in argv[0] and the final type in the environment;
  // run by hand, the filter's own name tells (texttofolianpdf).
  const std::string self = argv[0];
  const char* finalType = std::getenv("FINAL_CONTENT_TYPE");
  setup.pdf = finalType != nullptr && *finalType
                  ? std::strcmp(finalType, "application/pdf") == 0
                  : self.size() >= 3 && self.compare(self.size() - 3, 3, "pdf") == 0;

  int input = 0;
  if (argc == 7) {
    input = open(argv[6], O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      tell(setup.logFd,
           "ERROR: Cannot open " + cupsMessageText(argv[6]) + ": " + std::strerror(errno));
      waitUntilLogRead(setup.logFd);
      return 1;
    }
  }
  int status = runFilter(job, input, setup);
  if (input != 0) close(input);
  if (status != 0) waitUntilLogRead(setup.logFd);
  return status;
}
