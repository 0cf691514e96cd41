// File handles: open, create, read, write, seek, file times, the gathering
// of small writes and the errors it must not hide, and the printer ports.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "dos_fixture.h"

namespace {

using HandlesTest = DosTest;

off_t hostSize(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(HandlesTest, CreateWriteReadRoundTrip) {
  scratch_.write("Out.txt", "old content that is longer");
  int16_t out = dosCreate("OUT.TXT", 0);  // empties the existing file
  ASSERT_GE(out, 1);
  EXPECT_EQ(dosWrite(out, "hello", 5), 5);
  EXPECT_EQ(dosClose(out), 0);
  EXPECT_EQ(dosClose(out), -1);  // no longer open
  EXPECT_EQ(scratch_.read("Out.txt"), "hello");

  int16_t in = dosOpen("out.txt", kDosRead);
  ASSERT_GE(in, 1);
  char buffer[16];
  EXPECT_EQ(dosRead(in, buffer, sizeof buffer), 5);
  EXPECT_EQ(dosRead(in, buffer, sizeof buffer), 0);  // end of file: 0, not -1
  EXPECT_EQ(dosRead(in, buffer, sizeof buffer), 0);
  EXPECT_EQ(dosClose(in), 0);
}

TEST_F(HandlesTest, FailuresGiveMinusOne) {
  scratch_.write("dir/file", "x");
  char buffer[4];
  EXPECT_EQ(dosOpen("MISSING.TXT", kDosRead), -1);
  EXPECT_EQ(dosOpen("DIR", kDosRead), -1);  // a directory is not a file
  EXPECT_EQ(dosCreate("DIR", 0), -1);
  EXPECT_EQ(dosOpen("DIR\\FILE", 3), -1);  // no such access code
  for (int16_t bogus : {-1, 0, 1, 2, 4, 300}) {
    EXPECT_EQ(dosRead(bogus, buffer, 4), -1) << bogus;
    EXPECT_EQ(dosWrite(bogus, "x", 1), -1) << bogus;
    EXPECT_EQ(dosSeek(bogus, 0, 0), -1) << bogus;
    EXPECT_EQ(dosClose(bogus), -1) << bogus;
    EXPECT_EQ(dosSetDeviceInfo(bogus, kDosRawDevice), -1) << bogus;
    EXPECT_EQ(dosSetFileTime(bogus, 0x1C21, 0), -1) << bogus;
  }
}

TEST_F(HandlesTest, HandlesWorkOnlyInTheirDirection) {
  scratch_.write("data.bin", "abc");
  char buffer[4];
  int16_t reader = dosOpen("DATA.BIN", kDosRead);
  int16_t writer = dosOpen("DATA.BIN", kDosWrite);
  int16_t created = dosCreate("NEW.BIN", 0);
  ASSERT_GE(reader, 1);
  ASSERT_GE(writer, 1);
  ASSERT_GE(created, 1);
  EXPECT_NE(reader, writer);
  EXPECT_EQ(dosWrite(reader, "x", 1), -1);
  EXPECT_EQ(dosRead(writer, buffer, 4), -1);
  EXPECT_EQ(dosRead(created, buffer, 4), -1);
  EXPECT_EQ(dosRead(reader, buffer, 4), 3);
  for (int16_t h : {reader, writer, created}) EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(scratch_.read("data.bin"), "abc");
}

TEST_F(HandlesTest, SmallWritesAreGatheredAndArriveWholeInOrder) {
  int16_t out = dosCreate("LIST.PCL", 0);
  ASSERT_GE(out, 1);
  std::string expected;
  // Three small pieces per line, as a printed line is written.
  for (int line = 0; line < 20000; ++line) {
    std::string number = std::to_string(line);
    for (const std::string& piece : {std::string("\x1b&a0C"), number, std::string("\r\n")}) {
      ASSERT_EQ(dosWrite(out, piece.data(), static_cast<uint16_t>(piece.size())),
                static_cast<int32_t>(piece.size()));
      expected += piece;
    }
    if (line == 2) {
      EXPECT_EQ(hostSize(scratch_.at("LIST.PCL")), 0);  // still gathered
    }
  }
  // A large block in between goes out in order with the rest.
  std::string block(40000, 'B');
  ASSERT_EQ(dosWrite(out, block.data(), 40000), 40000);
  expected += block;
  ASSERT_EQ(dosWrite(out, "end", 3), 3);
  expected += "end";
  EXPECT_EQ(dosClose(out), 0);
  EXPECT_EQ(scratch_.read("LIST.PCL"), expected);
}

TEST_F(HandlesTest, ReadAndSeekSeeEarlierWritesOnTheSameHandle) {
  scratch_.write("rw.bin", "abcdef");
  int16_t h = dosOpen("RW.BIN", kDosReadWrite);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "XY", 2), 2);
  char buffer[16] = {};
  EXPECT_EQ(dosRead(h, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "cd");
  EXPECT_EQ(dosWrite(h, "Z", 1), 1);
  EXPECT_EQ(dosSeek(h, 0, 2), 6);  // the end
  EXPECT_EQ(dosWrite(h, "gh", 2), 2);
  EXPECT_EQ(dosSeek(h, -3, 1), 5);
  EXPECT_EQ(dosSeek(h, 0, 0), 0);
  EXPECT_EQ(dosRead(h, buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer, 8), "XYcdZfgh");
  EXPECT_EQ(dosSeek(h, -1, 0), -1);
  EXPECT_EQ(dosSeek(h, 0, 3), -1);
  EXPECT_EQ(dosClose(h), 0);
}

TEST_F(HandlesTest, SmallReadsOfALargeFileKeepTheirPlaceForSeeksAndWrites) {
  // The host is read ahead of the program; every answer, seek and write
  // must still be where the program's own position says.
  std::string content;
  for (int i = 0; content.size() < 200000; ++i) content += std::to_string(i) + ",";
  scratch_.write("big.dat", content);

  int16_t in = dosOpen("BIG.DAT", kDosRead);
  ASSERT_GE(in, 1);
  std::string read;
  char piece[2048];
  int32_t n;
  while ((n = dosRead(in, piece, 777)) > 0) read.append(piece, static_cast<size_t>(n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(read, content);
  EXPECT_EQ(dosSeek(in, 10, 0), 10);
  EXPECT_EQ(dosRead(in, piece, 5), 5);
  EXPECT_EQ(std::string(piece, 5), content.substr(10, 5));
  EXPECT_EQ(dosSeek(in, 0, 1), 15);  // from the current position
  EXPECT_EQ(dosSeek(in, -3, 2), static_cast<int32_t>(content.size()) - 3);
  EXPECT_EQ(dosRead(in, piece, sizeof piece), 3);  // a short read is the end
  EXPECT_EQ(dosClose(in), 0);

  int16_t both = dosOpen("BIG.DAT", kDosReadWrite);
  ASSERT_GE(both, 1);
  char byte;
  EXPECT_EQ(dosRead(both, &byte, 1), 1);
  EXPECT_EQ(dosWrite(both, "XY", 2), 2);  // right after the byte read
  EXPECT_EQ(dosRead(both, &byte, 1), 1);
  EXPECT_EQ(byte, content[3]);
  EXPECT_EQ(dosSeek(both, 0, 1), 4);
  EXPECT_EQ(dosClose(both), 0);
  std::string expected = content;
  expected.replace(1, 2, "XY");
  EXPECT_EQ(scratch_.read("big.dat"), expected);
}

TEST_F(HandlesTest, FailedFlushMakesCloseFail) {
  // Small writes are taken and gathered; /dev/full refuses them at close.
  int16_t h = dosOpen("C:\\DEV\\FULL", kDosWrite);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "line\r\n", 6), 6);
  EXPECT_EQ(dosClose(h), -1);

  // A write that no longer fits the gathered bytes sends them and meets the
  // error itself; nothing more is taken and the close reports it again.
  h = dosCreate("c:/dev/full", 0);
  ASSERT_GE(h, 1);
  std::string block(40000, 'x');
  EXPECT_EQ(dosWrite(h, block.data(), 40000), 40000);
  EXPECT_EQ(dosWrite(h, block.data(), 40000), -1);
  EXPECT_EQ(dosWrite(h, "x", 1), -1);
  EXPECT_EQ(dosClose(h), -1);

  // A failed flush before a seek or a time change is not forgotten.
  h = dosOpen("C:\\DEV\\FULL", kDosWrite);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "abc", 3), 3);
  dosSeek(h, 0, 0);
  EXPECT_EQ(dosWrite(h, "abc", 3), -1);
  EXPECT_EQ(dosClose(h), -1);
}

TEST_F(HandlesTest, PendingWritesReachTheFileWhenTheProgramEnds) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int16_t h = dosCreate("ATEXIT.TXT", 0);
    dosWrite(h, "kept", 4);
    std::exit(0);  // no close: the layer closes at exit, as DOS does
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(scratch_.read("ATEXIT.TXT"), "kept");
}

TEST_F(HandlesTest, FileTimeIsSetAfterPendingWritesAndReadBack) {
  int16_t h = dosCreate("STAMP.EXE", 0);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "patched", 7), 7);
  const uint16_t date = 0x1C21;                       // 1994-01-01
  const uint16_t time = (12 << 11) | (34 << 5) | 28;  // 12:34:56
  EXPECT_EQ(dosSetFileTime(h, date, time), 0);
  uint16_t gotDate = 0;
  uint16_t gotTime = 0;
  EXPECT_EQ(dosGetFileTime(h, &gotDate, &gotTime), 0);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(gotDate, date);
  EXPECT_EQ(gotTime, time);

  // The close did not move the time again.
  h = dosOpen("STAMP.EXE", kDosReadWrite);
  ASSERT_GE(h, 1);
  gotDate = gotTime = 0;
  EXPECT_EQ(dosGetFileTime(h, &gotDate, &gotTime), 0);
  EXPECT_EQ(gotDate, date);
  EXPECT_EQ(gotTime, time);
  // Fields out of range are refused, the time stays.
  EXPECT_EQ(dosSetFileTime(h, (14 << 9) | (13 << 5) | 1, 0), -1);  // month 13
  EXPECT_EQ(dosSetFileTime(h, (14 << 9) | (2 << 5) | 30, 0), -1);  // February 30
  EXPECT_EQ(dosSetFileTime(h, date, 24 << 11), -1);                // hour 24
  EXPECT_EQ(dosGetFileTime(h, &gotDate, &gotTime), 0);
  EXPECT_EQ(gotDate, date);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(scratch_.read("STAMP.EXE"), "patched");
}

TEST_F(HandlesTest, FilesNeverTakeTheClosedStandardInput) {
  scratch_.write("text.txt", "abc");
  int saved = dup(STDIN_FILENO);
  close(STDIN_FILENO);
  int16_t h = dosOpen("TEXT.TXT", kDosRead);
  int key = dosWaitKey();  // must not read the file
  char buffer[8];
  int32_t n = dosRead(h, buffer, sizeof buffer);
  bool stillClosed = fcntl(STDIN_FILENO, F_GETFD) < 0;
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_EQ(key, -1);
  EXPECT_TRUE(stillClosed);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(dosClose(h), 0);
}

TEST_F(HandlesTest, RawModeSwitchesTerminalOutputProcessingOffUntilClose) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal";
  }
  std::string slave = ptsname(master);
  int probe = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  struct termios settings;
  ASSERT_EQ(tcgetattr(probe, &settings), 0);
  settings.c_oflag |= OPOST;
  ASSERT_EQ(tcsetattr(probe, TCSANOW, &settings), 0);

  int16_t h = dosOpen(dosPathOf(slave).c_str(), kDosWrite);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosSetDeviceInfo(h, kDosRawDevice), 0);
  ASSERT_EQ(tcgetattr(probe, &settings), 0);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(dosClose(h), 0);
  ASSERT_EQ(tcgetattr(probe, &settings), 0);
  EXPECT_NE(settings.c_oflag & OPOST, 0u);
  close(probe);
  close(master);

  // Anything else is left as it is.
  scratch_.write("plain", "");
  h = dosOpen("PLAIN", kDosWrite);
  EXPECT_EQ(dosSetDeviceInfo(h, kDosRawDevice), 0);
  EXPECT_EQ(dosClose(h), 0);
}

// Inputs that must be files, and the output ----------------------------------

TEST_F(HandlesTest, OpenRegularRefusesFifosAndDevicesWithoutWaiting) {
  scratch_.write("plain.txt", "text");
  ASSERT_EQ(mkfifo(scratch_.at("fifo").c_str(), 0600), 0);  // no writer: a plain open waits
  ASSERT_EQ(mkdir(scratch_.at("dir").c_str(), 0700), 0);
  struct Case {
    std::string path;
    int16_t result;  // 1 for a handle
  } cases[] = {
      {"PLAIN.TXT", 1},
      {"FIFO", kDosNotRegular},
      {"C:\\dev\\null", kDosNotRegular},
      {"C:\\dev\\zero", kDosNotRegular},
      {"DIR", -1},
      {"MISSING", -1},
  };
  for (const Case& c : cases) {
    int16_t h = dosOpenRegular(c.path.c_str());
    if (c.result == 1) {
      EXPECT_GE(h, 5) << c.path;
      char buffer[8];
      EXPECT_EQ(dosRead(h, buffer, sizeof buffer), 4) << c.path;
      EXPECT_EQ(dosClose(h), 0);
    } else {
      EXPECT_EQ(h, c.result) << c.path;
    }
  }
}

TEST_F(HandlesTest, OutputIsTheFileOfTheExactNameAndIsEmptiedOnlyWhenAsked) {
  scratch_.write("Sub/OUT.PCL", "other case");
  scratch_.write("Sub/keep.pcl", "old listing");
  struct Case {
    const char* typed;
    const char* host;  // the file written, in the scratch directory
  } cases[] = {
      {"sub\\out.pcl", "Sub/out.pcl"},
      {"SUB/Out.Pcl", "Sub/Out.Pcl"},
      {"Sub/keep.pcl", "Sub/keep.pcl"},
  };
  for (const Case& c : cases) {
    int16_t h = dosOpenOutput(c.typed);
    ASSERT_GE(h, 5) << c.typed;
    DosFileId byHandle;
    DosFileId byPath;
    ASSERT_TRUE(dosHandleId(h, &byHandle));
    ASSERT_TRUE(dosPathId(dosAt(c.host).c_str(), &byPath));
    EXPECT_TRUE(byHandle == byPath) << c.typed;
    EXPECT_EQ(dosEmptyFile(h), 0);
    EXPECT_EQ(dosWrite(h, "new", 3), 3);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(readFile(scratch_.at(c.host)), "new") << c.typed;
  }
  EXPECT_EQ(readFile(scratch_.at("Sub/OUT.PCL")), "other case");
  // Opening does not empty: that waits for the checks.
  int16_t h = dosOpenOutput("Sub/keep.pcl");
  ASSERT_GE(h, 5);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(readFile(scratch_.at("Sub/keep.pcl")), "new");
  // No name, or a directory, is no output.
  for (const char* bad : {"Sub/", "Sub", "missing/x.pcl", "D:\\x.pcl"}) {
    EXPECT_EQ(dosOpenOutput(bad), -1) << bad;
  }
}

}  // namespace
