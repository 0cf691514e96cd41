// Expanding file specifications in a scratch tree: orders, duplicates,
// dates and times, the messages and the length limit.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "dos/dos.h"
#include "files/files.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// Spells a host path the DOS way: "C:" in front, "/" as "\" and ASCII lower case raised, so
// "/tmp/x" becomes "C:\TMP\X"; other bytes pass through unchanged.
std::string dosPathOf(const fs::path& host) {
  std::string result = "C:";
  for (char c : host.string()) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    result += c;
  }
  return result;
}

// What one expandFileSpecs call leaves behind; specs shows the argument strings after the call,
// because expandFileSpecs can rewrite them in place.
struct Expansion {
  std::string out;                 // console text
  std::vector<std::string> texts;  // FilesSlot in order
  std::vector<std::string> specs;  // the specifications afterwards
};

// Runs in <scratch>/work, which holds B.TXT, Mixed.Txt, a.txt, c.doc, a
// hidden .hidden.txt, a directory dir.txt and sub/z.txt.
class FileSpecsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetFileLists();
    std::error_code error;
    saved_ = fs::current_path(error);
    // The canonical form resolves any symbolic links, so work_ matches the directory that the code
    // under test reads as current.
    scratch_ = fs::canonical(dir_.path(), error);
    ASSERT_FALSE(error);
    for (const char* name : {"B.TXT", "Mixed.Txt", "a.txt", "c.doc", ".hidden.txt", "sub/z.txt"}) {
      dir_.write(std::string("work/") + name, name);
    }
    // A directory whose name matches "*.txt", so the tests can check that directories are skipped.
    fs::create_directories(scratch_ / "work" / "dir.txt", error);
    fs::current_path(scratch_ / "work", error);
    ASSERT_FALSE(error);
    // work_ ends in "\", so paths() can simply append names.
    work_ = dosPathOf(scratch_) + "\\WORK\\";
  }
  void TearDown() override {
    // The expanded entries live in the files slot; restoring them to the current list first lets
    // listFreeAll release them.
    listRestoreSlot(kFilesSlot);
    listFreeAll();
    resetFileLists();
    std::error_code error;
    fs::current_path(saved_, error);
  }

  // specs is taken by value and arguments point into those copies, so any in-place upper-casing
  // shows up in result.specs without touching the caller's strings.
  static Expansion expand(std::vector<std::string> specs, int16_t mode) {
    std::vector<char*> arguments;
    for (std::string& fileSpec : specs) arguments.push_back(fileSpec.data());
    // Frees the previous run's entries, then stores an empty list in the files slot before
    // expanding.
    listRestoreSlot(kFilesSlot);
    listFreeAll();
    listSaveSlot(kFilesSlot);
    ::testing::internal::CaptureStdout();
    expandFileSpecs(static_cast<int>(arguments.size()), arguments.data(), mode);
    // Flushes buffered stdout so every message reaches the capture before it is read back.
    std::fflush(stdout);
    Expansion result;
    result.out = ::testing::internal::GetCapturedStdout();
    for (FileEntry* e = listFirst(); e != nullptr; e = e->next) result.texts.push_back(e->text);
    for (char* fileSpec : arguments) result.specs.push_back(fileSpec);
    return result;
  }

  // Expected full DOS paths: work_ plus each name, e.g. "A.TXT" gives work_ + "A.TXT".
  std::vector<std::string> paths(std::initializer_list<const char*> names) const {
    std::vector<std::string> result;
    for (const char* name : names) result.push_back(work_ + name);
    return result;
  }

  ScratchDir dir_;
  fs::path saved_;
  fs::path scratch_;
  std::string work_;  // the work directory as a DOS path with its "\"
};

// The second "a.txt", "A.TXT" and "b.TXT" are dropped because those paths were already found, and
// every specification comes back upper-cased.
TEST_F(FileSpecsTest, UnsortedModesListEachPathOnceInSearchOrder) {
  for (int16_t mode : {0, 1}) {
    Expansion r = expand({"*.txt", "a.txt", "A.TXT", "sub\\*", "b.TXT"}, mode);
    EXPECT_EQ(r.out, "") << mode;
    // Host names in byte order: "B.TXT" < "Mixed.Txt" < "a.txt".
    EXPECT_EQ(r.texts, paths({"B.TXT", "MIXED.TXT", "A.TXT", "SUB\\Z.TXT"})) << mode;
    EXPECT_EQ(r.specs, (std::vector<std::string>{"*.TXT", "A.TXT", "A.TXT", "SUB\\*", "B.TXT"}));
  }
}

TEST_F(FileSpecsTest, AlphabetizeAllSortsTheWholeListAfterwards) {
  Expansion r = expand({"sub\\*.txt", "*.*"}, 1);
  EXPECT_EQ(r.texts, paths({"SUB\\Z.TXT", "B.TXT", "MIXED.TXT", "A.TXT", "C.DOC"}));
  // listSort works on the current list, so the slot is restored, sorted and saved again.
  listRestoreSlot(kFilesSlot);
  listSort();
  listSaveSlot(kFilesSlot);
  std::vector<std::string> sorted;
  for (FileEntry* e = listFirst(); e != nullptr; e = e->next) sorted.push_back(e->text);
  EXPECT_EQ(sorted, paths({"A.TXT", "B.TXT", "C.DOC", "MIXED.TXT", "SUB\\Z.TXT"}));
}

TEST_F(FileSpecsTest, AlphabetizePerSpecificationSortsEachOneAndKeepsDuplicates) {
  // Mode 2 sorts the matches of each specification but keeps repeats across specifications: A.TXT
  // appears three times, giving nine entries.
  Expansion r = expand({"*.txt", "a.txt", "sub\\*", "*.doc", "*.TXT"}, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.texts, paths({"A.TXT", "B.TXT", "MIXED.TXT", "A.TXT", "SUB\\Z.TXT", "C.DOC", "A.TXT",
                            "B.TXT", "MIXED.TXT"}));
  // Every entry has its own date/time pair; the scratch list is empty.
  listRestoreSlot(kFilesSlot);
  // Checks each pair of entries, so no two share one date/time block.
  for (FileEntry* e = listFirst(); e != nullptr; e = e->next) {
    ASSERT_NE(e->dateTime, nullptr) << e->text;
    for (FileEntry* other = e->next; other != nullptr; other = other->next) {
      EXPECT_NE(e->dateTime, other->dateTime);
    }
  }
  listRestoreSlot(kSpecSlot);
  EXPECT_EQ(listFirst(), nullptr);
  listRestoreSlot(kFilesSlot);
}

TEST_F(FileSpecsTest, DateAndTimeComeFromEachMatch) {
  const int64_t times[] = {981173106, 1262304000};  // 2001-02-03 04:05:06, 2010-01-01
  const char* names[] = {"a.txt", "B.TXT"};
  for (int i = 0; i < 2; ++i) {
    std::error_code error;
    fs::last_write_time(
        scratch_ / "work" / names[i],
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{times[i]}}),
        error);
    ASSERT_FALSE(error);
  }
  // The second "a.txt" is a duplicate in mode 0, so only two entries remain, in the order they
  // were given.
  Expansion r = expand({"a.txt", "b.txt", "a.txt"}, 0);
  ASSERT_EQ(r.texts, paths({"A.TXT", "B.TXT"}));
  listRestoreSlot(kFilesSlot);
  FileEntry* e = listFirst();
  for (int i = 0; i < 2; ++i, e = e->next) {
    uint16_t date;
    uint16_t time;
    // Both sides use the same packing, so the test compares whatever DOS date and time that call
    // produces for each set time.
    packDosDateTime(times[i], &date, &time);
    EXPECT_EQ(e->dateTime->date, date) << names[i];
    EXPECT_EQ(e->dateTime->time, time) << names[i];
  }
}

TEST_F(FileSpecsTest, MessagesForSpecificationsThatFindNothing) {
  // 97 + 4 = 101 characters, one more than the accepted 100.
  const std::string tooLong = std::string(97, 'x') + ".txt";
  struct Case {
    std::string fileSpec;
    std::string out;
  } cases[] = {
      {tooLong, "\nInvalid Path " + tooLong + "\n"},
      {"ab:x.txt", "\nInvalid Path AB:X.TXT\n"},
      {"d:x.txt", "\nInvalid Path D:X.TXT\n"},
      {"d:\\x.txt", "\nNo Files Match D:\\X.TXT\n"},
      {"nothing*.zz", "\nNo Files Match " + work_ + "NOTHING*.ZZ\n"},
      {"missing\\*.txt", "\nNo Files Match " + work_ + "MISSING\\*.TXT\n"},
      {"..\\work", "\nNo Files Match " + work_.substr(0, work_.size() - 1) + "\n"},
      {"dir.txt", "\nNo Files Match " + work_ + "DIR.TXT\n"},
      {".hidden*", "\nNo Files Match " + work_ + ".HIDDEN*\n"},
      {"%s%n", "\nNo Files Match " + work_ + "%S%N\n"},
  };
  for (const Case& c : cases) {
    Expansion r = expand({c.fileSpec}, 0);
    EXPECT_EQ(r.out, c.out) << c.fileSpec;
    EXPECT_TRUE(r.texts.empty()) << c.fileSpec;
  }
  // The run goes on with the next specification.
  Expansion r = expand({"zz", tooLong, "a.txt"}, 2);
  EXPECT_EQ(r.out, "\nNo Files Match " + work_ + "ZZ\n\nInvalid Path " + tooLong + "\n");
  EXPECT_EQ(r.texts, paths({"A.TXT"}));
  EXPECT_EQ(r.specs[1], tooLong);  // a refused one is not upper-cased
}

TEST_F(FileSpecsTest, HiddenFilesAndDirectoriesAreNeverListed) {
  // Neither .hidden.txt, dir.txt nor sub appears under any wildcard; dir.txt\* names the empty
  // directory's contents, so nothing matches.
  Expansion r = expand({"*", "*.*", "*.txt", "dir.txt\\*"}, 0);
  EXPECT_EQ(r.texts, paths({"B.TXT", "MIXED.TXT", "A.TXT", "C.DOC"}));
  EXPECT_EQ(r.out, "\nNo Files Match " + work_ + "DIR.TXT\\*\n");
}

TEST_F(FileSpecsTest, SpecificationOfExactly100CharactersIsAccepted) {
  // 96 + 4 = 100 characters is accepted; the "n"-prefixed 101-character name is refused as an
  // invalid path.
  const std::string name = std::string(96, 'n') + ".txt";
  dir_.write("work/" + name, "long");
  Expansion r = expand({name, "n" + name}, 0);
  EXPECT_EQ(r.out, "\nInvalid Path n" + name + "\n");
  std::string upper = std::string(96, 'N') + ".TXT";
  EXPECT_EQ(r.texts, std::vector<std::string>{work_ + upper});  // longer than 101: kept whole
  EXPECT_EQ(r.specs[0], upper);
}

}  // namespace
