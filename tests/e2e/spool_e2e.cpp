// End to end: short-edge duplex in column format puts the held columns on
// the back side in mirror order, as a reader of the printed sheets sees it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

// The built-in font: 18 dots per character.
constexpr int kDotsPerChar = 18;

bool isTokenChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'; }

// Reads back where each marked text landed: the stream is cut into sides at
// every form feed; on each side every title ("PAGE..."), header line
// ("HDR...") and text line ("TEXT...") is described as
// "<kind><id>@<left>", where <left> is the character column of the frame it
// was printed in: from the text position command (ESC & a r <n> L) for text
// and header lines, from the title cursor (ESC * p <y> y <x> X) for titles.
std::vector<std::vector<std::string>> readSides(const std::string& pcl) {
  std::vector<std::vector<std::string>> sides(1);
  int textLeft = 0;
  int titleLeft = 0;
  for (size_t i = 0; i < pcl.size();) {
    if (pcl[i] == '\f') {
      sides.emplace_back();
      ++i;
      continue;
    }
    if (pcl.compare(i, 4, "\x1b&ar") == 0) {
      textLeft = std::atoi(pcl.c_str() + i + 4);
      i += 4;
      continue;
    }
    if (pcl.compare(i, 3, "\x1b*p") == 0) {
      size_t y = pcl.find_first_not_of("0123456789", i + 3);
      if (y != std::string::npos && pcl[y] == 'y') {
        int x = std::atoi(pcl.c_str() + y + 1);
        size_t end = pcl.find_first_not_of("0123456789", y + 1);
        if (end != std::string::npos && pcl.compare(end, 4, "X\n\x1b=") == 0) {
          titleLeft = x / kDotsPerChar + 1;  // the shadow print's extra dot drops out
        }
      }
      i += 3;
      continue;
    }
    for (const char* kind : {"PAGE", "HDR", "TEXT"}) {
      size_t n = std::strlen(kind);
      if (pcl.compare(i, n, kind) == 0 && (i == 0 || !isTokenChar(pcl[i - 1]))) {
        size_t end = i + n;
        while (end < pcl.size() && isTokenChar(pcl[end])) ++end;
        int left = kind[0] == 'P' ? titleLeft : textLeft;
        sides.back().push_back(std::string(1, kind[0]) + pcl.substr(i + n, end - i - n) + "@" +
                               std::to_string(left));
        i = end - 1;
        break;
      }
    }
    ++i;
  }
  return sides;
}

// The marks one column shows: its title twice (the print and its shadow),
// its header line, its text line.
std::vector<std::string> column(const std::string& id, int left) {
  std::string at = id + "@" + std::to_string(left);
  return {"P" + at, "P" + at, "H" + at, "T" + at};
}

std::vector<std::string> side(std::initializer_list<std::vector<std::string>> columns) {
  std::vector<std::string> all;
  for (const auto& c : columns) all.insert(all.end(), c.begin(), c.end());
  return all;
}

// Text of file `name` of `pages` pages, split by form feeds, each page one
// line that names the file and the page like the title and header do.
std::string pagesText(const std::string& name, int pages) {
  std::string text;
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) text += "\f";
    text += "TEXT" + name + std::to_string(p) + "\r\n";
  }
  return text;
}

// Title and header lines that name the file and the page.
const char* const kTitle = "/TPAGE$FN$PN";
const char* const kHeader = "/HHDR$FN$PN";

class SpoolEndToEnd : public ::testing::Test {
 protected:
  // Runs FOLIAN in the scratch directory with its temporary files under
  // tmp/, so that what it leaves behind there can be seen.
  CommandResult run(const std::vector<std::string>& args) {
    std::filesystem::create_directory(dir.at("tmp"));
    return runCommand(folianExe(), args, {.cwd = dir.path(), .env = {"TMPDIR=" + dir.at("tmp")}});
  }

  // No spool file is left anywhere: the private directory is gone and the
  // working directory never had one.
  void expectNothingLeft() {
    EXPECT_TRUE(std::filesystem::is_empty(dir.at("tmp")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().filename().string().rfind("FLNTMP", 0), 0u) << entry.path();
    }
  }

  ScratchDir dir;
};

TEST_F(SpoolEndToEnd, ThreeColumnsSevenPagesMirrorTheBackSide) {
  dir.write("A.TXT", pagesText("A.TXT", 7));
  CommandResult r = run({"/C3", "/DS", kTitle, kHeader, "/OOUT.PCL", "A.TXT"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::vector<std::string>> sides = readSides(dir.read("OUT.PCL"));
  ASSERT_GE(sides.size(), 3u) << r.out;
  // The three frames of the front side, left to right.
  ASSERT_EQ(sides[0].size(), 12u);
  int left1 = std::stoi(sides[0][3].substr(sides[0][3].find('@') + 1));
  int left2 = std::stoi(sides[0][7].substr(sides[0][7].find('@') + 1));
  int left3 = std::stoi(sides[0][11].substr(sides[0][11].find('@') + 1));
  EXPECT_LT(left1, left2);
  EXPECT_LT(left2, left3);

  EXPECT_EQ(sides[0],
            side({column("A.TXT1", left1), column("A.TXT3", left2), column("A.TXT5", left3)}));
  EXPECT_EQ(sides[1],
            side({column("A.TXT6", left1), column("A.TXT4", left2), column("A.TXT2", left3)}));
  EXPECT_EQ(sides[2], side({column("A.TXT7", left1)}));
  for (size_t i = 3; i < sides.size(); ++i) EXPECT_TRUE(sides[i].empty()) << i;
  expectNothingLeft();
}

TEST_F(SpoolEndToEnd, TwoColumnsTwoPagesLeaveBackPositionOneEmpty) {
  dir.write("A.TXT", pagesText("A.TXT", 2));
  CommandResult r = run({"/C2", "/DS", kTitle, kHeader, "/OOUT.PCL", "A.TXT"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::vector<std::string>> sides = readSides(dir.read("OUT.PCL"));
  ASSERT_EQ(sides.size(), 3u) << "two sides, each ended by a form feed";
  // The built-in geometry puts the second column's text at character 92.
  EXPECT_EQ(sides[0], side({column("A.TXT1", 1)}));
  EXPECT_EQ(sides[1], side({column("A.TXT2", 92)}));
  EXPECT_TRUE(sides[2].empty());
  EXPECT_NE(r.out.find(" On 1 Sheet Of Paper"), std::string::npos) << r.out;
  expectNothingLeft();
}

TEST_F(SpoolEndToEnd, PageRangeAfterHeldColumnsStartsOnAFrontSide) {
  // Pages 2 and 4 are held before the range begins: placing them on the
  // back of the first sheet must print nothing, not even their frames or
  // the form feed, or pages 7, 9 and 11 would land on a back.
  dir.write("A.TXT", pagesText("A.TXT", 11));
  CommandResult r = run({"/C3", "/DS", "/RP7-", kTitle, kHeader, "/OOUT.PCL", "A.TXT"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string pcl = dir.read("OUT.PCL");
  std::vector<std::vector<std::string>> sides = readSides(pcl);
  ASSERT_EQ(sides.size(), 3u) << r.out;
  ASSERT_EQ(sides[0].size(), 12u);
  int left1 = std::stoi(sides[0][3].substr(sides[0][3].find('@') + 1));
  int left2 = std::stoi(sides[0][7].substr(sides[0][7].find('@') + 1));
  int left3 = std::stoi(sides[0][11].substr(sides[0][11].find('@') + 1));
  EXPECT_EQ(sides[0],
            side({column("A.TXT7", left1), column("A.TXT9", left2), column("A.TXT11", left3)}));
  EXPECT_EQ(sides[1], side({column("A.TXT10", left2), column("A.TXT8", left3)}));
  // Nothing is drawn between the job header and page 7's first frame.
  const std::string headerEnd = "\x1b&k7.2000H";
  EXPECT_EQ(pcl.find("\x1b&lE\x1b&aL\x1b*p"), pcl.find(headerEnd) + headerEnd.size());
  expectNothingLeft();
}

TEST_F(SpoolEndToEnd, FilesKeptTogetherFollowTheRunsColumnCount) {
  // A takes front column 1; B's first page is the run's second column, so
  // it is held although it is B's page 1; its second page fills front
  // column 2, its third is held again.
  dir.write("A.TXT", pagesText("A.TXT", 1));
  dir.write("B.TXT", pagesText("B.TXT", 3));
  CommandResult r = run({"/C3", "/DS", "/K", kTitle, kHeader, "/OOUT.PCL", "A.TXT", "B.TXT"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::vector<std::string>> sides = readSides(dir.read("OUT.PCL"));
  ASSERT_GE(sides.size(), 2u) << r.out;
  ASSERT_EQ(sides[0].size(), 8u);
  int left1 = std::stoi(sides[0][3].substr(sides[0][3].find('@') + 1));
  int left2 = std::stoi(sides[0][7].substr(sides[0][7].find('@') + 1));
  ASSERT_LT(left1, left2);
  int left3 = 2 * left2 - left1;  // the slots are evenly spaced

  EXPECT_EQ(sides[0], side({column("A.TXT1", left1), column("B.TXT2", left2)}))
      << "front: A page 1, B page 2";
  EXPECT_EQ(sides[1], side({column("B.TXT3", left2), column("B.TXT1", left3)}))
      << "back: position 1 empty, B page 3 behind B page 2, B page 1 behind A page 1";
  for (size_t i = 2; i < sides.size(); ++i) EXPECT_TRUE(sides[i].empty()) << i;
  expectNothingLeft();
}

TEST_F(SpoolEndToEnd, FilesKeptTogetherEveryCopyPrintsEveryColumn) {
  // A copy that ends with held columns has them placed on its last back;
  // the next copy starts on a new sheet, its first column on the front.
  // Counted over the run instead, a copy after one of an odd number of
  // columns held its first column, and a held column was never placed.
  for (const std::vector<int>& pages :
       {std::vector<int>{3}, {7}, {5, 2}, {1, 3, 1}, {2, 3}, {4, 4, 1}}) {
    SCOPED_TRACE(::testing::PrintToString(pages));
    std::vector<std::string> args = {"/C2", "/DS", "/K", "/X2", kTitle, kHeader, "/OOUT.PCL"};
    std::vector<std::string> names;
    std::vector<std::string> texts;
    for (size_t f = 0; f < pages.size(); ++f) {
      names.push_back(std::string(1, static_cast<char>('A' + f)) + ".TXT");
      dir.write(names.back(), pagesText(names.back(), pages[f]));
      for (int p = 1; p <= pages[f]; ++p) {
        texts.push_back("T" + names.back() + std::to_string(p) + "@");
      }
    }
    args.insert(args.end(), names.begin(), names.end());
    CommandResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& text : texts) {
      int found = 0;
      for (const std::vector<std::string>& side : readSides(dir.read("OUT.PCL"))) {
        for (const std::string& s : side) found += s.rfind(text, 0) == 0 ? 1 : 0;
      }
      EXPECT_EQ(found, 2) << text << " once in each copy";
    }
    expectNothingLeft();
    for (const std::string& name : names) std::filesystem::remove(dir.at(name));
  }
}

TEST_F(SpoolEndToEnd, SpoolFileNamesInTheWorkingDirectoryAreLeftAlone) {
  // Files and links named like spool files in the working directory are
  // neither emptied, followed, nor removed.
  dir.write("VICTIM.TXT", "keep me");
  dir.write("FLNTMP3T.FLN", "old title");
  ASSERT_EQ(symlink(dir.at("VICTIM.TXT").c_str(), dir.at("FLNTMP3X.FLN").c_str()), 0);
  dir.write("A.TXT", pagesText("A.TXT", 4));
  CommandResult r = run({"/C3", "/DS", kTitle, "/OOUT.PCL", "A.TXT"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.read("VICTIM.TXT"), "keep me");
  EXPECT_EQ(dir.read("FLNTMP3T.FLN"), "old title");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.at("FLNTMP3X.FLN")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.at("tmp")));
  std::vector<std::vector<std::string>> sides = readSides(dir.read("OUT.PCL"));
  ASSERT_GE(sides.size(), 2u);
  // Page 2 is held and placed at back position 3 with its own text.
  ASSERT_FALSE(sides[1].empty());
  EXPECT_EQ(sides[1].back().substr(0, 8), "TA.TXT2@");
}

TEST_F(SpoolEndToEnd, NoSpoolingWithoutShortEdgeColumns) {
  // Long-edge duplex, page format and one column per side print in order.
  struct Case {
    std::vector<std::string> options;
  } cases[] = {{{"/C3", "/DL"}}, {{"/C3", "/DS", "/FP"}}, {{"/C1", "/DS"}}, {{"/C3"}}};
  dir.write("A.TXT", pagesText("A.TXT", 4));
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"/T", "/OOUT.PCL", "A.TXT"});
    CommandResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string order;
    for (const auto& s : readSides(dir.read("OUT.PCL"))) {
      for (const std::string& mark : s) order += mark.substr(0, mark.find('@')) + " ";
    }
    std::string named;
    for (const std::string& o : c.options) named += o + " ";
    EXPECT_EQ(order, "TA.TXT1 TA.TXT2 TA.TXT3 TA.TXT4 ") << named;
    expectNothingLeft();
  }
}

}  // namespace
