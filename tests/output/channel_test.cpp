// The output channel: the /O rules, the filter of writeFiltered, and the
// refusals and failures it reports as values.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"
#include "support/run.h"

namespace {

class ChannelTest : public ::testing::Test {
 protected:
  // Each test starts from reset settings with the startup defaults applied, then a reset output
  // channel; the looping tests below call SetUp again per case so one case's settings cannot carry
  // into the next.
  void SetUp() override {
    resetSettings();
    setStartupDefaults();
    resetOutput();
  }
};

// Reading the table: a bare digit 2 or 3, or lpt2 and lpt3 in any case, becomes the port name in
// capitals with kind -1, while LPT4, LPT1: with its colon, prn and the digit 4 stay as given with
// kind 1. An empty value or -1 turns dry run on with kind 0 and LPT1. COM1 to COM9 are refused,
// but COM10 is taken as an ordinary name. Base names of eleven and of twelve letters both pass.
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
    // A refused COM port leaves nothing here worth checking, so only the result is compared.
    if (c.result == kOutputOptionComPort) continue;
    EXPECT_EQ(settings.outputKind, c.kind) << c.value;
    EXPECT_EQ(settings.outputName, c.name) << c.value;
    EXPECT_EQ(settings.dryRun, c.dryRun) << c.value;
  }
}

// Dry run is switched on by the empty value and the later digit 2 does not switch it off; that
// digit still replaces LIST.TXT with LPT2 and kind -1.
TEST_F(ChannelTest, DryRunStaysOnAndALaterNameReplacesAnEarlierOne) {
  applyOutputOption("LIST.TXT");
  applyOutputOption("");
  applyOutputOption("2");
  EXPECT_EQ(settings.dryRun, 1);
  EXPECT_EQ(settings.outputKind, -1);
  EXPECT_EQ(settings.outputName, "LPT2");
}

// Side state 3 passes both sides, 1 only side 1 and 2 only side 2; dry run and a range not yet
// begun drop text, while inside and past the range pass it.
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
    // A numbered marker per case lets the file show exactly which cases got through, and in what
    // order.
    std::string text = "<" + std::to_string(n++) + ">";
    EXPECT_EQ(outputPasses(), c.passes) << text;
    writeFiltered(text.c_str());
    if (c.passes) expected += text;
  }
  // True here means every buffered write reached the file.
  EXPECT_TRUE(closeOutput());
  EXPECT_EQ(readFile(path), expected);
}

// The host path behind this DOS name is assumed to refuse writes, so the failure must still be
// reported by a flush after the close.
TEST_F(ChannelTest, AFailedWriteIsRememberedForTheEndOfTheRun) {
  settings.outputHandle = dosOpen("C:\\dev\\full", kDosWrite);
  ASSERT_GT(settings.outputHandle, 0);
  // Larger than any write buffer, so the failing write is really attempted.
  std::string big(100000, 'x');
  writeOutput(big.data(), big.size());
  EXPECT_FALSE(closeOutput());
  EXPECT_FALSE(flushOutput());  // still failed after the close
}

TEST_F(ChannelTest, RefusedOutputIsAValueAndNothingIsWritten) {
  // Each case names an output the run must not write to; every input is
  // left as it was and nothing is made.
  ScratchDir dir;
  // The three input files are written afresh each case, so damage by one case cannot hide behind
  // another.
  const std::string kept = "must stay as it is\r\n";
  struct Case {
    const char* name;
    const char* output;   // in the scratch directory
    const char* header;   // the header file, or null
    const char* macro;    // the macro file, or null
    const char* toPrint;  // a file to print, or null
    OutputRefusal::Kind kind;
    const char* reason;  // the start of the reason line
  } cases[] = {
      {"the header file", "HDR.TXT", "HDR.TXT", nullptr, nullptr, OutputRefusal::Kind::CannotOpen,
       "the output is the header file"},
      {"the macro file", "M.PCL", nullptr, "M.PCL", nullptr, OutputRefusal::Kind::CannotOpen,
       "the output is the macro file"},
      {"a file to print", "A.TXT", nullptr, nullptr, "A.TXT", OutputRefusal::Kind::CannotOpen,
       "the output is one of the files to print"},
      {"a missing directory", "nowhere/OUT.PCL", nullptr, nullptr, nullptr,
       OutputRefusal::Kind::CannotOpen, ""},
      {"a macro file that is a FIFO", "OUT.PCL", nullptr, "MACRO.FIFO", nullptr,
       OutputRefusal::Kind::MacroNotRegular, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    listClear();
    for (const char* name : {"HDR.TXT", "M.PCL", "A.TXT"}) dir.write(name, kept);
    // The FIFO is made once and serves every case, since the scratch directory lives for the whole
    // loop.
    if (!dir.exists("MACRO.FIFO")) {
      ASSERT_EQ(mkfifo(dir.at("MACRO.FIFO").c_str(), 0600), 0);
    }
    const std::string output = dir.at(c.output);
    settings.outputKind = 1;
    settings.outputName = output;
    if (c.header != nullptr) {
      DosFileId id;
      // The header file is recognised by device and inode, not by its name.
      ASSERT_TRUE(dosPathId(dir.at(c.header).c_str(), &id));
      settings.headerFileKnown = 1;
      settings.headerFileDevice = id.device;
      settings.headerFileInode = id.inode;
    }
    if (c.macro != nullptr) {
      settings.macroFileOn = 1;
      std::snprintf(settings.macroFilePath, sizeof settings.macroFilePath, "%s",
                    dir.at(c.macro).c_str());
    }
    if (c.toPrint != nullptr) listAppend(dir.at(c.toPrint).c_str(), nullptr);
    // openOutput finds the files to print in this slot.
    listSaveSlot(kFilesSlot);

    const OutputRefusal refusal = openOutput();
    EXPECT_EQ(refusal.kind, c.kind);
    // A prefix check: rfind from position 0 returns 0 only when the reason starts with the
    // expected text, and an empty expected text always matches.
    EXPECT_EQ(refusal.reason.rfind(c.reason, 0), 0u) << refusal.reason;
    // The missing-directory case has no reason of its own, so the host's error text must be there
    // instead.
    if (c.kind == OutputRefusal::Kind::CannotOpen && c.reason[0] == '\0') {
      EXPECT_NE(refusal.reason.find("No such file or directory"), std::string::npos)
          << refusal.reason;  // the host's words
    }
    EXPECT_EQ(settings.outputHandle, -1);  // nothing left open
    for (const char* name : {"HDR.TXT", "M.PCL", "A.TXT"}) EXPECT_EQ(dir.read(name), kept) << name;
    // Only in the FIFO case is the output a fresh name; in the others it is an input file that
    // exists and must keep its content.
    if (c.kind == OutputRefusal::Kind::MacroNotRegular) {
      EXPECT_FALSE(dir.exists(c.output));
    }
    EXPECT_FALSE(dir.exists("nowhere"));
    // The saved list is restored, freed, and saved back empty, so the next case starts with no
    // files to print.
    listRestoreSlot(kFilesSlot);
    listFreeAll();
    listSaveSlot(kFilesSlot);
  }
}

TEST_F(ChannelTest, SoundOutputIsOpenedAndEmptied) {
  ScratchDir dir;
  // Stale content checks that opening empties the file rather than appending to it or writing over
  // its start.
  dir.write("OUT.PCL", "an earlier listing");
  settings.outputKind = 1;
  settings.outputName = dir.at("OUT.PCL");
  const OutputRefusal refusal = openOutput();
  EXPECT_EQ(refusal.kind, OutputRefusal::Kind::None);
  EXPECT_EQ(refusal.reason, "");
  writeOutput("new", 3);
  EXPECT_TRUE(closeOutput());
  EXPECT_EQ(dir.read("OUT.PCL"), "new");
}

// kOutputStandard must report a broken pipe, while kind 1, an ordinary output, reports only the
// host's text; both reasons contain it.
TEST_F(ChannelTest, WriteFailureTellsABrokenPipeOnStandardOutputApart) {
  // A pipe whose reader has gone: on standard output the run stops as the
  // signal would stop it; any other output reports the host's words.
  struct Case {
    int16_t kind;
    bool brokenPipe;
  } cases[] = {{kOutputStandard, true}, {1, false}};
  for (const Case& c : cases) {
    SetUp();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    settings.outputKind = c.kind;
    // The pipe is opened through its /dev/fd entry before both ends the test holds are closed, so
    // the handle keeps a write end whose reader is gone.
    settings.outputHandle = dosOpen(("/dev/fd/" + std::to_string(fds[1])).c_str(), kDosWrite);
    close(fds[1]);
    close(fds[0]);
    ASSERT_GT(settings.outputHandle, 0);
    const std::string big(100000, 'x');
    writeOutput(big.data(), big.size());
    EXPECT_FALSE(flushOutput());
    const OutputWriteFailure failure = outputWriteFailure();
    EXPECT_EQ(failure.brokenPipe, c.brokenPipe) << c.kind;
    EXPECT_NE(failure.reason.find("Broken pipe"), std::string::npos) << failure.reason;
    // The close still fails because the write failure was kept.
    EXPECT_FALSE(closeOutput());
  }
}

}  // namespace

// A Universal Exit Language command of the text, cut in two by the end of
// a segment with nothing written between the pieces, is parted by an
// empty transparent print; anything else goes out as it is.
TEST_F(ChannelTest, ExitLanguageCutBetweenWritesIsParted) {
  // In the first case an ESC ends one write and the rest of the command opens the next, so the
  // empty transparent print goes between them. A command left incomplete, a line end between the
  // pieces, a final Y instead of X, or whole commands within single writes are all passed through
  // unchanged.
  struct Case {
    std::vector<std::string> writes;
    std::string expected;
  } cases[] = {
      {{"one \x1b&p1X\x1b", "%-12345X@"}, "one \x1b&p1X\x1b\x1b&p0X%-12345X@"},
      {{"a\x1b%-12", "345X"}, "a\x1b%-12\x1b&p0X345X"},
      {{"a\x1b%", "-1", "2345Xb"}, "a\x1b%-1\x1b&p0X2345Xb"},
      {{"a\x1b", "%-12345"}, "a\x1b%-12345"},                            // not completed
      {{"a\x1b", "\r\n", "%-12345X"}, "a\x1b\r\n%-12345X"},              // a line end between
      {{"\x1b%-12", "34", "5Y"}, "\x1b%-12345Y"},                        // not the command
      {{"x\x1b%-12345X", "\x1b%-12345X"}, "x\x1b%-12345X\x1b%-12345X"},  // whole ones: the engine's
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // Each case opens its own output through openOutput, with the channel reset first.
    resetOutput();
    settings.outputKind = 1;
    settings.outputName = dir.at("OUT.PCL");
    ASSERT_EQ(openOutput().kind, OutputRefusal::Kind::None);
    std::string shown;
    for (const std::string& w : c.writes) {
      writeOutput(w.data(), w.size());
      // The bracketed record shows where the writes were split when a case fails.
      shown += "[" + w + "]";
    }
    EXPECT_TRUE(closeOutput());
    EXPECT_EQ(dir.read("OUT.PCL"), c.expected) << shown;
  }
}
