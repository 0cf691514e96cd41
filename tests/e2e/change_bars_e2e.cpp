// End to end: change bars from a scratch repository, through the folian
// command's --changes: an added, a changed and a deleted line, each across
// a wrap and a column break, read from the PCL rectangles and from the
// pixels of the PDF the same run draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/git_repo.h"
#include "support/pcl_reader.h"
#include "support/run.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A mark beside a row: its column's text margin, its row, bar or deletion.
struct Mark {
  int side;
  int leftMargin;
  int row;
  bool deletion;
  bool operator==(const Mark&) const = default;
};

std::vector<Mark> marksOf(const PclDocument& doc) {
  std::vector<Mark> marks;
  for (size_t s = 0; s < doc.sides.size(); ++s) {
    for (const PclRect& r : doc.sides[s].rects) {
      if (!r.anchor.onRow) continue;
      marks.push_back({static_cast<int>(s), r.anchor.leftMargin, r.anchor.row, r.height < 16});
    }
  }
  return marks;
}

// A gray picture (PGM, as pdftoppm -gray writes it).
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  bool dark(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           pixels[static_cast<size_t>(y) * width + x] < 128;
  }
};

Picture readPgm(const std::string& path) {
  Picture p;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> p.width >> p.height >> maximum;
  in.get();
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  in.read(reinterpret_cast<char*>(p.pixels.data()), static_cast<std::streamsize>(p.pixels.size()));
  return p;
}

class ChangeBarsEndToEnd : public ::testing::Test {
 protected:
  // proj/F.TXT of 30 lines committed; then line 4 deleted, line 9 changed
  // (four rows of /C3: over the break after the tenth row of /L10), a line
  // of two rows added after line 17 (over the next break).
  void SetUp() override {
    repo_ = std::make_unique<ScratchRepo>(dir.at("proj"));
    std::string text;
    for (int i = 1; i <= 30; ++i) {
      text += i == 9 ? "line 9 " + repeat("long ", 20) + "\n" : "line " + std::to_string(i) + "\n";
    }
    dir.write("proj/F.TXT", text);
    repo_->commit("thirty lines");
    std::string edited;
    for (int i = 1; i <= 30; ++i) {
      if (i == 4) continue;
      if (i == 9) {
        edited += "line 9 " + repeat("changed ", 20) + "\n";
      } else {
        edited += "line " + std::to_string(i) + "\n";
      }
      if (i == 17) edited += "added " + repeat("words ", 15) + "\n";
    }
    dir.write("proj/F.TXT", edited);
  }

  CommandResult folian(const std::vector<std::string>& args) {
    return runCommand(folianCommand(), args,
                      {.cwd = dir.path(), .env = isolatedGitEnvironment(dir.path())});
  }

  ScratchDir dir;
  std::unique_ptr<ScratchRepo> repo_;
};

TEST_F(ChangeBarsEndToEnd, BarsBesideTheChangedRowsAndAMarkWhereLinesWentAway) {
  // Three columns of ten lines: line 9's rows run from the foot of column 1
  // into column 2; the added line's, from column 2 into column 3.
  CommandResult r = folian(
      {"--changes", "--no-mark-wrapped-lines", "-o", "OUT.PCL", "/C3", "/L10", "proj/F.TXT"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const PclDocument doc = readPcl(dir.read("OUT.PCL"));
  const std::vector<Mark> found = marksOf(doc);
  // Line 4 went: the mark stands above line 5, the fourth row.
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), (Mark{0, 1, 3, true}));
  int deletions = 0;
  for (const Mark& m : found) deletions += m.deletion;
  EXPECT_EQ(deletions, 1);
  // A bar beside every row of the changed and the added line, wherever
  // the rows went, and beside no other row.
  int bars = 0, barredRows = 0, changedRows = 0;
  for (const Mark& m : found) bars += !m.deletion;
  std::vector<int> columnsWithBars;
  for (size_t s = 0; s < doc.sides.size(); ++s) {
    for (int margin : doc.sides[s].leftMargins()) {
      const std::vector<std::string> rows = doc.sides[s].column(margin);
      for (size_t row = 0; row < rows.size(); ++row) {
        const bool changed = rows[row].find("changed") != std::string::npos ||
                             rows[row].find("words") != std::string::npos;
        const bool barred = std::find(found.begin(), found.end(),
                                      Mark{static_cast<int>(s), margin, static_cast<int>(row),
                                           false}) != found.end();
        EXPECT_EQ(barred, changed)
            << "side " << s << " margin " << margin << " row " << row << ": " << rows[row];
        barredRows += barred;
        changedRows += changed;
        if (barred && (columnsWithBars.empty() || columnsWithBars.back() != margin)) {
          columnsWithBars.push_back(margin);
        }
      }
    }
  }
  EXPECT_EQ(barredRows, bars);
  EXPECT_GE(changedRows, 6);
  // The bars cross both column breaks: columns 1, 2 and 3 carry them.
  EXPECT_EQ(columnsWithBars, (std::vector<int>{1, 61, 121}));
}

// Without changes the listing is the one without --changes, byte for byte;
// a file outside the repository gets no bars; a file the revision does not
// hold is all new; a revision that does not exist stops the run.
TEST_F(ChangeBarsEndToEnd, UnchangedOutsideNewAndUnknown) {
  repo_->commit("edited");
  dir.write("OUTSIDE.TXT", "outside\n");
  dir.write("proj/NEW.TXT", "one\ntwo\n");
  for (const char* name : {"proj/F.TXT", "OUTSIDE.TXT"}) {
    ASSERT_EQ(folian({"-o", "PLAIN.PCL", name}).status, 0);
    CommandResult r = folian({"--changes", "-o", "BARS.PCL", name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.read("PLAIN.PCL") == dir.read("BARS.PCL")) << name;
  }
  ASSERT_EQ(folian({"--changes=HEAD~1", "-o", "OLD.PCL", "proj/F.TXT"}).status, 0);
  EXPECT_FALSE(marksOf(readPcl(dir.read("OLD.PCL"))).empty());
  ASSERT_EQ(folian({"--changes", "-o", "NEW.PCL", "proj/NEW.TXT"}).status, 0);
  EXPECT_EQ(marksOf(readPcl(dir.read("NEW.PCL"))),
            (std::vector<Mark>{{0, 1, 0, false}, {0, 1, 1, false}}));
  CommandResult bad = folian({"--changes=nosuch", "-o", "BAD.PCL", "proj/F.TXT"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("folian: --changes: no revision nosuch"), std::string::npos) << bad.err;
  EXPECT_FALSE(dir.exists("BAD.PCL"));
}

TEST_F(ChangeBarsEndToEnd, ThePdfShowsTheBarsThePclDraws) {
  CommandResult r = folian({"--changes", "-o", "OUT.PCL", "/C3", "/L10", "proj/F.TXT"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = folian({"--changes", "-o", "OUT.pdf", "/C3", "/L10", "proj/F.TXT"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  CommandResult shot = runCommand("/usr/bin/pdftoppm", {"-r", "100", "-gray", "OUT.pdf", "SIDE"},
                                  {.cwd = dir.path()});
  ASSERT_EQ(shot.status, 0) << shot.err;
  const Picture side = readPgm(dir.at("SIDE-1.pgm"));
  ASSERT_GT(side.width, 0);
  const PclDocument doc = readPcl(dir.read("OUT.PCL"));
  // Dots at 300 dpi from the logical page (60 dots in from the sheet's
  // left edge in landscape) to pixels at 100 dpi.
  const double line = 300.0 / (68 / 7.4);
  int checked = 0;
  for (const PclRect& mark : doc.sides[0].rects) {
    if (!mark.anchor.onRow) continue;
    const double top = (mark.anchor.topMargin + mark.anchor.row + 0.75) * line + mark.y;
    const double left = mark.anchor.leftMargin * 18.0 + mark.x + 60;
    const int x = static_cast<int>(std::lround((left + mark.width / 2.0) / 3));
    const int y = static_cast<int>(std::lround((top + mark.height / 2.0) / 3));
    EXPECT_TRUE(side.dark(x, y)) << "row " << mark.anchor.row << " at " << x << "," << y;
    // Nothing two characters further left (outside the gutter).
    EXPECT_FALSE(side.dark(x - 10, y)) << x << "," << y;
    ++checked;
  }
  EXPECT_GT(checked, 3);
}

}  // namespace
