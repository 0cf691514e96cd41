// End to end: the run driver's job header, reports, totals and statuses.

#include <gtest/gtest.h>

#include "support/run.h"

namespace {

TEST(DriverEndToEnd, JobHeaderReportAndTotalsForOneFile) {
  ScratchDir dir;
  dir.write("A.TXT", "hello\r\n");
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string pcl = dir.read("OUT.PCL");
  const std::string header =
      "\x1b" "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H";
  EXPECT_EQ(pcl.substr(0, header.size()), header);
  EXPECT_EQ(pcl.substr(pcl.size() - 2), "\x1b" "E");
  EXPECT_NE(r.out.find("FOLIAN Version 3.00  \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n1 File Printed "), std::string::npos) << r.out;
}

}  // namespace
