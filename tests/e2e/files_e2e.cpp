// End to end: which files a dry run prints, in which order, and the
// messages for specifications that find nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/run.h"

namespace {

// The DOS spelling of the scratch directory: C:, backslashes, upper case.
std::string dosPathOf(const std::string& host) {
  std::error_code error;
  std::string result = "C:";
  for (char c : std::filesystem::canonical(host, error).string()) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    result += c;
  }
  return result;
}

// The paths of the "Printing" lines, in order.
std::vector<std::string> printed(const std::string& out) {
  std::vector<std::string> paths;
  const std::string mark = "\nPrinting ";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    size_t start = at + mark.size();
    paths.push_back(out.substr(start, out.find('\n', start) - start));
  }
  return paths;
}

// B.TXT, Mixed.Txt, a.txt, c.doc, a hidden .hidden.txt, a directory
// dir.txt and sub/z.txt.
class FilesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"B.TXT", "Mixed.Txt", "a.txt", "c.doc", ".hidden.txt", "sub/z.txt",
                             "dir.txt/inner.txt"}) {
      dir_.write(name, std::string(name) + "\r\n");
    }
    base_ = dosPathOf(dir_.path()) + "\\";
  }

  // A dry run, with `options` after /O, over the specifications `args`.
  CommandResult run(const std::vector<std::string>& args,
                    const std::vector<std::string>& options = {}) {
    std::vector<std::string> all = {"/O"};
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), args.begin(), args.end());
    return runCommand(folianExe(), all, {.cwd = dir_.path()});
  }

  std::vector<std::string> paths(std::initializer_list<const char*> names) const {
    std::vector<std::string> result;
    for (const char* name : names) result.push_back(base_ + name);
    return result;
  }

  ScratchDir dir_;
  std::string base_;  // the scratch directory as a DOS path with its "\"
};

TEST_F(FilesEndToEnd, PrintsEachFileOnceInSearchOrder) {
  CommandResult r = run({"*.txt", "a.txt", "A.TXT", "sub\\*", "SUB/Z.TXT", "b.*"});
  EXPECT_EQ(r.status, 0);
  // Host names in byte order ("B.TXT" < "Mixed.Txt" < "a.txt"); hidden
  // files and directories are never printed.
  EXPECT_EQ(printed(r.out), paths({"B.TXT", "MIXED.TXT", "A.TXT", "SUB\\Z.TXT"}));
  EXPECT_NE(r.out.find("\n4 Files Printed "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Match"), std::string::npos) << r.out;
}

// A file named twice is printed once without /Z and with /ZA, twice with
// /ZF; /ZA sorts the whole list, /ZF each specification's matches.
TEST_F(FilesEndToEnd, AlphabetizeOrders) {
  const std::vector<std::string> specs = {"sub\\*", "*.*", "a.txt", "mixed.txt"};
  struct Case {
    const char* option;
    std::vector<std::string> files;
  } cases[] = {
      {nullptr, paths({"SUB\\Z.TXT", "B.TXT", "MIXED.TXT", "A.TXT", "C.DOC"})},
      {"/ZA", paths({"A.TXT", "B.TXT", "C.DOC", "MIXED.TXT", "SUB\\Z.TXT"})},
      {"/ZF", paths({"SUB\\Z.TXT", "A.TXT", "B.TXT", "C.DOC", "MIXED.TXT", "A.TXT", "MIXED.TXT"})},
  };
  for (const Case& c : cases) {
    CommandResult r = c.option ? run(specs, {c.option}) : run(specs);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(printed(r.out), c.files) << (c.option ? c.option : "none");
  }
}

TEST_F(FilesEndToEnd, AbsoluteAndRelativeSpecificationsMeet) {
  std::error_code error;
  std::string absolute = std::filesystem::canonical(dir_.path(), error).string() + "/A.TXT";
  CommandResult r = run({"sub\\..\\a.txt", absolute, ".\\c.doc", "sub\\.\\z.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(printed(r.out), paths({"A.TXT", "C.DOC", "SUB\\Z.TXT"}));
}

TEST_F(FilesEndToEnd, SpecificationsThatFindNothingAreReportedAndSkipped) {
  const std::string tooLong = std::string(97, 'x') + ".txt";
  CommandResult r =
      run({"zz*.q", tooLong, "x:foo", "x:\\foo", "dir.txt", ".hidden.*", "ab:c", "a.txt"});
  EXPECT_EQ(r.status, 0);
  const std::string messages =
      "\nNo Files Match " + base_ + "ZZ*.Q\n" + "\nInvalid Path " + tooLong + "\n" +
      "\nInvalid Path X:FOO\n" + "\nNo Files Match X:\\FOO\n" + "\nNo Files Match " + base_ +
      "DIR.TXT\n" + "\nNo Files Match " + base_ + ".HIDDEN.*\n" + "\nInvalid Path AB:C\n";
  EXPECT_NE(r.out.find(messages), std::string::npos) << r.out;
  EXPECT_EQ(printed(r.out), paths({"A.TXT"}));
}

TEST_F(FilesEndToEnd, NothingFoundPrintsNothing) {
  CommandResult r = run({"none*.q"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nNo Files Match " + base_ + "NONE*.Q\n"), std::string::npos) << r.out;
  EXPECT_TRUE(printed(r.out).empty());
  EXPECT_NE(r.out.find("\n0 Files Printed "), std::string::npos) << r.out;
}

// A directory of many lower-case names (each found again ignoring case
// when it is opened): every file prints, in order, with its own text.
TEST_F(FilesEndToEnd, ManyLowerCaseFilesAllPrintInOrder) {
  ScratchDir many;
  const int kFiles = 3000;
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "f%05d.txt", i);
    many.write(name, "text of " + std::string(name) + "\r\n");
  }
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "/T", "f*.txt"}, {.cwd = many.path()});
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  std::vector<std::string> lines = printed(r.out);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kFiles));
  std::string pcl = many.read("OUT.PCL");
  size_t at = 0;
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "f%05d.txt", i);
    size_t next = pcl.find("text of " + std::string(name), at);
    ASSERT_NE(next, std::string::npos) << name;
    at = next;
  }
}

TEST_F(FilesEndToEnd, LongNamesArePrintedWhole) {
  const std::string name = std::string(96, 'l') + ".txt";  // 100 characters
  dir_.write(name, "long\r\n");
  CommandResult r = run({name, "l" + name});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nInvalid Path l" + name + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(printed(r.out), std::vector<std::string>{base_ + std::string(96, 'L') + ".TXT"});
}

}  // namespace
