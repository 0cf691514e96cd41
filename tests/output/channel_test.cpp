// The output channel: the /O rules and the filter of writeFiltered.

#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "output/output.h"
#include "settings/settings.h"
#include "support/run.h"

namespace {

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    setStartupDefaults();
    resetOutput();
  }
};

TEST_F(ChannelTest, OutputOptionRules) {
  struct Case {
    const char* value;
    int result;
    int16_t kind;
    const char* name;
    uint8_t dryRun;
  } cases[] = {
      {"2", kOutputOptionOk, -1, "LPT2", 0},
      {"lpt3", kOutputOptionOk, -1, "LPT3", 0},
      {"LPT4", kOutputOptionOk, 1, "LPT4", 0},
      {"LPT1:", kOutputOptionOk, 1, "LPT1:", 0},
      {"prn", kOutputOptionOk, 1, "prn", 0},
      {"list.txt", kOutputOptionOk, 1, "list.txt", 0},
      {"Out/Listing-2026.pcl", kOutputOptionOk, 1, "Out/Listing-2026.pcl", 0},
      {"4", kOutputOptionOk, 1, "4", 0},
      {"", kOutputOptionOk, 0, "LPT1", 1},
      {"-1", kOutputOptionOk, 0, "LPT1", 1},
      {"COM1", kOutputOptionComPort, 1, "COM1", 0},
      {"com9", kOutputOptionComPort, 1, "com9", 0},
      {"COM10", kOutputOptionOk, 1, "COM10", 0},
      {"ABCDEFGHIJK.LST", kOutputOptionOk, 1, "ABCDEFGHIJK.LST", 0},
      {"ABCDEFGHIJKL.LST", kOutputOptionOk, 1, "ABCDEFGHIJKL.LST", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(applyOutputOption(c.value), c.result) << c.value;
    if (c.result == kOutputOptionComPort) continue;
    EXPECT_EQ(settings.outputKind, c.kind) << c.value;
    EXPECT_EQ(settings.outputName, c.name) << c.value;
    EXPECT_EQ(settings.dryRun, c.dryRun) << c.value;
  }
}

TEST_F(ChannelTest, DryRunStaysOnAndALaterNameReplacesAnEarlierOne) {
  applyOutputOption("LIST.TXT");
  applyOutputOption("");
  applyOutputOption("2");
  EXPECT_EQ(settings.dryRun, 1);
  EXPECT_EQ(settings.outputKind, -1);
  EXPECT_EQ(settings.outputName, "LPT2");
}

TEST_F(ChannelTest, FilterDropsDryRunPagesBeforeTheRangeAndTheOtherSide) {
  ScratchDir dir;
  std::string path = dir.at("OUT.PCL");
  settings.outputHandle = dosCreate(path.c_str(), 0);
  ASSERT_GT(settings.outputHandle, 0);
  struct Case {
    uint8_t dryRun, rangeState;
    int16_t sideState, currentSide;
    bool passes;
  } cases[] = {
      {0, kNoRange, 3, 1, true},      {0, kNoRange, 3, 2, true},     {1, kNoRange, 3, 1, false},
      {0, kBeforeRange, 3, 1, false}, {0, kInsideRange, 3, 1, true}, {0, kPastRange, 3, 1, true},
      {0, kNoRange, 1, 1, true},      {0, kNoRange, 1, 2, false},    {0, kNoRange, 2, 1, false},
      {0, kNoRange, 2, 2, true},
  };
  std::string expected;
  int n = 0;
  for (const Case& c : cases) {
    settings.dryRun = c.dryRun;
    settings.pageRangeState = c.rangeState;
    settings.sideState = c.sideState;
    settings.currentSide = c.currentSide;
    std::string text = "<" + std::to_string(n++) + ">";
    EXPECT_EQ(outputPasses(), c.passes) << text;
    writeFiltered(text.c_str());
    if (c.passes) expected += text;
  }
  EXPECT_TRUE(closeOutput());
  EXPECT_EQ(readFile(path), expected);
}

TEST_F(ChannelTest, AFailedWriteIsRememberedForTheEndOfTheRun) {
  settings.outputHandle = dosOpen("C:\\dev\\full", kDosWrite);
  ASSERT_GT(settings.outputHandle, 0);
  std::string big(100000, 'x');
  writeOutput(big.data(), big.size());
  EXPECT_FALSE(closeOutput());
  EXPECT_TRUE(outputFailed());
}

}  // namespace
