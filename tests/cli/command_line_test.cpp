// The `folian` command line: GNU and slash options applied in the order
// they stand, files collected around them, "--" and what only the command
// does (which the end-to-end tests cannot see in the PCL).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetOutput();
    recomputeFontGeometry();
    setStartupDefaults();
    line = CommandLine();
  }
  void TearDown() override { releaseOptionsAndFiles(); }

  // readCommandLine over "folian" and `args`; its result.
  int read(std::vector<std::string> args, const char* environment = nullptr) {
    args.insert(args.begin(), "/usr/bin/folian");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return readCommandLine(environment, static_cast<int>(args.size()), argv.data(), &line);
  }

  CommandLine line;
};

TEST_F(CommandLineTest, OptionsApplyInTheOrderTheyStandAmongTheFiles) {
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    int16_t columns;
    std::vector<std::string> files;
  } cases[] = {
      {{"-3", "A.TXT", "/C4", "B.TXT"}, nullptr, 4, {"A.TXT", "B.TXT"}},
      {{"/C4", "A.TXT", "-3"}, nullptr, 3, {"A.TXT"}},
      {{"A.TXT", "--columns=5", "-", "B.TXT"}, "/C1", 5, {"A.TXT", "-", "B.TXT"}},
      {{"A.TXT"}, "/C1", 1, {"A.TXT"}},
      // After "--" everything is a file.
      {{"A.TXT", "--", "-3", "/C4", "--"}, nullptr, 2, {"A.TXT", "-3", "/C4", "--"}},
      // An argument beginning with "/" that names a path is a file.
      {{"/C3", "/dev/null", "/tmp"}, nullptr, 3, {"/dev/null", "/tmp"}},
  };
  // Twice: a second reading in the same process starts afresh.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SetUp();
      EXPECT_EQ(read(c.args, c.environment), kCommandGoesOn) << c.args[0];
      EXPECT_EQ(settings.columnsPerPage, c.columns) << c.args[0];
      EXPECT_EQ(line.files, c.files) << c.args[0];
    }
  }
}

TEST_F(CommandLineTest, WhatOnlyTheCommandDoes) {
  // -o names a file, never a port or a dry run.
  for (const char* name : {"1", "LPT2", "COM1", "-1"}) {
    SetUp();
    ASSERT_EQ(read({"-o", name}), kCommandGoesOn) << name;
    EXPECT_EQ(settings.outputKind, 1) << name;
    EXPECT_EQ(settings.outputName, name);
    EXPECT_EQ(settings.dryRun, 0) << name;
  }
  SetUp();
  ASSERT_EQ(read({"-o", "-"}), kCommandGoesOn);
  EXPECT_EQ(settings.outputKind, kOutputStandard);

  // The last of -P and -o decides; --raw keeps the PCL for the queue.
  SetUp();
  ASSERT_EQ(read({"-o", "x.pcl", "-P", "Office", "--raw"}), kCommandGoesOn);
  EXPECT_EQ(settings.outputName, "LPT1");
  EXPECT_EQ(line.queue, "Office");
  EXPECT_TRUE(line.rawQueue);
  SetUp();
  ASSERT_EQ(read({"-P", "Office", "-o", "x.pcl"}), kCommandGoesOn);
  EXPECT_EQ(settings.outputKind, 1);

  // --wrap undoes -c; --sides=one-sided undoes a duplex of the FOLIAN
  // variable: later options win, as GNU tools go.
  SetUp();
  ASSERT_EQ(read({"-c", "--wrap"}), kCommandGoesOn);
  EXPECT_EQ(settings.truncateLongLines, 0);
  SetUp();
  ASSERT_EQ(read({"--sides=one-sided"}, "/DM"), kCommandGoesOn);
  EXPECT_EQ(settings.duplexMode, 0);
  EXPECT_EQ(settings.manualDuplex, 0);

  SetUp();
  ASSERT_EQ(read({"-q", "-v", "--binary"}), kCommandGoesOn);
  EXPECT_TRUE(line.verbose);
  EXPECT_FALSE(line.quiet);
  EXPECT_TRUE(line.binary);

  // The input limit: the line's own, else FOLIAN_MAX_INPUT's or the default
  // (a second reading starts afresh).
  uint64_t limit = 0;
  SetUp();
  ASSERT_EQ(read({"--max-input=64K", "-"}), kCommandGoesOn);
  ASSERT_TRUE(dosInputLimit(&limit));
  EXPECT_EQ(limit, 65536u);
  SetUp();
  ASSERT_EQ(read({"-"}), kCommandGoesOn);
  ASSERT_TRUE(dosInputLimit(&limit));
  EXPECT_EQ(limit, kDosDefaultInputLimit);
}

TEST_F(CommandLineTest, RefusalsStopTheReadingWithStatusTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--columns=6"},
                                               {"/1"},
                                               {"--nope"},
                                               {"-P", "-x"},
                                               {"--pages=x"},
                                               {"--output="},
                                               {"--max-input=0"},
                                               {"--max-input=lots"}}) {
    SetUp();
    testing::internal::CaptureStderr();
    EXPECT_EQ(read(args), kCommandTrouble) << args[0];
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("folian: ")) << err;
    EXPECT_TRUE(err.ends_with("Try 'folian --help' for more information.\n")) << err;
  }
}

}  // namespace
