// Printer ports that reach real printers: a CUPS queue through `lp -o raw`
// and a network printer's raw port, on the loopback address only.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "dos_fixture.h"

namespace {

// A printer on 127.0.0.1 that takes one connection.
class Listener {
 public:
  enum class Mode {
    ReadAll,      // reads the job to its end, then closes
    CloseAtOnce,  // hangs up before reading anything
    ReadSome,     // reads a little, then hangs up with the rest unread
  };

  explicit Listener(Mode mode) {
    fd_ = listenOnLoopback(&port_);
    if (fd_ < 0) return;
    thread_ = std::thread([this, mode] {
      int connection = accept(fd_, nullptr, nullptr);
      if (connection < 0) return;
      char buffer[65536];
      ssize_t n;
      if (mode == Mode::ReadAll) {
        while ((n = read(connection, buffer, sizeof buffer)) > 0) received_.append(buffer, n);
      } else if (mode == Mode::ReadSome) {
        n = read(connection, buffer, 10);
      }
      close(connection);
    });
  }
  ~Listener() {
    shutdown(fd_, SHUT_RDWR);  // ends an accept that never came
    wait();
    close(fd_);
  }
  // Waits until the printer is done with its connection.
  void wait() {
    if (thread_.joinable()) thread_.join();
  }
  std::string url() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  const std::string& received() const { return received_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string received_;
};

// A job with every byte value, small pieces and a block larger than the
// layer gathers.
std::string sampleJob() {
  std::string job =
      "\x1b"
      "E\x1b&l1O";
  for (int c = 0; c < 256; ++c) job += static_cast<char>(c);
  for (int i = 0; i < 3000; ++i) job += "line " + std::to_string(i) + "\r\n";
  job += std::string(70000, '\n');
  return job +
         "\x1b"
         "E";
}

// Writes `job` through port LPT1 in pieces of at most 1000 bytes. Returns
// false when a write was refused.
bool writeJob(int16_t handle, const std::string& job) {
  for (size_t at = 0; at < job.size(); at += 1000) {
    uint16_t piece = static_cast<uint16_t>(std::min<size_t>(1000, job.size() - at));
    if (dosWrite(handle, job.data() + at, piece) != piece) return false;
  }
  return true;
}

using NetworkPrinterTest = DosTest;

TEST_F(NetworkPrinterTest, ReceivesExactlyTheBytesWritten) {
  Listener printer(Listener::Mode::ReadAll);
  setenv("FOLIAN_LPT1", printer.url().c_str(), 1);
  int16_t h = dosOpen("LPT1", kDosWrite);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosSetDeviceInfo(h, kDosRawDevice), 0);
  std::string job = sampleJob();
  EXPECT_TRUE(writeJob(h, job));
  EXPECT_EQ(dosClose(h), 0);
  printer.wait();
  EXPECT_EQ(printer.received(), job);
}

TEST_F(NetworkPrinterTest, RefusedOrMalformedAddressesCannotBeOpened) {
  int port;
  {
    Listener gone(Listener::Mode::CloseAtOnce);  // a port nobody listens on after this
    port = std::atoi(gone.url().substr(gone.url().rfind(':') + 1).c_str());
  }
  std::string refused = "socket://127.0.0.1:" + std::to_string(port);
  for (const std::string& url :
       {refused, std::string("socket://"), std::string("socket://:9100"),
        std::string("socket://-127.0.0.1:9100"), std::string("socket://127.0.0.1:0"),
        std::string("socket://127.0.0.1:65536"), std::string("socket://127.0.0.1:91x"),
        std::string("socket://[127.0.0.1")}) {
    setenv("FOLIAN_LPT2", url.c_str(), 1);
    EXPECT_EQ(dosOpen("LPT2", kDosWrite), -1) << url;
  }
}

TEST_F(NetworkPrinterTest, PrinterThatHangsUpEarlyFailsTheJob) {
  {
    Listener printer(Listener::Mode::CloseAtOnce);
    setenv("FOLIAN_LPT1", printer.url().c_str(), 1);
    int16_t h = dosOpen("LPT1", kDosWrite);
    ASSERT_GE(h, 1);
    printer.wait();  // gone before the job is sent
    dosWrite(h,
             "\x1b"
             "Ejob",
             5);
    EXPECT_EQ(dosClose(h), -1);
  }
  {
    Listener printer(Listener::Mode::ReadSome);
    setenv("FOLIAN_LPT1", printer.url().c_str(), 1);
    int16_t h = dosOpen("LPT1", kDosWrite);
    ASSERT_GE(h, 1);
    std::string job(8 << 20, 'x');  // more than the connection holds
    writeJob(h, job);               // refused part way, without SIGPIPE
    EXPECT_EQ(dosClose(h), -1);
  }
}

class PrintQueueTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    // A stand-in lp: records its arguments and its input, says what a real
    // one says, and ends with the status in its directory's "status" file.
    std::string script = "#!/bin/sh\ndir='" + scratch_.at("bin") + "'\n";
    script += "printf '%s\\n' \"$@\" > \"$dir/args\"\n";
    script += "cat > \"$dir/job\"\n";
    script += "echo 'request id is queue-1 (1 file(s))'\n";
    script += "exit $(cat \"$dir/status\" 2>/dev/null || echo 0)\n";
    scratch_.write("bin/lp", script);
    chmod(scratch_.at("bin/lp").c_str(), 0755);
    setenv("PATH", (scratch_.at("bin") + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    DosTest::TearDown();
  }
  std::string savedPath_;
};

TEST_F(PrintQueueTest, JobIsPipedToLpRawWithoutAShell) {
  struct Case {
    const char* target;
    const char* args;
  } cases[] = {
      {"cups:LaserJet", "-d\nLaserJet\n-o\nraw\n"},
      {"cups:", "-o\nraw\n"},
      {"cups:a b;touch X", "-d\na b;touch X\n-o\nraw\n"},
  };
  std::string job = sampleJob();
  for (const Case& c : cases) {
    setenv("FOLIAN_LPT3", c.target, 1);
    int16_t h = dosOpen("LPT3", kDosWrite);
    ASSERT_GE(h, 1) << c.target;
    EXPECT_EQ(dosSetDeviceInfo(h, kDosRawDevice), 0);
    EXPECT_TRUE(writeJob(h, job));
    EXPECT_EQ(dosClose(h), 0) << c.target;
    EXPECT_EQ(scratch_.read("bin/args"), c.args) << c.target;
    EXPECT_EQ(scratch_.read("bin/job"), job) << c.target;
  }
  EXPECT_FALSE(scratch_.exists("X"));
  EXPECT_FALSE(scratch_.exists("bin/X"));
}

TEST_F(PrintQueueTest, LpGetsThePipeEvenWhenStandardInputIsClosed) {
  setenv("FOLIAN_LPT1", "cups:Office", 1);
  int saved = dup(STDIN_FILENO);
  close(STDIN_FILENO);
  int16_t h = dosOpen("LPT1", kDosWrite);
  dup2(saved, STDIN_FILENO);
  close(saved);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "job", 3), 3);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(scratch_.read("bin/job"), "job");
}

TEST_F(PrintQueueTest, FailingOrMissingLpFailsTheJob) {
  setenv("FOLIAN_LPT1", "cups:Office", 1);
  scratch_.write("bin/status", "1");
  int16_t h = dosOpen("LPT1", kDosWrite);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "job", 3), 3);
  EXPECT_EQ(dosClose(h), -1);

  // An lp that stops reading: the rest of the job is refused, no SIGPIPE.
  scratch_.write("bin/lp", "#!/bin/sh\nexit 0\n");
  h = dosOpen("LPT1", kDosWrite);
  ASSERT_GE(h, 1);
  EXPECT_FALSE(writeJob(h, std::string(4 << 20, 'x')));
  EXPECT_EQ(dosClose(h), -1);

  // A queue that would be an option, and no lp at all.
  std::remove(scratch_.at("bin/args").c_str());
  setenv("FOLIAN_LPT1", "cups:-o", 1);
  EXPECT_EQ(dosOpen("LPT1", kDosWrite), -1);
  EXPECT_FALSE(scratch_.exists("bin/args"));
  setenv("FOLIAN_LPT1", "cups:Office", 1);
  setenv("PATH", scratch_.at("empty").c_str(), 1);
  EXPECT_EQ(dosOpen("LPT1", kDosWrite), -1);
}

// The built program: the printer gets the very bytes a file output gets,
// and a failing queue ends the run with its error status.
class PrinterRunTest : public PrintQueueTest {
 protected:
  void SetUp() override {
    PrintQueueTest::SetUp();
    if (access(folianExe(), X_OK) != 0) GTEST_SKIP() << "FOLIAN.EXE not built";
    scratch_.write("A.TXT",
                   "first line\r\n\tsecond line\r\n\x0c"
                   "third page\r\n");
  }
};

TEST_F(PrinterRunTest, NetworkPrinterGetsWhatAFileGets) {
  CommandResult toFile = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"}, {.cwd = scratch_.path()});
  ASSERT_EQ(toFile.status, 0) << toFile.out;
  Listener printer(Listener::Mode::ReadAll);
  CommandResult toPrinter = runCommand(
      folianExe(), {"A.TXT"}, {.cwd = scratch_.path(), .env = {"FOLIAN_LPT1=" + printer.url()}});
  EXPECT_EQ(toPrinter.status, 0) << toPrinter.out;
  printer.wait();
  EXPECT_EQ(printer.received(), scratch_.read("OUT.PCL"));
  EXPECT_FALSE(printer.received().empty());
}

TEST_F(PrinterRunTest, FailingQueueOrRefusedPrinterEndsWith255) {
  scratch_.write("bin/status", "2");
  CommandResult r = runCommand(folianExe(), {"A.TXT"},
                               {.cwd = scratch_.path(), .env = {"FOLIAN_LPT1=cups:Office"}});
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find("\nError Writing LPT1\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("request id"), std::string::npos) << r.out;

  int port;
  {
    Listener gone(Listener::Mode::CloseAtOnce);
    port = std::atoi(gone.url().substr(gone.url().rfind(':') + 1).c_str());
  }
  r = runCommand(
      folianExe(), {"A.TXT"},
      {.cwd = scratch_.path(), .env = {"FOLIAN_LPT1=socket://127.0.0.1:" + std::to_string(port)}});
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find("\nCannot Open LPT1\n"), std::string::npos) << r.out;
}

}  // namespace
