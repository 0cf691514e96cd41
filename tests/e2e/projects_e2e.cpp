// End to end: whole projects on paper. The contents sheet against the sides
// actually printed, page N of M and the run's sheets against the pages and
// the totals, the repository codes in titles and headers from a scratch
// repository, and wrap marks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/git_repo.h"
#include "support/pcl_expect.h"
#include "support/pcl_reader.h"
#include "support/pdf_check.h"
#include "support/run.h"

namespace {

bool contains(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// `n` lines "NAME line i".
std::string linesOf(const std::string& name, int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += name + " line " + std::to_string(i) + "\r\n";
  return text;
}

// The sides of a printout in the order they lie in the stack of paper: a
// two-pass run (manual duplex) sends, for each copy, every front, then
// every back, each pass after its own job header.
std::vector<PclSide> paperOrder(const std::string& pcl, bool twoPass) {
  if (!twoPass) return readPcl(pcl).sides;
  const std::string header =
      "\x1b"
      "E\x1b&l";
  std::vector<std::vector<PclSide>> passes;
  for (size_t at = pcl.find(header); at != std::string::npos;) {
    const size_t next = pcl.find(header, at + 1);
    passes.push_back(readPcl(pcl.substr(at, next == std::string::npos ? next : next - at)).sides);
    at = next;
  }
  std::vector<PclSide> sides;
  for (size_t p = 0; p + 1 < passes.size(); p += 2) {
    const std::vector<PclSide>& fronts = passes[p];
    const std::vector<PclSide>& backs = passes[p + 1];
    for (size_t i = 0; i < fronts.size() || i < backs.size(); ++i) {
      sides.push_back(i < fronts.size() ? fronts[i] : PclSide());
      sides.push_back(i < backs.size() ? backs[i] : PclSide());
    }
  }
  return sides;
}

// The titles of a side (each is printed twice): the file's name, and its
// last word, the page number in the default title.
struct Title {
  std::string name;
  int page = 0;
};
std::vector<Title> titlesOf(const PclSide& side) {
  std::vector<Title> titles;
  for (size_t i = 0; i < side.dotTexts.size(); i += 2) {
    std::istringstream words(side.dotTexts[i].text);
    Title t;
    std::string word, last;
    words >> t.name;
    while (words >> word) last = word;
    t.page = std::atoi(last.c_str());
    titles.push_back(t);
  }
  return titles;
}

std::vector<std::string> titleNames(const PclSide& side) {
  std::vector<std::string> names;
  for (const Title& t : titlesOf(side)) names.push_back(t.name);
  return names;
}

struct ContentsLine {
  std::string name;
  std::string sheet, side, pages;
};

// The entries of the contents sheet(s) at sides [first, ...): every row
// after the heading and the blank line, column after column.
std::vector<ContentsLine> contentsOf(const std::vector<PclSide>& sides, size_t first) {
  std::vector<ContentsLine> entries;
  bool heading = true;
  for (size_t s = first; s < sides.size(); ++s) {
    const std::vector<std::string> names = titleNames(sides[s]);
    if (names.empty() || names[0] != "CONTENTS") break;
    for (int margin : sides[s].leftMargins()) {
      for (const std::string& row : sides[s].column(margin)) {
        if (heading) {
          EXPECT_TRUE(contains(row, "Sheet  Side  Pages")) << row;
          heading = false;
          continue;
        }
        std::istringstream words(row);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() < 4) continue;
        entries.push_back({w[0], w[w.size() - 3], w[w.size() - 2], w[w.size() - 1]});
      }
    }
  }
  return entries;
}

// Files of a few columns each, of different lengths.
void writeProject(const ScratchDir& dir) {
  dir.write("ALPHA.C", linesOf("alpha", 150));
  dir.write("BETA.C", linesOf("beta", 40));
  dir.write("GAMMA.H", linesOf("gamma", 300));
  dir.write("DELTA.H", linesOf("delta", 10));
}

// The contents sheet names, for every file, the sheet and side its first
// title lands on and the pages it takes: read from the sides the printer
// gets, for a table of layouts, in every copy.
TEST(ProjectsEndToEnd, ContentsMatchTheSidesActuallyPrinted) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> files;
    bool twoPass = false;
  };
  const std::vector<std::string> all = {"ALPHA.C", "BETA.C", "GAMMA.H", "DELTA.H"};
  // Contents over three columns of two sides, before files of a column
  // each and of none.
  std::vector<std::string> many;
  for (int i = 0; i < 150; ++i) many.push_back("F" + std::to_string(1000 + i) + ".C");
  const Case cases[] = {
      {{}, all},
      {{"/X2"}, all},
      {{"/D"}, all},
      {{"/DS"}, all},
      {{"/K"}, all},
      {{"/K", "/D"}, all},
      {{"/K", "/DS", "/C3"}, all},
      {{"/K", "/X2"}, all},
      {{"/C1"}, all},
      {{"/C3"}, all},
      {{"/C4", "/D"}, all},
      {{"/C5", "/K"}, all},
      {{"/FP"}, all},
      {{"/FP", "/D", "/C3"}, all},
      {{"/DM"}, all, true},
      {{"/DM", "/K", "/X2"}, all, true},
      {{"/RP3-4"}, {"GAMMA.H"}},
      {{"/RP5-", "/D"}, {"GAMMA.H"}},
      {{"/N", "/W4", "/IL3"}, all},
      {{}, many},
      {{"/D", "/K"}, many},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeProject(dir);
    for (size_t i = 0; i < many.size(); ++i) {
      dir.write(many[i], i % 7 == 3 ? "" : "line\r\n" + std::string(i % 3, '\f'));
    }
    std::vector<std::string> args = c.options;
    // Titles of the name and the page number alone fit the narrowest column.
    args.push_back("/T$FN$MC$PN");
    args.push_back("/Q");
    args.insert(args.end(), c.files.begin(), c.files.end());
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    Printout p = folian(dir, args);
    ASSERT_EQ(p.result.status, 0) << shown << p.result.out;
    const std::vector<PclSide> sides = paperOrder(p.pcl, c.twoPass);
    const bool duplex = contains(shown, "/D");
    const int copies = contains(shown, "/X2") ? 2 : 1;

    // Each copy begins with its contents sheet(s), on a new sheet.
    auto isContents = [&](size_t s) {
      const std::vector<std::string> names = titleNames(sides[s]);
      return !names.empty() && names[0] == "CONTENTS";
    };
    std::vector<size_t> copyStarts;
    for (size_t s = 0; s < sides.size(); ++s) {
      if (isContents(s) && (s == 0 || !isContents(s - 1))) copyStarts.push_back(s);
    }
    ASSERT_EQ(copyStarts.size(), static_cast<size_t>(copies)) << shown;
    copyStarts.push_back(sides.size());
    for (int copy = 0; copy < copies; ++copy) {
      const size_t begin = copyStarts[copy], end = copyStarts[copy + 1];
      if (duplex) {
        EXPECT_EQ(begin % 2, 0u) << shown << ": a copy starts on a front";
      }
      const std::vector<ContentsLine> entries = contentsOf(sides, begin);
      ASSERT_EQ(entries.size(), c.files.size()) << shown;
      for (size_t f = 0; f < entries.size(); ++f) {
        const ContentsLine& e = entries[f];
        EXPECT_EQ(e.name, c.files[f]) << shown;
        // An empty file prints nothing: no sheet, no side, no page.
        const int side = e.side == "-" ? 0 : std::stoi(e.side);
        if (side == 0) {
          EXPECT_EQ(e.sheet, "-") << shown << e.name;
        } else {
          EXPECT_EQ(std::stoi(e.sheet), duplex ? (side + 1) / 2 : side) << shown << e.name;
        }
        // Its first printed page is on that side of the copy (with files
        // kept together in short-edge duplex page 1 may lie on the back of
        // page 2); the pages are its titles (a title per column in column
        // format, per side in page format).
        size_t first = end;
        int firstPage = 0;
        int titles = 0;
        for (size_t s = begin; s < end; ++s) {
          for (const Title& t : titlesOf(sides[s])) {
            if (t.name != e.name) continue;
            if (first == end || t.page < firstPage) {
              first = s;
              firstPage = t.page;
            }
            ++titles;
          }
        }
        EXPECT_EQ(first, side == 0 ? end : begin + static_cast<size_t>(side) - 1)
            << shown << e.name;
        EXPECT_EQ(std::stoi(e.pages), titles) << shown << e.name;
      }
    }
  }
}

// A PDF output carries an outline with an entry per file at its first
// side (and one for the contents), and the contents sheet's lines link to
// the sides they name: read back with qpdf, held against the contents'
// own numbers, in every copy.
TEST(ProjectsEndToEnd, PdfOutlineAndContentsLinks) {
  struct Case {
    std::vector<std::string> options;
    int copies;
    bool duplex;
  } cases[] = {{{}, 1, false},
               {{"/X2"}, 2, false},
               {{"/D", "/K"}, 1, true},
               {{"/C3", "/X2", "/D"}, 2, true},
               // Files kept together in short-edge duplex: a file's first
               // page may be held for the back of its sheet.
               {{"/K", "/DS", "/C3"}, 1, true}};
  for (const Case& c : cases) {
    ScratchDir dir;
    writeProject(dir);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"/Q", "/OOUT.PDF", "ALPHA.C", "BETA.C", "GAMMA.H"});
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    expectPdfChecks(dir.at("OUT.PDF"));
    const PdfNavigation navigation = pdfNavigation(dir.at("OUT.PDF"));
    // The same run as PCL: its contents give each file's side in a copy.
    args[args.size() - 4] = "/OOUT.PCL";
    ASSERT_EQ(runCommand(folianExe(), args, {.cwd = dir.path()}).status, 0);
    const std::vector<PclSide> sides = readPcl(dir.read("OUT.PCL")).sides;
    const std::vector<ContentsLine> entries = contentsOf(sides, 0);
    ASSERT_EQ(entries.size(), 3u);
    const int copySides = static_cast<int>(sides.size()) / c.copies;
    // The outline: the contents, then each file at its first side, for the
    // first copy.
    std::vector<std::pair<std::string, int>> outline = {{"Contents", 1}};
    for (const ContentsLine& e : entries) outline.emplace_back(e.name, std::stoi(e.side));
    EXPECT_EQ(navigation.outline, outline) << args[0];
    // The links of each copy's contents lead to that copy's sides.
    ASSERT_EQ(navigation.links.size(), sides.size());
    for (int copy = 0; copy < c.copies; ++copy) {
      std::vector<int> targets;
      for (const ContentsLine& e : entries) targets.push_back(copy * copySides + std::stoi(e.side));
      EXPECT_EQ(navigation.links[static_cast<size_t>(copy * copySides)], targets) << args[0];
    }
    size_t links = 0;
    for (const std::vector<int>& page : navigation.links) links += page.size();
    EXPECT_EQ(links, 3u * static_cast<size_t>(c.copies));
    // A printer port that draws PDF carries the same navigation.
    args[args.size() - 4] = "/OLPT2";
    ASSERT_EQ(runCommand(folianExe(), args,
                         {.cwd = dir.path(), .env = {"FOLIAN_LPT2=pdf:" + dir.at("PORT.PDF")}})
                  .status,
              0);
    expectPdfChecks(dir.at("PORT.PDF"));
    const PdfNavigation port = pdfNavigation(dir.at("PORT.PDF"));
    EXPECT_EQ(port.outline, navigation.outline) << args[0];
    EXPECT_EQ(port.links, navigation.links) << args[0];
  }
  // The folian command's PDF, without contents: the files' entries only.
  ScratchDir dir;
  writeProject(dir);
  CommandResult r =
      runCommand(folianCommand(), {"-o", "OUT.pdf", "BETA.C", "DELTA.H"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pdfNavigation(dir.at("OUT.pdf")).outline,
            (std::vector<std::pair<std::string, int>>{{"BETA.C", 1}, {"DELTA.H", 2}}));
}

// File names are a stranger's text: on the contents sheet a control byte
// of a name prints as "?" (an escape in a name sends no printer command, a
// line feed splits no line), and a UTF-8 name in the printer's set, as its
// title shows it.
TEST(ProjectsEndToEnd, ContentsShowNamesWithoutTheirControls) {
  ScratchDir dir;
  dir.write(
      "a\x1b"
      "E.txt",
      "reset?\r\n");
  dir.write("b\nc.txt", "split?\r\n");
  dir.write("\xc3\xa9t\xc3\xa9.txt", "summer\r\n");
  Printout p = folian(dir, {"/Q", "--",
                            "a\x1b"
                            "E.txt",
                            "b\nc.txt", "\xc3\xa9t\xc3\xa9.txt"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_FALSE(p.doc.sides.empty());
  std::vector<std::string> rows = p.doc.sides[0].column(1);
  ASSERT_EQ(rows.size(), 4u);  // the heading, then (past the blank row) the files
  EXPECT_EQ(rows[1].substr(0, 8), "a?E.txt ");
  EXPECT_EQ(rows[2].substr(0, 8), "b?c.txt ");
  EXPECT_EQ(rows[3].substr(0, 8), "\x82t\x82.txt ");
  // The job header's reset and the closing one: no other.
  size_t resets = 0;
  for (size_t at = 0; (at = p.pcl.find("\x1b"
                                       "E",
                                       at)) != std::string::npos;
       ++at)
    ++resets;
  EXPECT_EQ(resets, 2u);
}

// With a contents sheet the listing after it is the listing without one,
// byte for byte: the contents only come before it.
TEST(ProjectsEndToEnd, TheListingAfterTheContentsIsUnchanged) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"/C3", "/N"}, {"/K"}, {"/FP", "/W4"}}) {
    ScratchDir dir;
    writeProject(dir);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"ALPHA.C", "BETA.C", "GAMMA.H"});
    Printout plain = folian(dir, args);
    args.insert(args.begin(), "/Q");
    Printout toc = folian(dir, args);
    ASSERT_EQ(toc.result.status, 0) << toc.result.out;
    // The plain listing less its job header ends the one with contents.
    const size_t body = plain.pcl.find("\x1b&k7.2000H") + 10;
    const std::string listing = plain.pcl.substr(body);
    ASSERT_GT(toc.pcl.size(), listing.size());
    EXPECT_EQ(toc.pcl.substr(toc.pcl.size() - listing.size()), listing) << options.size();
    EXPECT_TRUE(contains(toc.result.out, "\nPrinting Contents\n      1 ")) << toc.result.out;
    EXPECT_TRUE(contains(toc.result.out, " Printed On 1 Sheet Of Paper\n\nPrinting "))
        << toc.result.out;
  }
}

// "Pg $PN of $PC" counts the file's own pages, also when a range prints
// only some; "$PS" is the run's sheets, as the totals count them.
TEST(ProjectsEndToEnd, PageNofMAndTheRunsSheets) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> files;
    std::map<std::string, int> pagesOf;
    int sheets;  // -1: read from the totals line
  } cases[] = {
      {{}, {"ALPHA.C", "GAMMA.H"}, {{"ALPHA.C", 3}, {"GAMMA.H", 5}}, -1},
      {{"/X2", "/D"}, {"ALPHA.C", "GAMMA.H"}, {{"ALPHA.C", 3}, {"GAMMA.H", 5}}, -1},
      {{"/K", "/C3"}, {"ALPHA.C", "GAMMA.H"}, {{"ALPHA.C", 3}, {"GAMMA.H", 5}}, -1},
      {{"/FP", "/DS"}, {"ALPHA.C", "GAMMA.H"}, {{"ALPHA.C", 2}, {"GAMMA.H", 3}}, -1},
      {{"/RP3-4"}, {"GAMMA.H"}, {{"GAMMA.H", 5}}, -1},
      // A two-pass run's totals are those of its last pass: two copies
      // take twice the sheets the totals show.
      {{"/DM", "/X2"}, {"ALPHA.C", "GAMMA.H"}, {{"ALPHA.C", 3}, {"GAMMA.H", 5}}, 6},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeProject(dir);
    std::vector<std::string> args = c.options;
    args.push_back("/T$FN$MCPg $PN of $PC ($PS sheets)");
    args.insert(args.end(), c.files.begin(), c.files.end());
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    Printout p = folian(dir, args);
    ASSERT_EQ(p.result.status, 0) << shown << p.result.out;
    int sheets = c.sheets;
    if (sheets < 0) {
      const size_t on = p.result.out.rfind(" On ");
      ASSERT_NE(on, std::string::npos) << p.result.out;
      sheets = std::stoi(p.result.out.substr(on + 4));
    }
    int titles = 0;
    for (const PclSide& side : p.doc.sides) {
      for (size_t i = 0; i < side.dotTexts.size(); i += 2) {
        std::istringstream words(side.dotTexts[i].text);
        std::string name, pg, page, of, count, paren;
        words >> name >> pg >> page >> of >> count >> paren;
        ASSERT_TRUE(c.pagesOf.count(name)) << shown << side.dotTexts[i].text;
        EXPECT_EQ(count, std::to_string(c.pagesOf.at(name))) << shown << name;
        EXPECT_EQ(paren, "(" + std::to_string(sheets)) << shown;
        ++titles;
      }
    }
    EXPECT_GT(titles, 0) << shown;
  }
}

// A template that shows none of the new codes prints as it always has:
// no counting pass runs, no repository is read.
TEST(ProjectsEndToEnd, TemplatesWithoutTheNewCodesAreUnchanged) {
  ScratchDir dir;
  writeProject(dir);
  ScratchRepo repo(dir.path());
  repo.commit("all");
  Printout p = folian(dir, {"/T$FN $G$PN", "/H$g~$P$$PN", "ALPHA.C"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_FALSE(p.doc.sides.empty());
  EXPECT_EQ(p.doc.sides[0].dotTexts[0].text.substr(0, 11), " ALPHA.C G1");
  EXPECT_EQ(p.doc.sides[0].column(1)[0], "g");
}

// The repository codes of files in a scratch repository: committed, changed
// in the working tree, never committed, and outside the repository.
TEST(ProjectsEndToEnd, RepositoryCodesInTitlesAndHeaders) {
  ScratchDir dir;
  ScratchRepo repo(dir.at("proj"));
  dir.write("proj/ONE.TXT", "one\r\n");
  dir.write("proj/TWO.TXT", "two\r\n");
  const std::string first = repo.commit("first", {"Ann Author", "2024-01-02T10:00:00+0000"});
  dir.write("proj/TWO.TXT", "two, second\r\n");
  const std::string second = repo.commit("second", {"Bob Builder", "2024-02-03T23:30:00-0500"});
  dir.write("proj/ONE.TXT", "one, changed\r\n");
  dir.write("proj/NEW.TXT", "new\r\n");
  dir.write("OUT.TXT", "outside\r\n");

  CommandResult r = runCommand(folianExe(),
                               {"/OOUT.PCL", "/T$FN|$GH|$GD|$GA|$GR|", "/H[$GR]", "proj/ONE.TXT",
                                "proj/TWO.TXT", "proj/NEW.TXT", "OUT.TXT"},
                               {.cwd = dir.path(), .env = isolatedGitEnvironment(dir.path())});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const PclDocument doc = readPcl(dir.read("OUT.PCL"));
  const std::vector<std::string> expected = {
      "ONE.TXT|" + first + "|2024-01-02|Ann Author|" + second + "+|",
      "TWO.TXT|" + second + "|2024-02-03|Bob Builder|" + second + "|",
      // Never committed: no last commit, and it differs from the checked-out
      // commit.
      "NEW.TXT||||" + second + "+|", "OUT.TXT|||||"};
  ASSERT_EQ(doc.sides.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_FALSE(doc.sides[i].dotTexts.empty());
    const std::string title = doc.sides[i].dotTexts[0].text.substr(1);
    EXPECT_EQ(title.substr(0, expected[i].size()), expected[i]) << title;
  }
  EXPECT_EQ(doc.sides[0].column(1)[0], "[" + second + "+]");
  EXPECT_EQ(doc.sides[1].column(1)[0], "[" + second + "]");
  EXPECT_EQ(doc.sides[2].column(1)[0], "[" + second + "+]");
  EXPECT_EQ(doc.sides[3].column(1)[0], "[]");  // outside a repository: empty
}

// Wrap marks: a continuation gets the 10U arrow in its indent, or in the
// gutter without one; the same text with Unix line ends prints the same.
TEST(ProjectsEndToEnd, WrapMarksOnContinuations) {
  ScratchDir dir;
  const std::string text = repeat("word ", 30) + "\r\n\tx\t" + repeat("y", 100) + "\r\nend\r\n";
  std::string unix = text;
  for (size_t at; (at = unix.find("\r\n")) != std::string::npos;) unix.replace(at, 2, "\n");
  dir.write("DOS.TXT", text);
  dir.write("UNIX.TXT", unix);
  struct Case {
    std::vector<std::string> options;
    std::string secondRow;  // the first continuation
    bool gutter;
  } cases[] = {
      {{"/V"}, "word word", true},
      {{"/V", "/W4"}, "  \x1a word", false},
      {{"/V", "/N"}, "   -> word", false},
      {{"/V", "/N", "/W4"}, "   ->   \x1a word", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back("DOS.TXT");
    Printout dos = folian(dir, args);
    ASSERT_EQ(dos.result.status, 0) << dos.result.out;
    args.back() = "UNIX.TXT";
    Printout unixPrint = folian(dir, args);
    // The title names the file: compare the text and the marks.
    EXPECT_EQ(dos.doc.sides[0].column(1), unixPrint.doc.sides[0].column(1));
    const std::vector<std::string> rows = dos.doc.sides[0].column(1);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1].substr(0, c.secondRow.size()), c.secondRow) << c.options.size();
    int gutterMarks = 0;
    for (const PclDotText& t : dos.doc.sides[0].dotTexts) gutterMarks += t.anchor.onRow;
    EXPECT_EQ(gutterMarks, c.gutter ? 3 : 0);
  }
  // The PDF output draws the mark as the arrow it is, in the gutter too.
  struct PdfCase {
    const char* indent;  // "" for none
    std::string start;   // how the first continuation line reads
  } pdfCases[] = {{"", "\n\xe2\x86\x92word"}, {"/W4", "\n  \xe2\x86\x92 word"}};
  for (const PdfCase& c : pdfCases) {
    std::vector<std::string> args = {"/V", "/OOUT.PDF", "DOS.TXT"};
    if (*c.indent != '\0') args.insert(args.begin(), c.indent);
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    CommandResult drawn =
        runCommand("/usr/bin/pdftotext", {"-layout", "OUT.PDF", "-"}, {.cwd = dir.path()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(contains(drawn.out, c.start)) << drawn.out;
  }
}

}  // namespace
