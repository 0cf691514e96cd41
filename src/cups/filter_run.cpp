// CUPS filter: the run. FOLIAN.EXE runs as a child with the job's text on
// its standard input; its listing comes back through one pipe and goes on
// to the filter's output (the PCL as it is, or drawn as PDF), each side
// told to CUPS once its bytes are written; its console comes back through
// another and becomes CUPS's messages. Every write is checked: a side that
// was not delivered is never told, and a failure ends the job at once.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cups/cups.h"
#include "cups/internal.h"
#include "render/render.h"

volatile int filterStopRequested = 0;

namespace {

// Reads what pipe `*fd` holds. Returns the number of bytes read; 0 when a
// signal broke into the read (try again); -1 at its end or on an error,
// the pipe then closed and `*fd` -1.
ssize_t readPipe(int* fd, char* buffer, size_t size) {
  const ssize_t n = read(*fd, buffer, size);
  if (n < 0 && errno == EINTR) return 0;
  if (n <= 0) {
    close(*fd);
    *fd = -1;
    return -1;
  }
  return n;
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
  const ssize_t n = readPipe(&child_.output, buffer, sizeof buffer);
  if (n <= 0) return;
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
  const ssize_t n = readPipe(&child_.console, buffer, sizeof buffer);
  if (n == 0) return;
  if (n < 0) {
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
  int signal = 0;
  const int status = waitChild(child_.pid, &signal);
  if (cancelled_ && failure_.empty()) return 0;
  if (failure_.empty()) {
    if (signal != 0) {
      fail(reason_.empty() ? "FOLIAN.EXE stopped by signal " + std::to_string(signal) : reason_);
    } else if (status != 0) {
      fail(reason_.empty() ? "FOLIAN.EXE ended with status " + std::to_string(status) : reason_);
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

}  // namespace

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
