// Normalising file specifications against a known working directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "files/files.h"
#include "support/run.h"

namespace {

// The DOS spelling of a host directory: C:, backslashes, upper case.
std::string dosPathOf(const std::filesystem::path& host) {
  std::string result = "C:";
  for (char c : host.string()) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    result += c;
  }
  return result;
}

// Runs each test in <scratch>/work/src and restores the working directory.
class NormalizePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    saved_ = std::filesystem::current_path(error);
    ASSERT_FALSE(error);
    scratch_ = std::filesystem::canonical(dir_.path(), error);
    ASSERT_FALSE(error);
    std::filesystem::create_directories(scratch_ / "work" / "src", error);
    ASSERT_FALSE(error);
    enter(scratch_ / "work" / "src");
    base_ = dosPathOf(scratch_);
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::current_path(saved_, error);
  }
  static void enter(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::current_path(path, error);
    ASSERT_FALSE(error) << path;
  }
  static std::string normalized(const char* fileSpec) {
    std::string result = "unchanged";
    int16_t status = normalizePath(fileSpec, &result);
    return status == 0 ? result : "error " + std::to_string(status);
  }

  ScratchDir dir_;
  std::filesystem::path saved_;
  std::filesystem::path scratch_;
  std::string base_;  // the scratch directory as a DOS path
};

TEST_F(NormalizePathTest, RelativeSpecificationsResolveDots) {
  struct Case {
    const char* fileSpec;
    std::string path;
  } cases[] = {
      {"..\\DOC\\*.TXT", base_ + "\\WORK\\DOC\\*.TXT"},
      {".\\*.C", base_ + "\\WORK\\SRC\\*.C"},
      {"...\\X", base_ + "\\X"},
      {"*.txt", base_ + "\\WORK\\SRC\\*.TXT"},
      {"sub/deeper\\file.txt", base_ + "\\WORK\\SRC\\SUB\\DEEPER\\FILE.TXT"},
      {"c:notes", base_ + "\\WORK\\SRC\\NOTES"},
      {"C:..\\NOTES", base_ + "\\WORK\\NOTES"},
      {"a\\.\\b\\..\\c", base_ + "\\WORK\\SRC\\A\\C"},
      {".hidden", base_ + "\\WORK\\SRC\\.HIDDEN"},  // not a dot run
      {"x..y", base_ + "\\WORK\\SRC\\X..Y"},
      // A dot run at the end leaves the directory with its backslash.
      {"sub\\..", base_ + "\\WORK\\SRC\\"},
      {".", base_ + "\\WORK\\SRC\\"},
      {"", base_ + "\\WORK\\SRC\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalized(c.fileSpec), c.path) << c.fileSpec;
}

TEST_F(NormalizePathTest, PathsFromTheRootAreCopiedAsWritten) {
  struct Case {
    const char* fileSpec;
    const char* path;
  } cases[] = {
      {"\\TMP\\..\\X", "C:\\TMP\\..\\X"},
      {"/tmp/./x.txt", "C:\\TMP\\.\\X.TXT"},
      {"c:\\a/b\\c.txt", "C:\\A\\B\\C.TXT"},
      {"C:/X", "C:\\X"},
      {"\\", "C:\\"},
      // A drive is not checked for a path from the root.
      {"d:\\notes", "D:\\NOTES"},
      {"a:/x", "A:\\X"},
      // A ":" first stands for the current drive; the rest is taken from
      // the root as it is.
      {":X", "C:\\X"},
      {":\\X", "C:\\\\X"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalized(c.fileSpec), c.path) << c.fileSpec;
}

TEST_F(NormalizePathTest, ClimbingStopsAtTheRoot) {
  enter("/tmp");
  EXPECT_EQ(normalized("..\\..\\X.TXT"), "C:\\X.TXT");
  enter(scratch_ / "work");
  EXPECT_EQ(normalized("..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\X.TXT"), "C:\\X.TXT");
  EXPECT_EQ(normalized(".........\\X.TXT"), "C:\\X.TXT");
  enter("/");
  EXPECT_EQ(normalized("X.TXT"), "C:\\X.TXT");
  EXPECT_EQ(normalized("..\\X.TXT"), "C:\\X.TXT");
}

TEST_F(NormalizePathTest, RefusedSpecifications) {
  struct Case {
    const char* fileSpec;
    const char* result;
  } cases[] = {
      // No current directory on another drive (nor below "A").
      {"D:NOTES", "error 15"},
      {"a:x.txt", "error 15"},
      {"@:X", "error 15"},
      {"1:X", "error 15"},
      // A ":" after the second character.
      {"AB:X", "error 3"},
      {"X.TXT:", "error 3"},
      {"\\dir\\c:x", "error 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalized(c.fileSpec), c.result) << c.fileSpec;
  std::string result = "unchanged";
  EXPECT_NE(normalizePath("AB:X", &result), 0);
  EXPECT_EQ(result, "unchanged");
}

// Host names (the folian command's): every ":" is part of a name; the
// refused DOS specifications above are ordinary paths here.
TEST_F(NormalizePathTest, HostNamesKeepTheirColons) {
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"a:x.txt", base_ + "\\WORK\\SRC\\A:X.TXT"},
      {"AB:X", base_ + "\\WORK\\SRC\\AB:X"},
      {"logs/10:30.log", base_ + "\\WORK\\SRC\\LOGS\\10:30.LOG"},
      {"../c:d/*.txt", base_ + "\\WORK\\C:D\\*.TXT"},
      {"/tmp/a:b", "C:\\TMP\\A:B"},
      {"notes.txt", base_ + "\\WORK\\SRC\\NOTES.TXT"},
  };
  for (const Case& c : cases) {
    std::string result;
    EXPECT_EQ(normalizeHostPath(c.name, &result), 0) << c.name;
    EXPECT_EQ(result, c.path) << c.name;
  }
}

// A deep working directory and a long relative part give the whole path,
// however far it goes beyond 101 characters.
TEST_F(NormalizePathTest, LongPathsAreKeptWhole) {
  std::string deep = std::string(60, 'd');
  std::error_code error;
  std::filesystem::create_directories(scratch_ / deep / deep, error);
  ASSERT_FALSE(error);
  enter(scratch_ / deep / deep);
  std::string fileSpec = std::string(96, 'n') + ".txt";
  std::string upperDeep(60, 'D');
  EXPECT_EQ(normalized(fileSpec.c_str()),
            base_ + "\\" + upperDeep + "\\" + upperDeep + "\\" + std::string(96, 'N') + ".TXT");
}

// Random specifications built from the characters that steer the rules:
// none may fail other than by a ":" or a drive, every result is an
// upper-case path with drive and backslashes, and a relative part never
// leaves "." or ".." components behind.
TEST_F(NormalizePathTest, RandomSpecificationsGiveWellFormedPaths) {
  const char pieces[] = {'.', '.', '.', '\\', '/', ':', 'a', 'Z', '_', '\xE9'};
  std::mt19937 random(99);
  for (int round = 0; round < 5000; ++round) {
    std::string fileSpec;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) fileSpec += pieces[random() % sizeof pieces];
    std::string path;
    int16_t status = normalizePath(fileSpec.c_str(), &path);
    size_t colon = fileSpec.find(':');
    if (colon != std::string::npos && colon > 1) {
      EXPECT_EQ(status, 3) << fileSpec;
      continue;
    }
    const bool otherDrive = colon == 1 && fileSpec[0] != 'c' && fileSpec[0] != 'C';
    const bool fromRoot =
        colon == 0 || fileSpec[colon == 1 ? 2 : 0] == '\\' || fileSpec[colon == 1 ? 2 : 0] == '/';
    if (otherDrive && !fromRoot) {
      EXPECT_EQ(status, 15) << fileSpec;
      continue;
    }
    ASSERT_EQ(status, 0) << fileSpec;
    ASSERT_GE(path.size(), 3u) << fileSpec;
    EXPECT_EQ(path.substr(1, 2), ":\\") << fileSpec;
    // The drive is the first character as written (upper-cased), any byte.
    EXPECT_EQ(path[0], colon == 1 ? (fileSpec[0] == 'a' ? 'A' : fileSpec[0]) : 'C') << fileSpec;
    EXPECT_EQ(path.find_first_of("/abcdefghijklmnopqrstuvwxyz", 1), std::string::npos) << fileSpec;
    if (!fromRoot) {
      EXPECT_EQ((path + "\\").find("\\.\\"), std::string::npos) << fileSpec << " " << path;
      EXPECT_EQ((path + "\\").find("\\..\\"), std::string::npos) << fileSpec << " " << path;
    }
  }
}

}  // namespace
