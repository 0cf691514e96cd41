// Duplex spool files: the file copy, the held-column files with their names
// and numbers, and their replay.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "engine/engine.h"
#include "output/output.h"
#include "settings/settings.h"
#include "support/run.h"

namespace {

void writeHostFile(const std::string& path, const std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  EXPECT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
  std::fclose(f);
}

// Bytes a text filter would damage: NUL, Ctrl-Z, ESC, CR, LF and high bytes.
std::string binaryBytes(size_t count) {
  std::string bytes(count, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1103515245 + 12345;
    bytes[i] = static_cast<char>(x >> 16);
  }
  return bytes;
}

class SpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetEngine();
    resetOutput();
    settings.pageRangeState = kNoRange;
    outPath = dir.at("OUT.PCL");
    settings.outputHandle = dosCreate(outPath.c_str(), 0);
    ASSERT_GT(settings.outputHandle, 0);
    realHandle = settings.outputHandle;
  }
  void TearDown() override {
    spoolClose();
    if (settings.outputHandle > 0) dosClose(settings.outputHandle);
    settings.outputHandle = -1;
  }

  // Closes the real output and returns what reached it.
  std::string output() {
    EXPECT_EQ(settings.outputHandle, realHandle);
    EXPECT_TRUE(closeOutput());
    return readFile(outPath);
  }

  // The host directory of the spool files (the run's private directory).
  static std::string spoolHostDir() {
    std::string host;
    if (dosPrivateDir().empty() || !dosHostPath(dosPrivateDir().c_str(), &host)) return "";
    return host;
  }

  void write(const std::string& text) { writeOutput(text.data(), text.size()); }

  ScratchDir dir;
  std::string outPath;
  int16_t realHandle = -1;
};

// copyFileToOutput -------------------------------------------------------------

TEST_F(SpoolTest, CopyFileToOutputCopiesEveryByteAcrossBufferBoundaries) {
  // Empty, one byte, around one and two full copy buffers, and more.
  const size_t sizes[] = {0, 1, 30719, 30720, 30721, 61440, 100000};
  for (size_t size : sizes) {
    resetOutput();
    std::string content = binaryBytes(size);
    dir.write("IN.BIN", content);
    if (settings.outputHandle < 0)
      settings.outputHandle = realHandle = dosCreate(outPath.c_str(), 0);
    ASSERT_GT(realHandle, 0);
    EXPECT_EQ(copyFileToOutput(dir.at("IN.BIN").c_str()), 0) << size;
    EXPECT_TRUE(output() == content) << "size " << size;
  }
}

TEST_F(SpoolTest, CopyFileToOutputOfMissingFileFailsAndWritesNothing) {
  EXPECT_EQ(copyFileToOutput(dir.at("NONE.BIN").c_str()), kCopyInputFailed);
  EXPECT_TRUE(flushOutput());  // the output itself is sound
  EXPECT_EQ(output(), "");
}

TEST_F(SpoolTest, CopyFileToOutputOnFullDiskIsAFailure) {
  // A full disk must never pass for a complete copy. The layer buffers
  // writes, so a small copy may only fail when the output is closed; a
  // copy larger than any buffer fails at once.
  dosClose(settings.outputHandle);
  settings.outputHandle = dosOpen("/dev/full", kDosWrite);
  if (settings.outputHandle <= 0) GTEST_SKIP() << "no /dev/full on this host";

  dir.write("BIG.BIN", binaryBytes(100000));
  EXPECT_EQ(copyFileToOutput(dir.at("BIG.BIN").c_str()), kCopyOutputFailed);
  EXPECT_FALSE(flushOutput());

  resetOutput();
  dir.write("SMALL.BIN", "x");
  int16_t small = copyFileToOutput(dir.at("SMALL.BIN").c_str());
  bool closed = closeOutput();
  EXPECT_TRUE(small == kCopyOutputFailed || !closed) << "a failed write went unnoticed";
  EXPECT_FALSE(closed);
}

// Holding columns --------------------------------------------------------------

TEST_F(SpoolTest, HeldColumnsAreNumberedFromTheRightInThePrivateDirectory) {
  std::string host = spoolHostDir();
  ASSERT_FALSE(host.empty()) << "no private directory for the spool files";
  settings.columnsPerPage = 3;
  engine.spoolWriting = 1;

  // Two held columns, each with title, header lines and text.
  for (const char* page : {"2", "4"}) {
    for (char kind : {'T', 'H', 'X'}) {
      EXPECT_EQ(spoolSwitch(kind, kind != 'T'), 0);
      EXPECT_EQ(spool.savedOutputHandle, realHandle);
      EXPECT_NE(settings.outputHandle, realHandle);
      write(std::string(1, kind) + page);
    }
    // The next column start closes the text file and gives the output back.
    spoolClose();
    EXPECT_EQ(settings.outputHandle, realHandle);
    EXPECT_EQ(spool.savedOutputHandle, 0);
  }
  EXPECT_EQ(engine.heldColumns, 2);

  struct Expected {
    const char* name;
    const char* content;
  } expected[] = {{"FLNTMP3T.FLN", "T2"}, {"FLNTMP3H.FLN", "H2"}, {"FLNTMP3X.FLN", "X2"},
                  {"FLNTMP2T.FLN", "T4"}, {"FLNTMP2H.FLN", "H4"}, {"FLNTMP2X.FLN", "X4"}};
  for (const Expected& e : expected) {
    EXPECT_EQ(readFile(host + "/" + e.name), e.content) << e.name;
    EXPECT_FALSE(std::filesystem::exists(e.name)) << e.name << " made in the working directory";
  }
  struct stat st;
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(output(), "");  // nothing of a held column reached the printer

  for (const Expected& e : expected) std::filesystem::remove(host + "/" + e.name);
}

TEST_F(SpoolTest, FailedPartFileIsRecordedNamingItAndStopsAllOutput) {
  // A part file that cannot be made, or one this run wrote that is gone
  // when it is placed, must neither go to the printer out of its place nor
  // be lost in silence: the failure names it, and from then on nothing
  // reaches the output.
  std::string host = spoolHostDir();
  ASSERT_FALSE(host.empty()) << "no private directory for the spool files";
  struct Case {
    const char* name;
    bool reading;
    const char* file;
  } cases[] = {{"create", false, "FLNTMP2X.FLN"}, {"read back", true, "FLNTMP3X.FLN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    settings.columnsPerPage = 3;
    write("before|");
    if (c.reading) {
      engine.spoolWriting = 1;
      EXPECT_EQ(spoolSwitch('X', true), 0);  // held for position 3
      write("held");
      spoolClose();
      std::filesystem::remove(host + "/" + c.file);
      engine.spoolWriting = 0;
      engine.spoolReading = 1;
      settings.columnOnSide = 3;
    } else {
      // A directory in the way of the file makes the create fail.
      ASSERT_TRUE(std::filesystem::create_directory(host + "/" + c.file));
      engine.heldColumns = 1;
      engine.spoolWriting = 1;
    }
    ASSERT_FALSE(spoolFailed());

    EXPECT_EQ(spoolSwitch('X', true), 0);
    EXPECT_TRUE(spoolFailed());
    EXPECT_EQ(spool.failure.reading, c.reading);
    const std::string& path = spool.failure.path;
    EXPECT_EQ(path.rfind("C:\\", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 13), std::string("\\") + c.file) << path;
    EXPECT_EQ(settings.outputHandle, realHandle);  // given back to the real output
    EXPECT_EQ(spool.savedOutputHandle, 0);

    // Nothing more is written, held or placed.
    EXPECT_FALSE(outputPasses());
    write("after");
    writeFiltered("after");
    EXPECT_EQ(spoolSwitch('T', true), 0);
    EXPECT_FALSE(spoolWritePart(4, 'X'));
    EXPECT_EQ(settings.outputHandle, realHandle);
    EXPECT_EQ(output(), "before|");
    std::filesystem::remove(host + "/" + c.file);
  }
}

TEST_F(SpoolTest, DryRunHoldsNoColumnsInFiles) {
  std::string host = spoolHostDir();
  ASSERT_FALSE(host.empty()) << "no private directory for the spool files";
  settings.dryRun = 1;
  settings.outputHandle = -1;  // a dry run opens no output
  settings.columnsPerPage = 3;
  engine.spoolWriting = 1;
  for (char kind : {'T', 'H', 'X'}) {
    EXPECT_EQ(spoolSwitch(kind, true), 0);
    EXPECT_EQ(settings.outputHandle, -1);
    write("held");
  }
  spoolClose();
  EXPECT_EQ(engine.heldColumns, 1);  // the column is still counted
  EXPECT_TRUE(std::filesystem::is_empty(host));
  settings.outputHandle = realHandle;
  EXPECT_EQ(output(), "");
}

TEST_F(SpoolTest, SpoolFilesStayInTheDirectoryMadeForThemWhenItsPathIsTaken) {
  // Another user renames the private directory and puts one of links in
  // its place: the spool files still go into the directory made for them.
  std::string host = spoolHostDir();
  ASSERT_FALSE(host.empty()) << "no private directory for the spool files";
  dir.write("VICTIM", "precious");
  ASSERT_EQ(std::rename(host.c_str(), (host + ".moved").c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directory(host));
  for (const char* name : {"FLNTMP2T.FLN", "FLNTMP2H.FLN", "FLNTMP2X.FLN"}) {
    std::filesystem::create_symlink(dir.at("VICTIM"), host + "/" + name);
  }
  settings.columnsPerPage = 2;
  engine.spoolWriting = 1;
  for (char kind : {'T', 'H', 'X'}) {
    spoolSwitch(kind, true);
    write(std::string("held ") + kind);
  }
  spoolClose();
  EXPECT_EQ(readFile(dir.at("VICTIM")), "precious");
  EXPECT_EQ(readFile(host + ".moved/FLNTMP2X.FLN"), "held X");

  // Placed on the back from there, and removed from there.
  engine.spoolWriting = 0;
  engine.spoolReading = 1;
  settings.columnOnSide = 2;
  for (char kind : {'T', 'H', 'X'}) spoolSwitch(kind, true);
  EXPECT_EQ(output().substr(0, 18), "held Theld Hheld X");
  EXPECT_FALSE(std::filesystem::exists(host + ".moved/FLNTMP2X.FLN"));
  EXPECT_TRUE(std::filesystem::is_symlink(host + "/FLNTMP2X.FLN"));  // not the run's

  // The run's directory is emptied; the one in its place is left alone.
  dosRemovePrivateDir();
  EXPECT_TRUE(std::filesystem::is_symlink(host + "/FLNTMP2X.FLN"));
  EXPECT_TRUE(std::filesystem::is_empty(host + ".moved"));
  std::filesystem::remove_all(host);
  std::filesystem::remove_all(host + ".moved");
}

// Replaying held columns -------------------------------------------------------

TEST_F(SpoolTest, ReplayCopiesTitleTwiceThenHeaderAndTextAndDeletesThem) {
  std::string host = spoolHostDir();
  ASSERT_FALSE(host.empty()) << "no private directory for the spool files";
  for (const char* name : {"FLNTMP2T.FLN", "FLNTMP2H.FLN", "FLNTMP2X.FLN"}) {
    std::string content = std::string("<") + name[7] + ">";
    writeHostFile(host + "/" + name, content);
  }
  settings.columnsPerPage = 3;
  settings.columnOnSide = 2;
  engine.heldColumns = 2;
  engine.spoolReading = 1;

  EXPECT_EQ(spoolSwitch('T', false), 1);
  EXPECT_TRUE(std::filesystem::exists(host + "/FLNTMP2T.FLN"));  // kept for the shadow print
  write("|");
  EXPECT_EQ(spoolSwitch('T', true), 1);
  EXPECT_EQ(spoolSwitch('H', true), 1);
  EXPECT_EQ(engine.heldColumns, 2);
  EXPECT_EQ(engine.spoolReading, 1);
  EXPECT_EQ(spoolSwitch('X', true), 1);
  EXPECT_EQ(engine.spoolReading, 0);
  EXPECT_EQ(engine.heldColumns, 1);

  EXPECT_EQ(output(), "<T>|<T><H><X>");
  for (const char* name : {"FLNTMP2T.FLN", "FLNTMP2H.FLN", "FLNTMP2X.FLN"}) {
    EXPECT_FALSE(std::filesystem::exists(host + "/" + name)) << name;
  }
}

TEST_F(SpoolTest, ColumnHeldBeforeThePageRangeIsPlacedWithoutAByteOfIt) {
  // The engine tells the output filter, not the other way round: the
  // placement of a column that lay before the range drops its furniture,
  // its parts and the back's eject, and the filter opens again after it.
  std::string host = spoolHostDir();
  ASSERT_FALSE(host.empty()) << "no private directory for the spool files";
  settings.columnsPerPage = 3;
  settings.duplexMode = 2;
  settings.pageRangeState = kBeforeRange;
  engine.spoolWriting = 1;
  spoolSwitch('X', true);  // held for position 3
  write("held");
  spoolClose();
  engine.spoolWriting = 0;

  settings.pageRangeState = kInsideRange;
  settings.currentSide = 2;
  settings.sidesPrinted = 1;
  settings.columnOnSide = 3;
  applySpoolRule();
  EXPECT_EQ(engine.spoolReading, 1);
  EXPECT_FALSE(outputPasses());
  writeFiltered("frame");
  EXPECT_EQ(spoolSwitch('X', true), 1);
  EXPECT_EQ(settings.columnOnSide, 1);  // moved on past the back's last column
  EXPECT_EQ(settings.currentSide, 1);   // the back was ejected, without a form feed
  EXPECT_EQ(settings.pageRangeState, kInsideRange);
  EXPECT_TRUE(outputPasses());
  writeFiltered("front");
  EXPECT_EQ(output(), "front");
  EXPECT_FALSE(std::filesystem::exists(host + "/FLNTMP3X.FLN"));
}

TEST_F(SpoolTest, MissingHeldPartIsLeftOutSilently) {
  settings.columnsPerPage = 3;
  settings.columnOnSide = 2;
  engine.heldColumns = 1;
  engine.spoolReading = 1;
  EXPECT_EQ(spoolSwitch('X', true), 1);
  EXPECT_EQ(engine.heldColumns, 0);
  EXPECT_FALSE(spoolFailed());
  EXPECT_EQ(output(), "");
}

TEST_F(SpoolTest, ColumnForThePrinterLeavesTheOutputAlone) {
  EXPECT_EQ(spoolSwitch('X', true), 0);
  EXPECT_EQ(settings.outputHandle, realHandle);
  EXPECT_EQ(engine.heldColumns, 0);
}

TEST_F(SpoolTest, SpoolCloseGivesTheOutputBackEvenWhenWritingWasCleared) {
  std::string host = spoolHostDir();
  ASSERT_FALSE(host.empty()) << "no private directory for the spool files";
  settings.columnsPerPage = 2;
  engine.spoolWriting = 1;
  spoolSwitch('X', true);
  ASSERT_NE(settings.outputHandle, realHandle);
  engine.spoolWriting = 0;
  spoolClose();
  EXPECT_EQ(settings.outputHandle, realHandle);
  EXPECT_EQ(spool.savedOutputHandle, 0);
  std::filesystem::remove(host + "/FLNTMP2X.FLN");
}

}  // namespace
