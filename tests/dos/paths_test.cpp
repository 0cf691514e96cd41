// DOS paths on the host: drive C: as the root, names found ignoring case,
// no length limit, the current directory, delete and same-file checks.

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "dos/dos_host.h"
#include "dos_fixture.h"

namespace {

using PathsTest = DosTest;

TEST_F(PathsTest, ResolvesEachComponentIgnoringCase) {
  scratch_.write("Work/Sub/ReadMe.txt", "mixed");
  scratch_.write("Work/lower.txt", "lower");
  struct Case {
    const char* dos;  // relative to the scratch directory
    const char* host;
  } cases[] = {
      {"WORK\\SUB\\README.TXT", "Work/Sub/ReadMe.txt"},
      {"work/sub/readme.TXT", "Work/Sub/ReadMe.txt"},
      {"Work\\LOWER.TXT", "Work/lower.txt"},
      {"WORK\\\\SUB\\README.TXT", "Work/Sub/ReadMe.txt"},  // a doubled separator
      {"WORK\\NEW.TXT", "Work/NEW.TXT"},                   // missing last: as given
      {"WORK\\.\\SUB\\..\\LOWER.TXT", "Work/./Sub/../lower.txt"},
  };
  for (const Case& c : cases) {
    std::string host;
    ASSERT_TRUE(dosHostPath(dosAt(c.dos).c_str(), &host)) << c.dos;
    EXPECT_EQ(host, scratch_.at(c.host)) << c.dos;
    // Relative to the working directory, with and without the drive.
    ASSERT_TRUE(dosHostPath(c.dos, &host)) << c.dos;
    EXPECT_EQ(host, c.host) << c.dos;
    ASSERT_TRUE(dosHostPath((std::string("c:") + c.dos).c_str(), &host)) << c.dos;
    EXPECT_EQ(host, c.host) << c.dos;
  }
  EXPECT_EQ(readAll(dosAt("WORK\\SUB\\README.TXT")), "mixed");
}

TEST_F(PathsTest, ExactNameFirstElseFirstInByteOrder) {
  scratch_.write("abc", "lower");
  scratch_.write("ABC", "upper");
  scratch_.write("Abc", "mixed");
  std::string host;
  ASSERT_TRUE(dosHostPath("abc", &host));
  EXPECT_EQ(host, "abc");
  ASSERT_TRUE(dosHostPath("Abc", &host));
  EXPECT_EQ(host, "Abc");
  // "aBC" matches all three ignoring case; "ABC" comes first in byte order.
  ASSERT_TRUE(dosHostPath("aBC", &host));
  EXPECT_EQ(host, "ABC");
  EXPECT_EQ(readAll("aBc"), "upper");
}

// Names are found from a listing kept for the run; every change to the
// directory shows in the next lookup, whether it comes at once (in the same
// tick of the file system's clock) or later.
TEST_F(PathsTest, LookupsIgnoringCaseFollowChangesToTheDirectory) {
  for (int pause : {0, 80}) {
    SCOPED_TRACE(pause);
    const std::string dir = "d" + std::to_string(pause);
    auto resolve = [&](const char* name) {
      std::string host;
      if (!dosHostPath((dir + "\\" + name).c_str(), &host)) return std::string("<none>");
      return host.substr(dir.size() + 1);
    };
    auto settle = [&] { usleep(static_cast<useconds_t>(pause) * 1000); };
    scratch_.write(dir + "/note.txt", "x");
    settle();
    EXPECT_EQ(resolve("NOTE.TXT"), "note.txt");
    // A name that comes first in byte order appears.
    scratch_.write(dir + "/NOTE.txt", "y");
    EXPECT_EQ(resolve("NOTE.TxT"), "NOTE.txt");
    settle();
    // Both go; a new one in another case comes.
    ASSERT_EQ(unlink(scratch_.at(dir + "/NOTE.txt").c_str()), 0);
    ASSERT_EQ(
        rename(scratch_.at(dir + "/note.txt").c_str(), scratch_.at(dir + "/Note.Txt").c_str()), 0);
    EXPECT_EQ(resolve("NOTE.TXT"), "Note.Txt");
    settle();
    // A missing name keeps its spelling, and is found once it exists.
    EXPECT_EQ(resolve("NEW.TXT"), "NEW.TXT");
    scratch_.write(dir + "/new.txt", "z");
    EXPECT_EQ(resolve("NEW.TXT"), "new.txt");
    EXPECT_EQ(readAll(dir + "\\NEW.TXT"), "z");
  }
}

TEST_F(PathsTest, OtherDrivesAndMissingDirectoriesNameNothing) {
  scratch_.write("file.txt", "x");
  std::string host;
  for (const char* path : {"A:\\TMP\\FILE.TXT", "d:file.txt", "Z:\\"}) {
    EXPECT_FALSE(dosHostPath(path, &host)) << path;
    EXPECT_EQ(dosOpen(path, kDosRead), -1) << path;
    EXPECT_EQ(dosCreate(path, 0), -1) << path;
  }
  EXPECT_FALSE(dosHostPath("NODIR\\FILE.TXT", &host));
  EXPECT_FALSE(dosHostPath("FILE.TXT\\X", &host));  // a file is not a directory
  EXPECT_EQ(dosCreate("NODIR\\FILE.TXT", 0), -1);
  EXPECT_FALSE(scratch_.exists("NODIR"));
  ASSERT_TRUE(dosHostPath("C:\\", &host));
  EXPECT_EQ(host, "/");
  ASSERT_TRUE(dosHostPath("C:", &host));
  EXPECT_EQ(host, ".");
}

TEST_F(PathsTest, LongNamesAndPathsAreKeptWhole) {
  // Three directories of 200 characters and a file name of 150: far beyond
  // any DOS buffer.
  std::string dir = std::string(200, 'd');
  std::string name = std::string(150, 'f') + ".txt";
  std::string rel = dir + "1/" + dir + "2/" + dir + "3/" + name;
  scratch_.write(rel, "deep");
  std::string upper = rel;
  upcaseInPlace(upper.data());
  std::string host;
  ASSERT_TRUE(dosHostPath(dosAt(upper).c_str(), &host));
  EXPECT_EQ(host, scratch_.at(rel));
  EXPECT_EQ(readAll(dosAt(upper)), "deep");

  // The current directory as deep as that is given whole.
  ASSERT_EQ(chdir((dir + "1/" + dir + "2/" + dir + "3").c_str()), 0);
  std::string current;
  ASSERT_EQ(dosGetCurrentDir(0, &current), 0);
  EXPECT_GT(current.size(), 600u);
  EXPECT_EQ(current.substr(current.size() - 202), "\\" + dir + "3");
  EXPECT_EQ(readAll(name), "deep");
}

TEST_F(PathsTest, CurrentDriveAndDirectory) {
  EXPECT_EQ(dosGetCurrentDrive(), 2);
  char* real = realpath(scratch_.path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  std::string expected = dosPathOf(real).substr(3);  // without "C:\"
  std::free(real);
  std::string current;
  EXPECT_EQ(dosGetCurrentDir(0, &current), 0);
  EXPECT_EQ(current, expected);
  EXPECT_EQ(dosGetCurrentDir(3, &current), 0);
  EXPECT_EQ(current, expected);
  EXPECT_EQ(current.find('/'), std::string::npos);
  EXPECT_NE(current[0], '\\');
  for (int16_t drive : {1, 2, 4, 26}) {
    EXPECT_EQ(dosGetCurrentDir(drive, &current), kDosInvalidDrive) << drive;
  }
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(dosGetCurrentDir(0, &current), 0);
  EXPECT_EQ(current, "");
}

TEST_F(PathsTest, DeleteReportsDosErrorCodes) {
  scratch_.write("Gone.txt", "x");
  scratch_.write("dir/keep.txt", "x");
  EXPECT_EQ(dosDelete("GONE.TXT"), 0);
  EXPECT_FALSE(scratch_.exists("Gone.txt"));
  EXPECT_EQ(dosDelete("GONE.TXT"), kDosFileNotFound);
  EXPECT_EQ(dosDelete("NODIR\\GONE.TXT"), kDosPathNotFound);
  EXPECT_EQ(dosDelete("DIR"), kDosAccessDenied);  // a directory is not a file
  EXPECT_EQ(dosDelete("LPT1"), kDosAccessDenied);
  EXPECT_TRUE(scratch_.exists("dir/keep.txt"));
}

TEST_F(PathsTest, SameFileUnderAnySpelling) {
  scratch_.write("Out.lst", "x");
  scratch_.write("other.lst", "x");
  ASSERT_EQ(symlink("Out.lst", scratch_.at("link.lst").c_str()), 0);
  EXPECT_TRUE(dosSameFile("OUT.LST", dosAt("out.lst").c_str()));
  EXPECT_TRUE(dosSameFile("C:OUT.LST", "LINK.LST"));
  EXPECT_TRUE(dosSameFile(".\\OUT.LST", "out.lst"));
  EXPECT_FALSE(dosSameFile("OUT.LST", "OTHER.LST"));
  EXPECT_FALSE(dosSameFile("MISSING.LST", "MISSING.LST"));
  EXPECT_FALSE(dosSameFile("OUT.LST", "D:\\OUT.LST"));
  // A port is a device, never a file.
  setenv("FOLIAN_LPT2", scratch_.at("Out.lst").c_str(), 1);
  EXPECT_FALSE(dosSameFile("lpt2", "OUT.LST"));
}

TEST_F(PathsTest, PortNamesAreWholePathsInAnyCase) {
  struct Case {
    const char* path;
    int port;
  } cases[] = {{"LPT1", 1},  {"lpt2", 2},   {"Lpt3", 3},   {"LPT4", 0}, {"LPT0", 0},
               {"LPT1:", 0}, {"C:LPT1", 0}, {"\\LPT1", 0}, {"LPT", 0},  {"PRN", 0}};
  for (const Case& c : cases) EXPECT_EQ(portNumber(c.path), c.port) << c.path;
}

TEST(UpcaseTest, UpperCasesAsciiLettersOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"lpt1", "LPT1"}, {"", ""}, {"MiXeD.txt", "MIXED.TXT"}, {"\xe4z{", "\xe4Z{"}};
  for (const Case& c : cases) {
    char text[32];
    std::strcpy(text, c.in);
    EXPECT_EQ(upcaseInPlace(text), static_cast<int>(std::strlen(c.in))) << c.in;
    EXPECT_STREQ(text, c.out);
  }
}

}  // namespace
