// End to end: the run driver's start-up, job header, reports, totals, the
// output it opens and its exit statuses.

#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace {

const std::string kBuiltInHeader =
    "\x1b" "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(DriverEndToEnd, JobHeaderReportAndTotalsForOneFile) {
  ScratchDir dir;
  dir.write("A.TXT", "hello\r\n");
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string pcl = dir.read("OUT.PCL");
  EXPECT_EQ(pcl.substr(0, kBuiltInHeader.size()), kBuiltInHeader);
  EXPECT_EQ(pcl.substr(pcl.size() - 2), "\x1b" "E");
  EXPECT_EQ(r.out.substr(0, 22), "FOLIAN Version 3.00  \n");
  EXPECT_TRUE(contains(r.out, "\nPrinting ")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n1 File Printed ")) << r.out;
}

TEST(DriverEndToEnd, OutputToAPortReachesThePathOfItsVariable) {
  ScratchDir dir;
  dir.write("A.TXT", "hello\r\n");
  dir.write("port.out", "before:");
  for (const char* option : {"/O2", "/OLPT2", "/olpt2"}) {
    dir.write("port.out", "before:");
    CommandResult r = runCommand(folianExe(), {option, "A.TXT"},
                                 {.cwd = dir.path(), .env = {"FOLIAN_LPT2=" + dir.at("port.out")}});
    ASSERT_EQ(r.status, 0) << option << r.out;
    EXPECT_TRUE(contains(r.out, "      Output To Printer LPT2\n")) << r.out;
    std::string bytes = dir.read("port.out");
    // The port is appended to, never emptied.
    EXPECT_EQ(bytes.substr(0, 7 + kBuiltInHeader.size()), "before:" + kBuiltInHeader) << option;
  }
}

TEST(DriverEndToEnd, DefaultOutputIsTheFirstPort) {
  ScratchDir dir;
  dir.write("A.TXT", "x\r\n");
  CommandResult r = runCommand(folianExe(), {"A.TXT"},
                               {.cwd = dir.path(), .env = {"FOLIAN_LPT1=" + dir.at("lpt1")}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.read("lpt1").substr(0, kBuiltInHeader.size()), kBuiltInHeader);
}

TEST(DriverEndToEnd, AFailedOutputIsReportedWithStatus255) {
  ScratchDir dir;
  dir.write("A.TXT", std::string(200000, 'x') + "\r\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* name;
  } cases[] = {
      {{"/O1", "A.TXT"}, {"FOLIAN_LPT1=/dev/full"}, "LPT1"},
      {{"/O/dev/full", "A.TXT"}, {}, "/DEV/FULL"},
  };
  for (const Case& c : cases) {
    CommandResult r = runCommand(folianExe(), c.args, {.cwd = dir.path(), .env = c.env});
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_TRUE(contains(r.out, std::string("\nError Writing ") + c.name + "\n")) << r.out;
  }
}

TEST(DriverEndToEnd, AnOutputThatCannotBeOpenedEndsTheRun) {
  ScratchDir dir;
  dir.write("A.TXT", "x\r\n");
  CommandResult r = runCommand(folianExe(), {"/O1", "A.TXT"},
                               {.cwd = dir.path(), .env = {"FOLIAN_LPT1=/nonexistent/dir/port"}});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(contains(r.out, "\nCannot Open LPT1\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "Printing")) << r.out;
}

TEST(DriverEndToEnd, AnOutputFileWithNothingPrintedIsDeleted) {
  ScratchDir dir;
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "NONE.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(dir.exists("OUT.PCL"));
  EXPECT_TRUE(contains(r.out, "\n0 Files Printed In 0 Columns On 0 Sheets Of Paper\n")) << r.out;
  // A dry run leaves an existing file of that name alone.
  dir.write("OUT.PCL", "keep");
  r = runCommand(folianExe(), {"/OOUT.PCL", "/O", "NONE.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.read("OUT.PCL"), "keep");
}

TEST(DriverEndToEnd, TheOutputMayNotBeAFileToPrint) {
  ScratchDir dir;
  dir.write("OUT.LST", "precious\r\n");
  CommandResult r = runCommand(folianExe(), {"/OOUT.LST", "OUT.LST"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_TRUE(contains(r.out, "\nCannot Open OUT.LST\n")) << r.out;
  EXPECT_EQ(dir.read("OUT.LST"), "precious\r\n");
}

TEST(DriverEndToEnd, EnvironmentVariableIsUsedBelow128Characters) {
  ScratchDir dir;
  dir.write("A.TXT", "x\r\n");
  std::string value127 = "/O" + std::string(125, ' ');
  CommandResult r = runCommand(folianExe(), {"A.TXT"},
                               {.cwd = dir.path(), .env = {"FOLIAN=" + value127}});
  EXPECT_TRUE(contains(r.out, "\nUsing FOLIAN Environment Variable Options: " + value127 + "\n"))
      << r.out;
  std::string value128 = "/O" + std::string(126, ' ');
  r = runCommand(folianExe(), {"/O", "A.TXT"}, {.cwd = dir.path(), .env = {"FOLIAN=" + value128}});
  EXPECT_FALSE(contains(r.out, "Using FOLIAN")) << r.out;
  EXPECT_EQ(r.status, 0);
}

TEST(DriverEndToEnd, NoArgumentsShowTheUsageScreen) {
  CommandResult r = runCommand(folianExe(), {});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(contains(r.out, "FOLIAN - HP LaserJet Landscape Text File Print Program\n")) << r.out;
}

}  // namespace
