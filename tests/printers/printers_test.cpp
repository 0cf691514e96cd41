// Printer ports: what each reaches, CUPS queues through `lp` (raw PCL, or
// a PDF document streamed into lp's input), network printers' raw ports
// on the loopback address only, PDF files, and the run summary's words.

#include "printers/printers.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "dos/dos_fixture.h"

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
  int16_t h = openPrinterPort(1, {});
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
    EXPECT_EQ(openPrinterPort(2, {}), -1) << url;
  }
}

TEST_F(NetworkPrinterTest, PrinterThatHangsUpEarlyFailsTheJob) {
  {
    Listener printer(Listener::Mode::CloseAtOnce);
    setenv("FOLIAN_LPT1", printer.url().c_str(), 1);
    int16_t h = openPrinterPort(1, {});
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
    int16_t h = openPrinterPort(1, {});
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
    script += "touch \"$dir/submitted\"\n";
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
    int16_t h = openPrinterPort(3, {});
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
  int16_t h = openPrinterPort(1, {});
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
  int16_t h = openPrinterPort(1, {});
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "job", 3), 3);
  EXPECT_EQ(dosClose(h), -1);

  // An lp that stops reading: the rest of the job is refused, no SIGPIPE.
  scratch_.write("bin/lp", "#!/bin/sh\nexit 0\n");
  h = openPrinterPort(1, {});
  ASSERT_GE(h, 1);
  EXPECT_FALSE(writeJob(h, std::string(4 << 20, 'x')));
  EXPECT_EQ(dosClose(h), -1);

  // A queue that would be an option, and no lp at all.
  std::remove(scratch_.at("bin/args").c_str());
  setenv("FOLIAN_LPT1", "cups:-o", 1);
  EXPECT_EQ(openPrinterPort(1, {}), -1);
  EXPECT_FALSE(scratch_.exists("bin/args"));
  setenv("FOLIAN_LPT1", "cups:Office", 1);
  setenv("PATH", scratch_.at("empty").c_str(), 1);
  EXPECT_EQ(openPrinterPort(1, {}), -1);
}

using PrinterPortTest = DosTest;

// What each setting of FOLIAN_LPTn reaches, and the summary's words for a
// port that takes PDF.
TEST_F(PrinterPortTest, TargetsAndTheSummaryOfPdfPorts) {
  struct Case {
    const char* setting;
    PortKind kind;
    const char* value;
    const char* summary;
  } cases[] = {
      {"cups:Office", PortKind::Queue, "Office", ""},
      {"cups:", PortKind::Queue, "", ""},
      {"cups+pdf:Office", PortKind::PdfQueue, "Office", "CUPS Queue Office As PDF"},
      {"cups+pdf:", PortKind::PdfQueue, "", "The Default CUPS Queue As PDF"},
      {"pdf:/srv/x.pdf", PortKind::PdfFile, "/srv/x.pdf", "PDF File /srv/x.pdf"},
      {"socket://printer:9100", PortKind::Network, "printer:9100", ""},
      {"/dev/usb/lp0", PortKind::Path, "/dev/usb/lp0", ""},
      {"Cups:Office", PortKind::Path, "Cups:Office", ""},
  };
  for (const Case& c : cases) {
    setenv("FOLIAN_LPT2", c.setting, 1);
    const PortTarget target = printerPortTarget(2);
    EXPECT_EQ(target.kind, c.kind) << c.setting;
    EXPECT_EQ(target.value, c.value) << c.setting;
    EXPECT_EQ(printerPortPdfDestination(2), c.summary) << c.setting;
  }
  unsetenv("FOLIAN_LPT2");
  setenv("FOLIAN_LPT3", "", 1);
  for (int port : {2, 3}) {
    EXPECT_EQ(printerPortTarget(port).kind, PortKind::Path);
    EXPECT_EQ(printerPortTarget(port).value, "/dev/lp" + std::to_string(port - 1));
  }
  // A port is a device: the file services neither open nor make it.
  EXPECT_EQ(dosOpen("LPT3", kDosWrite), -1);
  EXPECT_EQ(dosCreate("lpt3", 0), -1);
  EXPECT_FALSE(scratch_.exists("lpt3"));
  EXPECT_FALSE(scratch_.exists("LPT3"));
}

// A port that names a host path: a device, or a file the jobs are appended
// to, unchanged.
TEST_F(PrinterPortTest, PathPortIsAppendedToUnchanged) {
  scratch_.write("printer.out", "earlier job|");
  setenv("FOLIAN_LPT1", scratch_.at("printer.out").c_str(), 1);
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  for (int run = 0; run < 2; ++run) {
    int16_t h = openPrinterPort(1, {});
    ASSERT_GE(h, 1);
    EXPECT_EQ(dosSetDeviceInfo(h, kDosRawDevice), 0);
    EXPECT_EQ(dosWrite(h, bytes.data(), 256), 256);
    EXPECT_EQ(dosClose(h), 0);
  }
  EXPECT_EQ(scratch_.read("printer.out"), "earlier job|" + bytes + bytes);

  // A missing file named by the setting is made; one that cannot be made
  // fails; /dev/lpN is never made as a plain file.
  setenv("FOLIAN_LPT2", scratch_.at("new.prn").c_str(), 1);
  int16_t h = openPrinterPort(2, {});
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "x", 1), 1);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(scratch_.read("new.prn"), "x");
  setenv("FOLIAN_LPT3", scratch_.at("nodir/lpt.prn").c_str(), 1);
  EXPECT_EQ(openPrinterPort(3, {}), -1);
  unsetenv("FOLIAN_LPT2");
  struct stat st;
  if (stat("/dev/lp1", &st) != 0) {
    EXPECT_EQ(openPrinterPort(2, {}), -1);
    EXPECT_NE(stat("/dev/lp1", &st), 0);
  }
  // Only the whole name is a port: "LPT1:" is a file.
  h = dosCreate("LPT1:", 0);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_TRUE(scratch_.exists("LPT1:"));
}

TEST_F(PrinterPortTest, PortWhoseReaderWentAwayFailsWithoutSigpipe) {
  ASSERT_EQ(mkfifo(scratch_.at("pipe").c_str(), 0600), 0);
  int reader = open(scratch_.at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  setenv("FOLIAN_LPT1", scratch_.at("pipe").c_str(), 1);
  int16_t h = openPrinterPort(1, {});
  ASSERT_GE(h, 1);
  close(reader);
  std::string block(40000, 'x');
  EXPECT_EQ(dosWrite(h, block.data(), 40000), 40000);  // gathered
  EXPECT_EQ(dosWrite(h, block.data(), 40000), -1);
  EXPECT_EQ(dosClose(h), -1);
}

// PCL with `pages` sides, each ended by a form feed.
std::string pagesOfPcl(int pages) {
  std::string pcl =
      "\x1b"
      "E";
  for (int i = 1; i <= pages; ++i) pcl += "side " + std::to_string(i) + "\r\n\f";
  return pcl;
}

bool wholePdf(const std::string& bytes) {
  return bytes.compare(0, 5, "%PDF-") == 0 && bytes.size() > 6 &&
         bytes.compare(bytes.size() - 6, 6, "%%EOF\n") == 0;
}

// cups+pdf: the listing is drawn as it is written and streamed into lp's
// standard input: no file is named to lp, none is left anywhere.
TEST_F(PrintQueueTest, PdfQueueGetsTheDocumentOnItsInput) {
  struct Case {
    const char* target;
    const char* args;
  } cases[] = {{"cups+pdf:Office", "-d\nOffice\n"}, {"cups+pdf:", "\n"}};
  for (const Case& c : cases) {
    setenv("FOLIAN_LPT2", c.target, 1);
    int16_t h = openPrinterPort(2, {});
    ASSERT_GE(h, 1) << c.target;
    EXPECT_TRUE(writeJob(h, pagesOfPcl(3)));
    EXPECT_EQ(dosClose(h), 0) << dosLastHostError();
    EXPECT_EQ(scratch_.read("bin/args"), c.args) << c.target;
    EXPECT_TRUE(wholePdf(scratch_.read("bin/job"))) << c.target;
    EXPECT_NE(scratch_.read("bin/job").find("/Count 3"), std::string::npos);
    EXPECT_TRUE(scratch_.exists("bin/submitted"));
  }
  setenv("FOLIAN_LPT2", "cups+pdf:-o", 1);
  EXPECT_EQ(openPrinterPort(2, {}), -1);
}

// A drawing that fails (here the side limit) fails the output with its
// reason; a queue is then ended before it takes the document as a whole
// job, and a file is left as a complete PDF of the sides drawn.
TEST_F(PrintQueueTest, SideLimitFailsTheOutputAndSubmitsNothing) {
  PdfDrawing pdf;
  pdf.limits.maxSides = 2;
  setenv("FOLIAN_LPT1", "cups+pdf:Office", 1);
  int16_t h = openPrinterPort(1, pdf);
  ASSERT_GE(h, 1);
  writeJob(h, pagesOfPcl(3));
  EXPECT_EQ(dosClose(h), -1);
  EXPECT_EQ(dosLastHostError(), "more than 2 pages");
  EXPECT_FALSE(scratch_.exists("bin/submitted"));

  scratch_.write("out.pdf", "the old listing");
  setenv("FOLIAN_LPT1", ("pdf:" + scratch_.at("out.pdf")).c_str(), 1);
  h = openPrinterPort(1, pdf);
  ASSERT_GE(h, 1);
  // Opened, not emptied: the run may still refuse it as one of its inputs.
  DosFileId port;
  DosFileId file;
  ASSERT_TRUE(dosHandleId(h, &port));
  ASSERT_TRUE(dosPathId(dosAt("out.pdf").c_str(), &file));
  EXPECT_EQ(port, file);
  EXPECT_EQ(scratch_.read("out.pdf"), "the old listing");
  writeJob(h, pagesOfPcl(3));
  EXPECT_EQ(dosClose(h), -1);
  EXPECT_EQ(dosLastHostError(), "more than 2 pages");
  const std::string bytes = scratch_.read("out.pdf");
  EXPECT_TRUE(wholePdf(bytes));
  EXPECT_NE(bytes.find("/Count 2"), std::string::npos);
}

// An output refused once open (it is one of the run's inputs) is given up:
// a PDF file nothing reached stays as it was, a queue submits nothing.
TEST_F(PrintQueueTest, GivenUpOutputsDeliverNothing) {
  scratch_.write("out.pdf", "the old listing");
  setenv("FOLIAN_LPT1", ("pdf:" + scratch_.at("out.pdf")).c_str(), 1);
  setenv("FOLIAN_LPT2", "cups+pdf:Office", 1);
  setenv("FOLIAN_LPT3", "cups:Office", 1);
  const std::string job = pagesOfPcl(2);
  for (int port : {1, 2, 3}) {
    int16_t h = openPrinterPort(port, {});
    ASSERT_GE(h, 1) << port;
    EXPECT_EQ(dosWrite(h, job.data(), static_cast<uint16_t>(job.size())),
              static_cast<int32_t>(job.size()));
    dosAbandon(h);
    EXPECT_EQ(dosClose(h), -1) << port;  // gone
  }
  EXPECT_EQ(scratch_.read("out.pdf"), "the old listing");
  EXPECT_FALSE(scratch_.exists("bin/submitted"));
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
