// Repository facts read from scratch repositories made by git: each file's
// last commit, the checked-out revision with its "+", the changed lines
// against a revision, and that a repository's configuration runs nothing.

#include "repo/repo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/git_repo.h"
#include "support/run.h"

namespace {

std::string numbered(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

class RepoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // libgit2 reads the user's configuration from HOME: the scratch one.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr ? value : "", value != nullptr});
    }
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path() + "/.config").c_str(), 1);
  }
  void TearDown() override {
    repoRelease();
    for (const Saved& s : saved_) {
      if (s.set) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }

  ScratchDir dir;

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved_;
};

TEST_F(RepoTest, LastCommitAndRevisionOfCommittedChangedNewAndOutsideFiles) {
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/A.TXT", "a\n");
  dir.write("proj/B.TXT", "b\n");
  dir.write("proj/sub/C.TXT", "c\n");
  const std::string first = repo.commit("first", {"Ann Author", "2024-01-02T10:00:00+0000"});
  dir.write("proj/B.TXT", "b changed\n");
  // Late in the evening west of Greenwich: already the next day in UTC.
  const std::string second = repo.commit("second", {"Bob Builder", "2024-02-03T23:30:00-0500"});
  dir.write("proj/D.TXT", "d\n");
  const std::string third = repo.commit("third", {"Cy Z\xc3\xa9ro", "2024-03-04T08:00:00+0100"});
  dir.write("proj/A.TXT", "a changed, not committed\n");  // changed in the working tree
  dir.write("proj/D.TXT", "d staged\n");
  repo.git({"add", "D.TXT"});         // changed in the index only
  dir.write("proj/N.TXT", "new\n");   // never committed
  dir.write("OUT.TXT", "outside\n");  // in no repository

  const std::vector<std::string> paths = {dir.at("proj/A.TXT"),     dir.at("proj/B.TXT"),
                                          dir.at("proj/sub/C.TXT"), dir.at("proj/D.TXT"),
                                          dir.at("proj/N.TXT"),     dir.at("OUT.TXT")};
  const std::vector<RepoFileFacts> facts = repoFileFacts(paths);
  ASSERT_EQ(facts.size(), paths.size());
  struct Expected {
    bool inRepository;
    std::string hash, date, author, revision;
  } expected[] = {
      {true, first, "2024-01-02", "Ann Author", third + "+"},
      {true, second, "2024-02-03", "Bob Builder", third},
      {true, first, "2024-01-02", "Ann Author", third},
      {true, third, "2024-03-04", "Cy Z\xc3\xa9ro", third + "+"},
      {true, "", "", "", third + "+"},
      {false, "", "", "", ""},
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(facts[i].inRepository, expected[i].inRepository) << paths[i];
    EXPECT_EQ(facts[i].commitHash, expected[i].hash) << paths[i];
    EXPECT_EQ(facts[i].commitDate, expected[i].date) << paths[i];
    EXPECT_EQ(facts[i].commitAuthor, expected[i].author) << paths[i];
    EXPECT_EQ(facts[i].revision, expected[i].revision) << paths[i];
  }
}

TEST_F(RepoTest, AMergeThatTookAFileFromOneSideDidNotChangeIt) {
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/F.TXT", "f\n");
  dir.write("proj/G.TXT", "g\n");
  repo.commit("base", {"Ann", "2024-01-01T10:00:00+0000"});
  repo.git({"checkout", "-q", "-b", "side"});
  dir.write("proj/F.TXT", "f on the side\n");
  const std::string side = repo.commit("side", {"Sid", "2024-01-02T10:00:00+0000"});
  repo.git({"checkout", "-q", "main"});
  dir.write("proj/G.TXT", "g on main\n");
  const std::string onMain = repo.commit("main", {"Mo", "2024-01-03T10:00:00+0000"});
  repo.git({"merge", "-q", "--no-ff", "--no-edit", "side"}, {"Meg", "2024-01-04T10:00:00+0000"});

  const std::vector<RepoFileFacts> facts =
      repoFileFacts({dir.at("proj/F.TXT"), dir.at("proj/G.TXT")});
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts[0].commitHash, side);
  EXPECT_EQ(facts[0].commitAuthor, "Sid");
  EXPECT_EQ(facts[1].commitHash, onMain);
  EXPECT_EQ(facts[1].revision, repo.shortHash("HEAD"));
}

TEST_F(RepoTest, ChangedLinesAgainstTheCheckedOutCommitAndAnOlderOne) {
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/L.TXT", numbered(1, 10));
  repo.commit("ten lines");
  repo.git({"tag", "v1"});
  // Line 3 changed, line 5 deleted, a line added after line 7, lines 9
  // and 10 deleted at the end.
  dir.write("proj/L.TXT", "line 1\nline 2\nline three\nline 4\nline 6\nline 7\nadded\nline 8\n");
  repo.commit("edited");
  // Uncommitted: the first line.
  dir.write("proj/L.TXT", "LINE 1\nline 2\nline three\nline 4\nline 6\nline 7\nadded\nline 8\n");

  const std::vector<RepoLineMark> againstHead = {{1, kRepoLineChanged}};
  const std::vector<RepoLineMark> againstV1 = {{1, kRepoLineChanged},
                                               {3, kRepoLineChanged},
                                               {5, kRepoDeletedBefore},
                                               {7, kRepoLineChanged},
                                               {9, kRepoDeletedBefore}};
  struct Case {
    const char* revision;
    const std::vector<RepoLineMark>* marks;
  } cases[] = {{"", &againstHead},
               {"HEAD", &againstHead},
               {"main", &againstHead},
               {"v1", &againstV1},
               {"HEAD~1", &againstV1}};
  for (const Case& c : cases) {
    const RepoLineChanges changes = repoLineChanges(dir.at("proj/L.TXT"), c.revision);
    ASSERT_EQ(changes.status, RepoLineChanges::Status::Compared) << c.revision;
    EXPECT_FALSE(changes.allNew) << c.revision;
    ASSERT_EQ(changes.marks.size(), c.marks->size()) << c.revision;
    for (size_t i = 0; i < changes.marks.size(); ++i) {
      EXPECT_EQ(changes.marks[i].line, (*c.marks)[i].line) << c.revision << " #" << i;
      EXPECT_EQ(changes.marks[i].flags, (*c.marks)[i].flags) << c.revision << " #" << i;
    }
  }
}

TEST_F(RepoTest, ReplacingLinesByFewerMarksTheRestDeleted) {
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/L.TXT", numbered(1, 6));
  repo.commit("six lines");
  dir.write("proj/L.TXT", "line 1\none for three\nline 5\nline 6\n");
  const RepoLineChanges changes = repoLineChanges(dir.at("proj/L.TXT"), "");
  ASSERT_EQ(changes.marks.size(), 2u);
  EXPECT_EQ(changes.marks[0].line, 2u);
  EXPECT_EQ(changes.marks[0].flags, kRepoLineChanged);
  EXPECT_EQ(changes.marks[1].line, 3u);
  EXPECT_EQ(changes.marks[1].flags, kRepoDeletedBefore);
}

TEST_F(RepoTest, NewIgnoredOutsideAndUnknownRevisions) {
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/.gitignore", "*.LOG\n");
  dir.write("proj/K.TXT", "kept\n");
  repo.commit("first");
  dir.write("proj/N.TXT", "new\n");
  dir.write("proj/X.LOG", "ignored\n");
  dir.write("OUT.TXT", "outside\n");

  for (const char* name : {"proj/N.TXT", "proj/X.LOG"}) {
    const RepoLineChanges changes = repoLineChanges(dir.at(name), "");
    EXPECT_EQ(changes.status, RepoLineChanges::Status::Compared) << name;
    EXPECT_TRUE(changes.allNew) << name;
  }
  const RepoLineChanges kept = repoLineChanges(dir.at("proj/K.TXT"), "");
  EXPECT_EQ(kept.status, RepoLineChanges::Status::Compared);
  EXPECT_FALSE(kept.allNew);
  EXPECT_TRUE(kept.marks.empty());

  EXPECT_EQ(repoLineChanges(dir.at("OUT.TXT"), "").status,
            RepoLineChanges::Status::NotInRepository);
  std::string error;
  EXPECT_TRUE(repoRevisionKnown(dir.at("OUT.TXT"), "nosuch", &error));

  const RepoLineChanges bad = repoLineChanges(dir.at("proj/K.TXT"), "nosuch");
  EXPECT_EQ(bad.status, RepoLineChanges::Status::BadRevision);
  EXPECT_FALSE(bad.error.empty());
  EXPECT_FALSE(repoRevisionKnown(dir.at("proj/K.TXT"), "nosuch", &error));
  EXPECT_NE(error.find("nosuch"), std::string::npos) << error;
  EXPECT_TRUE(repoRevisionKnown(dir.at("proj/K.TXT"), "main", &error));
}

// The marks follow git's own diff of the same edit: random insertions,
// deletions and changes, at the start and the end too, with and without a
// final line end, read back from `git diff -U0` and reduced by the same
// rules. Small files, and files of thousands of lines with many edits, a
// line longer than the comparison's pieces and runs of edits close
// together (so the comparison beside the printing reads the stored content
// in pieces and diffs windows of several sizes).
TEST_F(RepoTest, MarksAgreeWithGitsDiffForRandomEdits) {
  struct Shape {
    int lines;
    int rounds;
    unsigned mostEdits;
    size_t longLineAt;  // 0: none
  } shapes[] = {{120, 40, 6, 0}, {4000, 8, 80, 1500}};
  unsigned state = 12345;
  auto next = [&state](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  for (const Shape& shape : shapes) {
    ScratchRepo repo(dir.at("proj" + std::to_string(shape.lines)));
    std::vector<std::string> base;
    for (int i = 1; i <= shape.lines; ++i) base.push_back("line " + std::to_string(i));
    if (shape.longLineAt != 0) base[shape.longLineAt] += std::string(100000, 'x');
    std::string text;
    for (const std::string& line : base) text += line + "\n";
    const std::string file = "proj" + std::to_string(shape.lines) + "/F.TXT";
    dir.write(file, text);
    repo.commit("base");
    for (int round = 0; round < shape.rounds; ++round) {
      SCOPED_TRACE(std::to_string(shape.lines) + " lines, round " + std::to_string(round));
      std::vector<std::string> lines = base;
      const unsigned edits = 1 + next(shape.mostEdits);
      size_t lastAt = 0;
      for (unsigned e = 0; e < edits && !lines.empty(); ++e) {
        size_t at = round % 5 == 0 ? (e % 2 == 0 ? 0 : lines.size() - 1)
                                   : next(static_cast<unsigned>(lines.size()));
        // Now and then an edit a few lines from the last one's place.
        if (e > 0 && round % 2 == 1 && next(2) == 0)
          at = std::min(lastAt + next(6), lines.size() - 1);
        lastAt = at;
        const unsigned count = 1 + next(3);
        switch (next(3)) {
          case 0:  // insert
            for (unsigned k = 0; k < count; ++k)
              lines.insert(lines.begin() + static_cast<long>(at), "new " + std::to_string(round) +
                                                                      "." + std::to_string(e) +
                                                                      "." + std::to_string(k));
            break;
          case 1:  // delete
            for (unsigned k = 0; k < count && at < lines.size(); ++k)
              lines.erase(lines.begin() + static_cast<long>(at));
            break;
          default:  // change
            for (size_t k = at; k < at + count && k < lines.size(); ++k) lines[k] += " changed";
            break;
        }
      }
      std::string edited;
      for (size_t i = 0; i < lines.size(); ++i) {
        edited += lines[i];
        if (i + 1 < lines.size() || round % 3 != 1)
          edited += "\n";  // now and then no final line end
      }
      dir.write(file, edited);

      // git's hunks: "@@ -a[,b] +c[,d] @@".
      std::vector<RepoLineMark> expected;
      std::istringstream diff(repo.git({"diff", "-U0", "--no-color", "HEAD", "--", "F.TXT"}).out);
      for (std::string line; std::getline(diff, line);) {
        if (line.rfind("@@ -", 0) != 0) continue;
        unsigned a = 0, b = 1, c = 0, d = 1;
        const size_t plus = line.find(" +");
        std::sscanf(line.c_str() + 4, "%u,%u", &a, &b);
        if (line.substr(4, plus - 4).find(',') == std::string::npos) b = 1;
        std::sscanf(line.c_str() + plus + 2, "%u,%u", &c, &d);
        const std::string newPart = line.substr(plus + 2, line.find(" @@") - plus - 2);
        if (newPart.find(',') == std::string::npos) d = 1;
        for (unsigned k = 0; k < d; ++k) expected.push_back({c + k, kRepoLineChanged});
        if (d == 0 && b > 0) expected.push_back({c + 1, kRepoDeletedBefore});
        if (d > 0 && b > d) expected.push_back({c + d, kRepoDeletedBefore});
      }
      std::sort(expected.begin(), expected.end(),
                [](const RepoLineMark& x, const RepoLineMark& y) { return x.line < y.line; });
      std::vector<RepoLineMark> joined;
      for (const RepoLineMark& m : expected) {
        if (!joined.empty() && joined.back().line == m.line) {
          joined.back().flags = static_cast<uint8_t>(joined.back().flags | m.flags);
        } else {
          joined.push_back(m);
        }
      }
      const RepoLineChanges changes = repoLineChanges(dir.at(file), "");
      ASSERT_EQ(changes.marks.size(), joined.size());
      for (size_t i = 0; i < joined.size(); ++i) {
        EXPECT_EQ(changes.marks[i].line, joined[i].line) << "#" << i;
        EXPECT_EQ(changes.marks[i].flags, joined[i].flags) << "#" << i;
      }
    }
  }
}

// The comparison beside the printing hands over each line's marks once
// final: asked line by line it gives the marks of the whole comparison,
// never a line asked for unknown; one given up halfway ends cleanly.
TEST_F(RepoTest, MarksHandedOverAsTheLinesPrint) {
  ScratchRepo repo(dir.at("proj"));
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + "\n";
  dir.write("proj/S.TXT", text);
  repo.commit("base");
  std::string edited;
  for (int i = 1; i <= 20000; ++i) {
    if (i % 997 == 0) continue;  // deleted
    edited += "line " + std::to_string(i) + (i % 501 == 0 ? " changed\n" : "\n");
    if (i % 1499 == 0) edited += "inserted\n";
  }
  dir.write("proj/S.TXT", edited);
  const RepoLineChanges whole = repoLineChanges(dir.at("proj/S.TXT"), "");
  ASSERT_FALSE(whole.marks.empty());

  RepoLineChangeStart start = repoStartLineChanges(dir.at("proj/S.TXT"), "");
  ASSERT_EQ(start.status, RepoLineChanges::Status::Compared);
  ASSERT_NE(start.stream, nullptr);
  std::vector<RepoLineMark> marks;
  uint32_t known = 0;
  for (uint32_t line = 1; known != UINT32_MAX; line += 7) {
    known = start.stream->waitThrough(line, &marks);
    ASSERT_GE(known, line);
    for (const RepoLineMark& m : marks) ASSERT_LE(m.line, known);
  }
  ASSERT_EQ(marks.size(), whole.marks.size());
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(marks[i].line, whole.marks[i].line) << i;
    EXPECT_EQ(marks[i].flags, whole.marks[i].flags) << i;
  }
  RepoLineChangeStart halfway = repoStartLineChanges(dir.at("proj/S.TXT"), "");
  std::vector<RepoLineMark> some;
  EXPECT_GE(halfway.stream->waitThrough(100, &some), 100u);
  halfway.stream.reset();
}

// A file too large to hold twice in memory is left uncompared, told from
// its size alone (a sparse file: nothing is read).
TEST_F(RepoTest, AFileLargerThanTheLimitIsNotCompared) {
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/BIG.LOG", "small\n");
  repo.commit("small");
  std::filesystem::resize_file(dir.at("proj/BIG.LOG"), kRepoLargestCompared + 1);
  EXPECT_EQ(repoLineChanges(dir.at("proj/BIG.LOG"), "").status, RepoLineChanges::Status::TooLarge);
}

// The repository's text filters apply as git applies them: a CR LF file
// whose lines Git keeps with LF is unchanged; a file with NUL bytes is
// still compared line by line.
TEST_F(RepoTest, TextFiltersAndBinaryLookingFiles) {
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/.gitattributes", "*.TXT text eol=crlf\n");
  dir.write("proj/W.TXT", "one\r\ntwo\r\nthree\r\n");
  dir.write("proj/BIN.DAT", std::string("a\0b\nsame\nlast\n", 14));
  repo.commit("first");
  EXPECT_NE(repo.git({"cat-file", "-p", "HEAD:W.TXT"}).out, "one\r\ntwo\r\nthree\r\n");

  const RepoLineChanges crlf = repoLineChanges(dir.at("proj/W.TXT"), "");
  EXPECT_EQ(crlf.status, RepoLineChanges::Status::Compared);
  EXPECT_TRUE(crlf.marks.empty());

  dir.write("proj/BIN.DAT", std::string("a\0b\nsame\nLAST\n", 14));
  const RepoLineChanges binary = repoLineChanges(dir.at("proj/BIN.DAT"), "");
  ASSERT_EQ(binary.marks.size(), 1u);
  EXPECT_EQ(binary.marks[0].line, 3u);
}

// A repository is a stranger's: the commands its configuration and
// attributes name for git (a file system monitor, filter drivers, an
// external diff, a pager) are never run.
TEST_F(RepoTest, ARepositorysConfigurationRunsNothing) {
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/A.TXT", "a\n");
  repo.commit("first");
  const std::string touch = "touch " + dir.at("RAN-");
  dir.write("proj/.git/config",
            readFile(dir.at("proj/.git/config")) + "[core]\n\tfsmonitor = " + touch +
                "fsmonitor\n\tpager = " + touch + "pager\n[filter \"evil\"]\n\tclean = " + touch +
                "clean\n\tsmudge = " + touch + "smudge\n\tprocess = " + touch +
                "process\n\trequired = true\n[diff]\n\texternal = " + touch + "diff\n");
  dir.write("proj/.gitattributes", "* filter=evil diff=evil\n");
  dir.write("proj/A.TXT", "a changed\n");

  const std::vector<RepoFileFacts> facts = repoFileFacts({dir.at("proj/A.TXT")});
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_TRUE(facts[0].inRepository);
  const RepoLineChanges changes = repoLineChanges(dir.at("proj/A.TXT"), "");
  EXPECT_EQ(changes.status, RepoLineChanges::Status::Compared);
  // The filter is left out, not obeyed: the file is compared as it is.
  ASSERT_EQ(changes.marks.size(), 1u);
  EXPECT_EQ(changes.marks[0].line, 1u);
  for (const char* what : {"fsmonitor", "pager", "clean", "smudge", "process", "diff"}) {
    EXPECT_FALSE(dir.exists(std::string("RAN-") + what)) << what;
  }
}

}  // namespace
