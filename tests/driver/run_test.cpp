// The run driver called again in the same process (as the fuzz targets and
// a front end do): every run starts from nothing of the run before.

#include "support/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "engine/engine.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

// One run of the driver over `args` after the modules' own resets: its
// console and its exit status.
std::string runOnce(std::vector<std::string> args, int* status) {
  listReleaseSlots();  // the template lines of the run before
  resetFileLists();
  resetSettings();
  resetEngine();
  resetOutput();
  resetTemplates();
  args.insert(args.begin(), "FOLIAN.EXE");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  *status = runFolian(static_cast<int>(args.size()), argv.data());
  return testing::internal::GetCapturedStdout();
}

TEST(RunTest, ASecondRunReportsItsOwnCounts) {
  ScratchDir dir;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir.write("A.TXT", text);
  dir.write("B.TXT", "one line\r\n");
  // Files kept apart and copies: each file's report is its own count,
  // taken from the totals after the file before.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/O" + dir.at("OUT.PCL"), dir.at("A.TXT"), dir.at("B.TXT")},
        std::vector<std::string>{"/X2", "/DM", "/O" + dir.at("OUT.PCL"), dir.at("A.TXT"),
                                 dir.at("B.TXT")}}) {
    int firstStatus = -1;
    int secondStatus = -1;
    const std::string first = runOnce(args, &firstStatus);
    const std::string pcl = dir.read("OUT.PCL");
    const std::string second = runOnce(args, &secondStatus);
    EXPECT_EQ(firstStatus, 0);
    EXPECT_EQ(secondStatus, 0);
    EXPECT_NE(first.find("Columns Printed On"), std::string::npos) << first;
    EXPECT_EQ(second, first);
    EXPECT_EQ(dir.read("OUT.PCL"), pcl);
  }
  listReleaseSlots();
}

}  // namespace
