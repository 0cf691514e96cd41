// Macro download and network capture: the exact bytes of the download, its
// failure, and the capture program run with its one argument text.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "engine/engine.h"
#include "output/output.h"
#include "settings/settings.h"
#include "support/run.h"

namespace {

const std::string kMacroStart = "\x1b&f31yxS";
const std::string kMacroEnd = "\x1b&f1s31y1x10x4X";

class MacroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetEngine();
    resetOutput();
    outPath = dir.at("OUT.PCL");
    settings.outputHandle = dosCreate(outPath.c_str(), 0);
    ASSERT_GT(settings.outputHandle, 0);
  }
  void TearDown() override { closeOutput(); }

  std::string output() {
    EXPECT_TRUE(closeOutput());
    return readFile(outPath);
  }

  ScratchDir dir;
  std::string outPath;
};

TEST_F(MacroTest, DownloadWrapsTheFileBytesInMacro31) {
  // Bytes a text path would damage: ESC, NUL, Ctrl-Z, CR LF, high bytes.
  const std::string body("\x1b*p0x0Y\x00\x1a\r\n\xff\x80 body", 18);
  dir.write("OVERLAY.PCL", body);
  std::snprintf(settings.macroFilePath, sizeof settings.macroFilePath, "%s",
                dir.at("OVERLAY.PCL").c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(downloadMacro(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(output(), kMacroStart + body + kMacroEnd);
}

TEST_F(MacroTest, DownloadGoesOutEvenWhereTheFilterWouldDropOutput) {
  // Straight to the output: the page range has not begun yet.
  settings.pageRangeState = kBeforeRange;
  dir.write("M.PCL", "m");
  std::snprintf(settings.macroFilePath, sizeof settings.macroFilePath, "%s",
                dir.at("M.PCL").c_str());
  EXPECT_EQ(downloadMacro(), 0);
  EXPECT_EQ(output(), kMacroStart + "m" + kMacroEnd);
}

TEST_F(MacroTest, MissingMacroFileIsReportedAndTheDefinitionStillClosed) {
  std::string path = dir.at("NOSUCH.PCL");
  std::snprintf(settings.macroFilePath, sizeof settings.macroFilePath, "%s", path.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(downloadMacro(), -1);
  // The run driver's front end says so, in its own words.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(output(), kMacroStart + kMacroEnd);
}

// Network capture ------------------------------------------------------------

// A stand-in CAPTURE.EXE in a scratch directory on PATH that records how
// many arguments it got and each one in brackets, then exits with `status`.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetOutput();
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    logPath = bin.at("capture.log");
    setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

  void installCapture(int status) {
    std::string script = "#!/bin/sh\n";
    script += "echo \"$#\" > '" + logPath + "'\n";
    script += "for a in \"$@\"; do echo \"[$a]\" >> '" + logPath + "'; done\n";
    script += "exit " + std::to_string(status) + "\n";
    bin.write("CAPTURE.EXE", script);
    ASSERT_EQ(chmod(bin.at("CAPTURE.EXE").c_str(), 0755), 0);
  }

  ScratchDir bin;
  std::string oldPath;
  std::string logPath;
};

TEST_F(CaptureTest, CaptureGetsTheJobArgumentsAsOneArgument) {
  struct Case {
    const char* args;  // networkJobArgs as the option reader leaves it
    const char* log;
  } cases[] = {
      {" ", "1\n[ ]\n"},                      // /J without text
      {"/J Q1", "1\n[/J Q1]\n"},              // /JQ1
      {"/J Q=A B;C*", "1\n[/J Q=A B;C*]\n"},  // no shell sees the text
  };
  installCapture(0);
  for (const Case& c : cases) {
    std::remove(logPath.c_str());
    std::snprintf(settings.networkJobArgs, sizeof settings.networkJobArgs, "%s", c.args);
    EXPECT_EQ(startCapture(), 0) << c.args;
    EXPECT_EQ(readFile(logPath), c.log) << c.args;
  }
}

TEST_F(CaptureTest, NonZeroExitStatusIsTheResult) {
  installCapture(3);
  std::snprintf(settings.networkJobArgs, sizeof settings.networkJobArgs, " ");
  EXPECT_EQ(startCapture(), 3);
}

TEST_F(CaptureTest, ProgramThatCannotBeFoundGivesMinusOne) {
  EXPECT_EQ(runProgram("NOSUCHPR.EXE", " "), -1);
}

}  // namespace
