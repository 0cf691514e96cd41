// Directory search: wildcards, case, what is never found, order, long
// names, the packed date and time of a match, and the error codes.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "dos_fixture.h"

namespace {

class SearchTest : public DosTest {
 protected:
  // Every name a search for `pattern` finds, in order; "<N>" for an error N.
  std::vector<std::string> findAll(const std::string& pattern) {
    std::vector<std::string> names;
    FindRecord record;
    int16_t result = dosFindFirst(pattern.c_str(), &record, 0);
    if (result != 0) return {"<" + std::to_string(result) + ">"};
    do names.push_back(record.name);
    while (dosFindNext(&record) == 0);
    return names;
  }
  using Names = std::vector<std::string>;
};

TEST_F(SearchTest, WildcardsIgnoreCaseAndComeInByteOrder) {
  for (const char* name : {"b.txt", "A.TXT", "a.c", "Makefile", "readme", "x.tar.gz", "ab"}) {
    scratch_.write(name, name);
  }
  struct Case {
    const char* pattern;
    Names found;
  } cases[] = {
      {"*.*", {"A.TXT", "Makefile", "a.c", "ab", "b.txt", "readme", "x.tar.gz"}},
      {"*", {"A.TXT", "Makefile", "a.c", "ab", "b.txt", "readme", "x.tar.gz"}},
      {"*.TXT", {"A.TXT", "b.txt"}},
      {"?.*", {"A.TXT", "a.c", "b.txt", "x.tar.gz"}},
      {"??", {"ab"}},
      {"README.*", {"readme"}},  // ".*" also matches a name without a dot
      {"README", {"readme"}},
      {"MAKE*", {"Makefile"}},
      {"*.GZ", {"x.tar.gz"}},
      {"X.*", {"x.tar.gz"}},
      {"*E*", {"Makefile", "readme"}},
      {"A.?", {"a.c"}},
      {"*.", {}},
      {"NONE.*", {}},
  };
  for (const Case& c : cases) {
    Names expected = c.found.empty() ? Names{"<18>"} : c.found;
    EXPECT_EQ(findAll(c.pattern), expected) << c.pattern;
    EXPECT_EQ(findAll(dosAt(c.pattern)), expected) << c.pattern;
  }
}

TEST_F(SearchTest, OnlyRegularFilesAreFound) {
  scratch_.write("plain.txt", "x");
  scratch_.write(".hidden.txt", "x");
  scratch_.write("sub.txt/inner.txt", "x");  // a directory named like a file
  ASSERT_EQ(symlink("plain.txt", scratch_.at("link.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub.txt", scratch_.at("dirlink.txt").c_str()), 0);
  ASSERT_EQ(symlink("missing", scratch_.at("dangling.txt").c_str()), 0);
  ASSERT_EQ(mkfifo(scratch_.at("fifo.txt").c_str(), 0600), 0);
  EXPECT_EQ(findAll("*.*"), (Names{"link.txt", "plain.txt"}));
  EXPECT_EQ(findAll(".*"), Names{"<18>"});
  // A hidden name is found when named in full, never by a pattern.
  EXPECT_EQ(findAll(".HIDDEN.TXT"), Names{".hidden.txt"});
  EXPECT_EQ(findAll(".HIDDEN.*"), Names{"<18>"});
  EXPECT_EQ(findAll("?HIDDEN.TXT"), Names{"<18>"});
  EXPECT_EQ(findAll(".."), Names{"<18>"});
  EXPECT_EQ(findAll("SUB.TXT\\*.*"), Names{"inner.txt"});
}

TEST_F(SearchTest, NamesGivenInFullFindWhatAPatternFindsAndFollowChanges) {
  // A name without wildcards is looked up in the listing kept for the run;
  // it must find what a pattern, which reads the directory, finds.
  for (const char* name : {"Notes.txt", "NOTES.TXT", "notes.txt", "other.txt"}) {
    scratch_.write(name, name);
  }
  ASSERT_EQ(mkdir(scratch_.at("notes.TXT").c_str(), 0700), 0);  // not a file
  const Names all = {"NOTES.TXT", "Notes.txt", "notes.txt"};
  EXPECT_EQ(findAll("NOTES.TX?"), all);
  EXPECT_EQ(findAll("notes.txt"), all);
  EXPECT_EQ(findAll(dosAt("Notes.Txt")), all);
  // Changes made after a lookup are seen by the next one.
  ASSERT_EQ(unlink(scratch_.at("Notes.txt").c_str()), 0);
  scratch_.write("new.txt", "x");
  EXPECT_EQ(findAll("NOTES.TXT"), (Names{"NOTES.TXT", "notes.txt"}));
  EXPECT_EQ(findAll("NEW.TXT"), Names{"new.txt"});
  EXPECT_EQ(findAll("GONE.TXT"), Names{"<18>"});
}

TEST_F(SearchTest, LongNamesAreFoundInFull) {
  std::string name = std::string(120, 'L') + ".listing";
  scratch_.write(name, "x");
  EXPECT_EQ(findAll("*.LISTING"), Names{name});
  EXPECT_EQ(findAll(std::string(120, 'l') + ".*"), Names{name});
}

TEST_F(SearchTest, MissingDirectoryAndOtherDrive) {
  scratch_.write("dir/a.txt", "x");
  EXPECT_EQ(findAll("NODIR\\*.*"), Names{"<3>"});
  EXPECT_EQ(findAll(dosAt("NODIR\\*.*")), Names{"<3>"});
  EXPECT_EQ(findAll("D:\\*.*"), Names{"<3>"});
  EXPECT_EQ(findAll("DIR\\NONE.TXT"), Names{"<18>"});
  EXPECT_EQ(findAll("Dir/A.TXT"), Names{"a.txt"});
  EXPECT_EQ(findAll("C:DIR\\*.TXT"), Names{"a.txt"});
}

TEST_F(SearchTest, RecordCarriesSizeAndPackedModificationTime) {
  scratch_.write("dated.txt", std::string(1234, 'x'));
  struct tm local = {};
  local.tm_year = 1994 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 1;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 31;
  local.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, scratch_.at("dated.txt").c_str(), times, 0), 0);
  FindRecord record;
  ASSERT_EQ(dosFindFirst("DATED.TXT", &record, 0), 0);
  EXPECT_EQ(record.size, 1234u);
  EXPECT_EQ(record.date, 0x1C21);                       // 1994-01-01
  EXPECT_EQ(record.time, (13 << 11) | (45 << 5) | 15);  // 13:45:30
  EXPECT_EQ(dosFindNext(&record), kDosNoMoreFiles);
  EXPECT_EQ(dosFindNext(&record), kDosNoMoreFiles);
}

TEST_F(SearchTest, FileRemovedDuringSearchIsPassedOver) {
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) scratch_.write(name, "x");
  FindRecord record;
  ASSERT_EQ(dosFindFirst("*.TXT", &record, 0), 0);
  EXPECT_EQ(record.name, "1.txt");
  ASSERT_EQ(unlink(scratch_.at("2.txt").c_str()), 0);
  ASSERT_EQ(dosFindNext(&record), 0);
  EXPECT_EQ(record.name, "3.txt");
  EXPECT_EQ(dosFindNext(&record), kDosNoMoreFiles);
}

}  // namespace
