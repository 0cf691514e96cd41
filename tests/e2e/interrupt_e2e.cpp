// End to end: runs that cannot go on — a network printer that stops taking
// the job — and runs that are stopped by a signal part way through: every
// signal that would end the program stops the run in order.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/run.h"

namespace {

// A printer on 127.0.0.1 with a small receive window.
class StalledPrinter {
 public:
  enum class Mode {
    NeverAccepts,  // listens, never takes the connection
    NeverReads,    // takes the connection, never reads from it
    ReadsSlowly,   // reads 4 KB every 20 ms until it is told to stop
  };

  explicit StalledPrinter(Mode mode) {
    fd_ = listenOnLoopback(&port_, 4096);
    if (fd_ < 0) return;
    if (mode == Mode::NeverAccepts) return;
    thread_ = std::thread([this, mode] {
      connection_ = accept(fd_, nullptr, nullptr);
      if (connection_ < 0 || mode == Mode::NeverReads) return;
      char buffer[4096];
      while (!stop_) {
        ssize_t n = read(connection_, buffer, sizeof buffer);
        if (n <= 0) return;
        received_ += static_cast<size_t>(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~StalledPrinter() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);  // ends an accept that never came
    if (connection_ >= 0) shutdown(connection_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (connection_ >= 0) close(connection_);
    close(fd_);
  }
  std::string url() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  size_t received() const { return received_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  int connection_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> received_{0};
  std::thread thread_;
};

// A listing far larger than what the connection and the kernel buffers hold.
std::string bigListing() {
  std::string text;
  for (int i = 0; text.size() < (12u << 20); ++i) {
    text += "line " + std::to_string(i) + " of a listing that the printer never takes\r\n";
  }
  return text;
}

std::string waitingNotice(const std::string& url, int seconds) {
  return "\nWaiting For Printer LPT1 (" + url + ") - Nothing Taken For " + std::to_string(seconds) +
         " Seconds\n";
}

// Stalled printers -----------------------------------------------------------

// A printer that takes nothing is named on the console after the notice
// time, and the run keeps waiting for it (here until the test ends it).
TEST(InterruptEndToEnd, StalledPrinterIsNamedAndWaitedFor) {
  ScratchDir dir;
  dir.write("BIG.TXT", bigListing());
  for (StalledPrinter::Mode mode :
       {StalledPrinter::Mode::NeverAccepts, StalledPrinter::Mode::NeverReads}) {
    StalledPrinter printer(mode);
    CommandResult r =
        runCommand(folianExe(), {"BIG.TXT"},
                   {.cwd = dir.path(),
                    .env = {"FOLIAN_LPT1=" + printer.url(), "FOLIAN_PRINTER_NOTICE=1"},
                    .timeoutSeconds = 3});
    EXPECT_TRUE(r.timedOut) << r.out;
    EXPECT_NE(r.out.find(waitingNotice(printer.url(), 1)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error Writing"), std::string::npos) << r.out;
  }
  // The folian command says the same in its own words, on standard error.
  StalledPrinter printer(StalledPrinter::Mode::NeverReads);
  CommandResult r = runCommand(folianCommand(), {"BIG.TXT"},
                               {.cwd = dir.path(),
                                .env = {"FOLIAN_LPT1=" + printer.url(), "FOLIAN_PRINTER_NOTICE=1"},
                                .timeoutSeconds = 3});
  EXPECT_TRUE(r.timedOut) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("folian: LPT1 (" + printer.url() +
                       ") has taken nothing for 1 seconds; still waiting\n"),
            std::string::npos)
      << r.err;
}

// A stall limit, in the address or in the environment, ends the run as a
// failed write: "Error Writing LPT1", status 255, without waiting further.
TEST(InterruptEndToEnd, StallLimitEndsTheRunWithAWriteError) {
  ScratchDir dir;
  dir.write("BIG.TXT", bigListing());
  struct Case {
    StalledPrinter::Mode mode;
    bool inAddress;  // else FOLIAN_PRINTER_TIMEOUT
  } cases[] = {{StalledPrinter::Mode::NeverAccepts, true},
               {StalledPrinter::Mode::NeverReads, false}};
  for (const Case& c : cases) {
    StalledPrinter printer(c.mode);
    std::string url = printer.url() + (c.inAddress ? "?timeout=2" : "");
    auto start = std::chrono::steady_clock::now();
    CommandResult r = runCommand(
        folianExe(), {"BIG.TXT"},
        {.cwd = dir.path(),
         .env = {"FOLIAN_LPT1=" + url, "FOLIAN_PRINTER_NOTICE=1",
                 c.inAddress ? "FOLIAN_PRINTER_TIMEOUT=600" : "FOLIAN_PRINTER_TIMEOUT=2"},
         .timeoutSeconds = 30});
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_NE(r.out.find(waitingNotice(url, 1)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nError Writing LPT1\n"), std::string::npos) << r.out;
    EXPECT_LT(seconds, 15) << r.out;
  }
}

// Signals -----------------------------------------------------------------

struct StopCase {
  int number;
  const char* line;
};
// Every signal that would end the run: from the terminal, from kill, from
// job control and from the resource limits.
const StopCase kStops[] = {
    {SIGINT, "\nRun Stopped By SIGINT\n"},   {SIGTERM, "\nRun Stopped By SIGTERM\n"},
    {SIGHUP, "\nRun Stopped By SIGHUP\n"},   {SIGQUIT, "\nRun Stopped By SIGQUIT\n"},
    {SIGUSR1, "\nRun Stopped By SIGUSR1\n"}, {SIGUSR2, "\nRun Stopped By SIGUSR2\n"},
    {SIGALRM, "\nRun Stopped By SIGALRM\n"}, {SIGXCPU, "\nRun Stopped By SIGXCPU\n"},
    {SIGXFSZ, "\nRun Stopped By SIGXFSZ\n"}};

bool emptyDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_empty(path, error) && !error;
}

// A run stopped while a slow printer takes its job, with columns held in
// spool files for the backs: the private directory goes with its files,
// the console says why the run ended, the status is 128 + the signal.
TEST(InterruptEndToEnd, SignalsStopTheRunAndRemoveThePrivateDirectory) {
  ScratchDir dir;
  dir.write("BIG.TXT", bigListing());
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.line);
    ScratchDir tmp;
    StalledPrinter printer(StalledPrinter::Mode::ReadsSlowly);
    CommandResult r = runCommand(
        folianExe(), {"/DS", "/DM", "BIG.TXT"},
        {.cwd = dir.path(),
         .env = {"FOLIAN_LPT1=" + printer.url(), "TMPDIR=" + tmp.path()},
         .timeoutSeconds = 30,
         // Mid-run: the printer has part of the job, a spool directory exists.
         .signalWhen = [&] { return printer.received() > 100000 && !emptyDirectory(tmp.path()); },
         .signalNumber = c.number});
    EXPECT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.status, 128 + c.number) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_TRUE(emptyDirectory(tmp.path())) << "left in TMPDIR";
  }
}

// A stand-in lp on PATH that reads its job slowly and says when it takes
// the end of its input as the end of a complete job. A stopped run ends it
// before it sees that end: no part of the job is submitted, raw PCL or PDF.
TEST(InterruptEndToEnd, StoppedRunSubmitsNoPartOfItsJobToLp) {
  ScratchDir dir;
  dir.write("BIG.TXT", bigListing());
  // The stand-in takes the first bytes, says it has begun and then reads
  // nothing for a while: the pipe stays full, so the run cannot end before
  // the signal however loaded the machine is. Only an lp left running
  // reads the rest and submits.
  dir.write("bin/lp",
            "#!/usr/bin/env python3\n"
            "import os, sys, time\n"
            "where = os.environ['LP_DIR']\n"
            "sys.stdin.buffer.read(1)\n"
            "with open(where + '/lp.pid.new', 'w') as f: f.write(str(os.getpid()))\n"
            "os.rename(where + '/lp.pid.new', where + '/lp.pid')\n"
            "time.sleep(5)\n"
            "while sys.stdin.buffer.read(65536): pass\n"
            "with open(where + '/lp.done', 'w') as f: f.write('submitted')\n");
  chmod(dir.at("bin/lp").c_str(), 0755);
  for (const char* port : {"FOLIAN_LPT1=cups:Office", "FOLIAN_LPT1=cups+pdf:Office"})
    for (const StopCase& c : kStops) {
      SCOPED_TRACE(std::string(port) + c.line);
      std::filesystem::remove(dir.at("lp.pid"));
      std::filesystem::remove(dir.at("lp.done"));
      auto started = std::chrono::steady_clock::time_point::max();
      CommandResult r = runCommand(
          folianExe(), {"BIG.TXT"},
          {.cwd = dir.path(),
           .env = {port, "LP_DIR=" + dir.path(), "PATH=" + dir.at("bin") + ":/usr/bin:/bin"},
           .timeoutSeconds = 30,
           .signalWhen =
               [&] {
                 // lp has begun reading: give it a moment with the job.
                 if (!dir.exists("lp.pid")) return false;
                 auto now = std::chrono::steady_clock::now();
                 if (started == std::chrono::steady_clock::time_point::max()) started = now;
                 return now - started > std::chrono::milliseconds(200);
               },
           .signalNumber = c.number});
      EXPECT_FALSE(r.timedOut) << r.out;
      EXPECT_EQ(r.status, 128 + c.number) << r.out;
      EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
      pid_t lp = std::stoi("0" + dir.read("lp.pid"));
      ASSERT_GT(lp, 0);
      // lp is gone (an lp left running would read the rest and submit it).
      bool gone = false;
      for (int i = 0; i < 100 && !gone; ++i) {
        gone = kill(lp, 0) != 0 && errno == ESRCH;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_TRUE(gone);
      EXPECT_FALSE(dir.exists("lp.done"));
    }
}

}  // namespace
