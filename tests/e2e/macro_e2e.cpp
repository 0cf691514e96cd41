// End to end: the macro file downloaded once per run, its failure, and the
// network capture program run before the printer port is opened.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

// The exact bytes these tests expect at the start of every job under default settings; compared
// literally, never parsed.
const std::string kJobHeader =
    "\x1b"
    "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H";
// Opening, closing and deleting sequences of the macro definition, compared byte for byte in the
// output.
const std::string kMacroStart = "\x1b&f31yxS";
const std::string kMacroEnd = "\x1b&f1s31y1x10x4X";
const std::string kMacroDelete = "\x1b&f31y8X";

// Counts overlapping matches too, because each search resumes one byte after the last match: "aa"
// in "aaa" counts 2.
size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

TEST(MacroEndToEnd, MacroIsDownloadedOnceAfterTheFirstJobHeader) {
  ScratchDir dir;
  // The length 24 is given explicitly because the body holds a NUL byte, which a plain C string
  // would end at: 11 + 11 bytes of escapes, then the NUL and 0x1A.
  const std::string body("\x1b*p100x100Y\x1b*c10a10b0P\x00\x1a", 24);
  dir.write("OVERLAY.PCL", body);
  dir.write("A.TXT", "alpha\r\n");
  dir.write("B.TXT", "beta\r\n");
  CommandResult r = runCommand(folianExe(), {"/X2", "/MOVERLAY.PCL", "/OOUT.PCL", "A.TXT", "B.TXT"},
                               {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string pcl = dir.read("OUT.PCL");
  // The job header is followed directly by the macro definition, which wraps the file's bytes
  // unchanged.
  EXPECT_EQ(pcl.find(kJobHeader + kMacroStart + body + kMacroEnd), 0u);
  // Two input files, yet the definition and its body each appear once, and the console announces
  // one download.
  EXPECT_EQ(count(pcl, kMacroStart), 1u);
  EXPECT_EQ(count(pcl, body), 1u);
  EXPECT_EQ(count(r.out, "\nDownloading Macro File "), 1u) << r.out;
  EXPECT_NE(r.out.find("OVERLAY.PCL\n"), std::string::npos) << r.out;
  // Deleted again at the end of the run, before the closing reset.
  EXPECT_EQ(pcl.substr(pcl.size() - kMacroDelete.size() - 2), kMacroDelete +
                                                                  "\x1b"
                                                                  "E");
}

// A bare /O, the dry run, sends no macro and prints no download notice.
TEST(MacroEndToEnd, DryRunDownloadsNothing) {
  ScratchDir dir;
  dir.write("OVERLAY.PCL", "macro");
  dir.write("A.TXT", "alpha\r\n");
  CommandResult r = runCommand(folianExe(), {"/MOVERLAY.PCL", "/O", "A.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Downloading Macro File"), std::string::npos) << r.out;
}

TEST(MacroEndToEnd, MissingMacroFileEndsTheRunWithStatus20) {
  ScratchDir dir;
  dir.write("A.TXT", "alpha\r\n");
  CommandResult r =
      runCommand(folianExe(), {"/MNOSUCH.PCL", "/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  // A macro file that cannot be read ends the run with status 20, before any file is printed and
  // without the totals lines.
  EXPECT_EQ(r.status, 20) << r.out;
  EXPECT_NE(r.out.find("\nError Downloading Macro File "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Printing"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("File Printed"), std::string::npos) << "no totals: " << r.out;
  // The definition is closed all the same; nothing else follows it.
  EXPECT_EQ(dir.read("OUT.PCL"), kJobHeader + kMacroStart + kMacroEnd);
}

// Network capture ------------------------------------------------------------

// A stand-in CAPTURE.EXE on PATH that records its arguments, whether the
// printer port existed yet when it ran, and exits with `status`.
class CaptureEndToEnd : public ::testing::Test {
 protected:
  // Writes a shell script that logs its argument count, each argument in brackets, and "port open"
  // if the port file already exists; the count line truncates the log, the rest append to it.
  void installCapture(int status) {
    const std::string log = bin.at("capture.log");
    std::string script = "#!/bin/sh\n";
    script += "echo \"$#\" > '" + log + "'\n";
    script += "for a in \"$@\"; do echo \"[$a]\" >> '" + log + "'; done\n";
    script += "if [ -e '" + port() + "' ]; then echo 'port open' >> '" + log + "'; fi\n";
    script += "exit " + std::to_string(status) + "\n";
    bin.write("CAPTURE.EXE", script);
    // A fatal failure here returns only from this helper, so callers run on with whatever script
    // was written before.
    ASSERT_EQ(chmod(bin.at("CAPTURE.EXE").c_str(), 0755), 0);
  }

  // The printer port is a plain file; run() points FOLIAN_LPT1 at it, so port output can be read
  // back.
  std::string port() const { return dir.at("PORT.OUT"); }

  CommandResult run(std::vector<std::string> args) {
    dir.write("A.TXT", "alpha\r\n");
    args.push_back("A.TXT");
    const char* path = std::getenv("PATH");
    return runCommand(folianExe(), args,
                      {.cwd = dir.path(),
                       .env = {"PATH=" + bin.path() + ":" + (path ? path : "/usr/bin:/bin"),
                               "FOLIAN_LPT1=" + port()}});
  }

  std::string log() const { return bin.read("capture.log"); }

  ScratchDir dir;
  ScratchDir bin;
};

TEST_F(CaptureEndToEnd, CaptureRunsWithTheJobTextBeforeThePortIsOpened) {
  struct Case {
    const char* option;
    const char* log;
  } cases[] = {{"/J", "1\n[ ]\n"}, {"/JQ1", "1\n[/J Q1]\n"}};
  installCapture(0);
  for (const Case& c : cases) {
    // Port file and log are removed before each case, so both reflect this run only.
    std::remove(port().c_str());
    std::remove(bin.at("capture.log").c_str());
    CommandResult r = run({c.option});
    ASSERT_EQ(r.status, 0) << c.option << r.out;
    EXPECT_EQ(log(), c.log) << c.option;
    EXPECT_EQ(dir.read("PORT.OUT").find(kJobHeader), 0u) << c.option;
  }
}

TEST_F(CaptureEndToEnd, FailedOrMissingCaptureStillPrintsToThePort) {
  installCapture(1);
  CommandResult r = run({"/JQ1"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(log(), "1\n[/J Q1]\n");
  EXPECT_EQ(dir.read("PORT.OUT").find(kJobHeader), 0u);

  std::remove(bin.at("CAPTURE.EXE").c_str());
  std::remove(port().c_str());
  r = run({"/JQ1"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.read("PORT.OUT").find(kJobHeader), 0u);
}

TEST_F(CaptureEndToEnd, CaptureIsNotRunForAnOutputFile) {
  installCapture(0);
  // With /O naming a file the /J option is announced as ignored, the capture never runs, and the
  // job goes to the file.
  CommandResult r = run({"/JQ1", "/OFILE.PCL"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nIgnoring Network Print Job /J Option\n"), std::string::npos) << r.out;
  EXPECT_EQ(log(), "");
  EXPECT_EQ(dir.read("FILE.PCL").find(kJobHeader), 0u);
}

}  // namespace
