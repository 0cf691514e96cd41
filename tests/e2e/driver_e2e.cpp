// End to end: the run driver's start-up, job header, reports, totals, the
// output it opens and its exit statuses.

#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace {

const std::string kBuiltInHeader =
    "\x1b"
    "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H";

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
  EXPECT_EQ(pcl.substr(pcl.size() - 2),
            "\x1b"
            "E");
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
      {{"/O/dev/full", "A.TXT"}, {}, "/dev/full"},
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
  CommandResult r =
      runCommand(folianExe(), {"A.TXT"}, {.cwd = dir.path(), .env = {"FOLIAN=" + value127}});
  EXPECT_TRUE(contains(r.out, "\nUsing FOLIAN Environment Variable Options: " + value127 + "\n"))
      << r.out;
  std::string value128 = "/O" + std::string(126, ' ');
  r = runCommand(folianExe(), {"/O", "A.TXT"}, {.cwd = dir.path(), .env = {"FOLIAN=" + value128}});
  EXPECT_FALSE(contains(r.out, "Using FOLIAN")) << r.out;
  EXPECT_EQ(r.status, 0);
}

// A listing of `lines` CR LF lines.
std::string listing(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(DriverEndToEnd, ReportsAndTotalsCountColumnsAndSheets) {
  ScratchDir dir;
  dir.write("A.TXT", listing(140));  // 66 + 66 + 8 lines: three columns
  struct Case {
    std::vector<std::string> options;
    const char* report;
    const char* totals;
  } cases[] = {
      {{},
       "     3 Columns Printed On 2 Sheets Of Paper\n",
       "\n1 File Printed In 3 Columns On 2 Sheets Of Paper\n"},
      {{"/D"},
       "     3 Columns Printed On 1 Sheet Of Paper\n",
       "\n1 File Printed In 3 Columns On 1 Sheet Of Paper\n"},
      {{"/FP"},
       "     2 Pages Printed On 2 Sheets Of Paper\n",
       "\n1 File Printed In 3 Columns On 2 Sheets Of Paper\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back("/OOUT.PCL");
    args.push_back("A.TXT");
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, c.report)) << r.out;
    EXPECT_TRUE(contains(r.out, c.totals)) << r.out;
  }
}

TEST(DriverEndToEnd, CopiesShareOneJobHeaderAndAddUpInTheTotals) {
  ScratchDir dir;
  dir.write("A.TXT", listing(140));
  CommandResult r = runCommand(folianExe(), {"/X2", "/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count(dir.read("OUT.PCL"),
                  "\x1b"
                  "E\x1b&l"),
            1);
  EXPECT_EQ(count(r.out, "     3 Columns Printed On 2 Sheets Of Paper\n"), 2) << r.out;
  EXPECT_TRUE(contains(r.out,
                       "\n2 Files Printed In 6 Columns On 4 Sheets Of Paper\n"
                       "\nTotals Are For 2 Copies\n"))
      << r.out;
  // A dry run makes one pass of one copy.
  r = runCommand(folianExe(), {"/X3", "/O", "A.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(count(r.out, "Columns Printed"), 1) << r.out;
  EXPECT_TRUE(contains(r.out, "\nTotals Are For 1 Copy\n")) << r.out;
}

TEST(DriverEndToEnd, TwoPassManualDuplexPrintsFrontsThenBacks) {
  ScratchDir dir;
  dir.write("A.TXT", listing(300));  // five columns: three sides
  dir.write("B.TXT", listing(10));
  CommandResult r =
      runCommand(folianExe(), {"/DM", "/OOUT.PCL", "A.TXT", "B.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  size_t front = r.out.find("\n Front Side Only\n");
  size_t back = r.out.find("\n Back Side Only\n");
  ASSERT_NE(front, std::string::npos) << r.out;
  ASSERT_NE(back, std::string::npos) << r.out;
  EXPECT_LT(front, back);
  EXPECT_EQ(count(dir.read("OUT.PCL"),
                  "\x1b"
                  "E\x1b&l"),
            2);
  // Each pass reports each file's own columns; the totals are the back pass's.
  EXPECT_EQ(count(r.out, "     5 Columns Printed On 2 Sheets Of Paper\n"), 2) << r.out;
  EXPECT_EQ(count(r.out, "     1 Column Printed On 1 Sheet Of Paper\n"), 2) << r.out;
  EXPECT_TRUE(contains(r.out, "\n2 Files Printed In 6 Columns On 3 Sheets Of Paper\n")) << r.out;
}

TEST(DriverEndToEnd, APageRangeWithCopiesPrintsAndCountsTheSamePagesEachTime) {
  ScratchDir dir;
  dir.write("A.TXT", listing(600));  // ten columns, five sides
  struct Case {
    std::vector<std::string> options;
    const char* report;
    const char* totals;
  } cases[] = {
      {{"/RP3-4"},
       "     2 Columns Printed On 1 Sheet Of Paper\n",
       "\n2 Files Printed In 4 Columns On 2 Sheets Of Paper\n"},
      {{"/FP", "/RP2-3"},
       "     2 Pages Printed On 2 Sheets Of Paper\n",
       "\n2 Files Printed In 8 Columns On 4 Sheets Of Paper\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    for (const char* a : {"/X2", "/OOUT.PCL", "A.TXT"}) args.push_back(a);
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count(r.out, c.report), 2) << r.out;
    EXPECT_TRUE(contains(r.out, c.totals)) << r.out;
    EXPECT_EQ(count(dir.read("OUT.PCL"), "\f"), 2 * (c.options.size() == 1 ? 1 : 2)) << c.report;
  }
}

TEST(DriverEndToEnd, APageRangeBeyondTheFileReportsNothingPrinted) {
  ScratchDir dir;
  dir.write("A.TXT", "a\r\n");
  struct Case {
    std::vector<std::string> args;
    const char* report;
  } cases[] = {
      {{"/RP5", "/OOUT.PCL", "A.TXT"}, "     0 Columns Printed On 0 Sheets Of Paper\n"},
      {{"/FP", "/RP5", "/OOUT.PCL", "A.TXT"}, "     0 Pages Printed On 0 Sheets Of Paper\n"},
  };
  for (const Case& c : cases) {
    CommandResult r = runCommand(folianExe(), c.args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, c.report)) << r.out;
    EXPECT_TRUE(contains(r.out, "\n1 File Printed In 0 Columns On 0 Sheets Of Paper\n")) << r.out;
    // The job header and the closing reset: every run that began a job ends it.
    EXPECT_EQ(dir.read("OUT.PCL"), kBuiltInHeader +
                                       "\x1b"
                                       "E");
  }
}

TEST(DriverEndToEnd, NoArgumentsShowTheUsageScreen) {
  CommandResult r = runCommand(folianExe(), {});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(contains(r.out, "FOLIAN - HP LaserJet Landscape Text File Print Program\n")) << r.out;
}

}  // namespace
