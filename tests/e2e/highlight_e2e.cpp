// End to end: syntax highlighting with /Y. Which characters print bold,
// italic or plain, read from the PCL (and from the PDF drawn of it); the
// language by the file's name, its first line or a name given; the job
// header's face; the state of the highlighter through ranges and manual
// duplex; and nothing else changed: without the option, for a file of no
// language, and with the face commands taken out, the PCL is that of a run
// without highlighting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/pcl_reader.h"
#include "support/pdf_check.h"
#include "support/run.h"

namespace {

// Runs FOLIAN.EXE in `dir` with the highlighter's own definitions only (a
// user's definitions would change what a language is).
CommandResult runFolian(const ScratchDir& dir, const std::vector<std::string>& args,
                        const std::string& input = "", bool hasInput = false,
                        const std::string& folianVariable = "") {
  std::vector<std::string> env = {"XDG_DATA_HOME=" + dir.at("xdg"),
                                  "XDG_DATA_DIRS=" + dir.at("xdg")};
  if (!folianVariable.empty()) env.push_back("FOLIAN=" + folianVariable);
  return runCommand(folianExe(), args,
                    {.cwd = dir.path(), .env = env, .input = input, .hasInput = hasInput});
}

// The marked rows of the listing, column after column, side after side.
std::vector<std::string> markedRows(const std::string& pcl) {
  std::vector<std::string> rows;
  for (const PclSide& side : readPcl(pcl).sides) {
    for (int margin : side.leftMargins()) {
      for (const PclTextLine& line : side.lines) {
        if (line.leftMargin == margin) rows.push_back(markedText(line));
      }
    }
  }
  return rows;
}

// The PCL without what highlighting adds: the face commands (with the
// motion index sent behind them) and Courier in the job header.
std::string withoutHighlighting(std::string pcl) {
  for (const std::string face : {"\x1b(s0b0S", "\x1b(s3b0S", "\x1b(s0b1S", "\x1b(s3b1S"}) {
    for (size_t at = pcl.find(face); at != std::string::npos; at = pcl.find(face, at)) {
      size_t end = at + face.size();
      if (pcl.compare(end, 3, "\x1b&k") == 0) end = pcl.find('H', end) + 1;
      pcl.erase(at, end - at);
    }
  }
  // Every job header: each pass of manual duplex sends one.
  const std::string courier = "0s0b4099T\x1b&k";
  for (size_t at = pcl.find(courier); at != std::string::npos; at = pcl.find(courier)) {
    pcl.replace(at, courier.size(), "0s0b0T\x1b&k");
  }
  return pcl;
}

constexpr char kCSource[] =
    "#include <stdio.h>\n"
    "/* one TODO */\n"
    "int main(void) {\n"
    "  return 0; // done\n"
    "}\n";

// Which characters print in which face, for the languages people print,
// told by the file's name or its first line.
TEST(HighlightEndToEnd, FacesOfEachLanguage) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"main.c",
       kCSource,
       {"<b>#include <stdio.h></b>", "<i>/* one</i> <x>TODO</x> <i>*/</i>",
        "<b>int</b> main(<b>void</b>) {", "  <b>return</b> 0; <i>// done</i>", "}"}},
      // Python without an extension, told by its first line.
      {"tool",
       "#!/usr/bin/python3\nimport os\n# note\ndef f(x):\n    return None  # FIXME\n",
       {"<i>#!/usr/bin/python3</i>", "<b>import</b> os", "<i># note</i>",
        "<b>def</b> f(x):", "    <b>return</b> None  <i>#</i> <x>FIXME</x>"}},
      // A shell script through env.
      {"deploy",
       "#!/usr/bin/env bash\nset -e\n# comment\nif [ -n \"$1\" ]; then\n  echo hi\nfi\n",
       {"<i>#!/usr/bin/env bash</i>", "set -e", "<i># comment</i>",
        "<b>if</b> [ -n \"$1\" ]<b>; then</b>", "  echo hi", "<b>fi</b>"}},
      {"ci.yaml",
       "# settings\nname: value\nlist:\n  - item # tail\n",
       {"<i># settings</i>", "name<b>:</b> value", "list<b>:</b>",
        "  <b>-</b> item <i># tail</i>"}},
      {"Dockerfile",
       "FROM debian:12\n# build\nRUN apt-get update\nCOPY . /src\n",
       {"<b>FROM</b> debian:12", "<i># build</i>", "<b>RUN</b> apt-get update",
        "<b>COPY</b> . /src"}},
      // No language: plain, as without /Y.
      {"notes.xyz", "int x; /* c */\n", {"int x; /* c */"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write(c.name, c.text);
    CommandResult r = runFolian(dir, {"/Y", "/T", "/F", "/OOUT.PCL", c.name});
    ASSERT_EQ(r.status, 0) << c.name << r.out << r.err;
    const std::string pcl = dir.read("OUT.PCL");
    EXPECT_EQ(markedRows(pcl), c.rows) << c.name;
    // Courier for a highlighted listing, the listing's own face otherwise.
    const bool highlighted = c.rows.front().find('<') != std::string::npos;
    EXPECT_EQ(pcl.find("\x1b(10U\x1b(s16.67h8.50v0s0b4099T\x1b&k7.2000H") != std::string::npos,
              highlighted)
        << c.name << showPcl(pcl.substr(0, 80));
    CommandResult plain = runFolian(dir, {"/T", "/F", "/OPLAIN.PCL", c.name});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(withoutHighlighting(pcl), dir.read("PLAIN.PCL")) << c.name;
    if (!highlighted) {
      EXPECT_EQ(pcl, dir.read("PLAIN.PCL")) << c.name;
    }
  }
}

// The language named with /Y wins over the name and the first line; a
// file extension names one too. The summary says which.
TEST(HighlightEndToEnd, TheLanguageNamed) {
  ScratchDir dir;
  dir.write("main.c", kCSource);
  dir.write("main.x", kCSource);
  CommandResult byName = runFolian(dir, {"/Y", "/T", "/OBYNAME.PCL", "main.c"});
  ASSERT_EQ(byName.status, 0);
  EXPECT_NE(byName.out.find("\n      Syntax Highlighting\n"), std::string::npos) << byName.out;
  struct Case {
    const char* option;
    const char* summary;
  } cases[] = {{"/YC", "C"}, {"/Yc", "C"}, {"/Yc++", "C++"}, {"/Ycpp", "C++"}};
  for (const Case& c : cases) {
    CommandResult named = runFolian(dir, {c.option, "/T", "/ONAMED.PCL", "main.x"});
    ASSERT_EQ(named.status, 0) << c.option << named.out;
    EXPECT_NE(named.out.find("\n      Syntax Highlighting As " + std::string(c.summary) + "\n"),
              std::string::npos)
        << named.out;
    // C and C++ mark this source alike.
    EXPECT_EQ(dir.read("NAMED.PCL"), dir.read("BYNAME.PCL")) << c.option;
  }
  // The option kept in the FOLIAN variable, a name with a blank quoted.
  CommandResult fromVariable = runFolian(dir, {"/T", "/OVAR.PCL", "main.x"}, "", false, "/Y'C++'");
  ASSERT_EQ(fromVariable.status, 0) << fromVariable.out;
  EXPECT_EQ(dir.read("VAR.PCL"), dir.read("BYNAME.PCL"));
  dir.write("script.r", "# note\nx <- 1\n");
  CommandResult blank = runFolian(dir, {"/T", "/OR.PCL", "script.r"}, "", false, "/Y\"R Script\"");
  ASSERT_EQ(blank.status, 0) << blank.out;
  EXPECT_NE(blank.out.find("Syntax Highlighting As R Script\n"), std::string::npos) << blank.out;
}

// Standard input has no name: its first line or the language named tells.
TEST(HighlightEndToEnd, StandardInput) {
  struct Case {
    std::string option;
    std::string text;
    std::string firstRow;
  } cases[] = {
      {"/Y", "#!/bin/sh\nif true; then :; fi\n", "<i>#!/bin/sh</i>"},
      {"/YPython", "import os\n", "<b>import</b> os"},
      {"/Y", "import os\n", "import os"},
      // The name the text would have as a file.
      {"/Y@tool.py", "import os\n", "<b>import</b> os"},
      {"/Y@notes.txt", "import os\n", "import os"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    CommandResult r = runFolian(dir, {c.option, "/T", "/OOUT.PCL", "-"}, c.text, true);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> rows = markedRows(dir.read("OUT.PCL"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), c.firstRow) << c.option;
  }
}

// The same text held two ways prints the same highlighted listing: Unix
// line ends and DOS ones, UTF-8 and code page 437.
TEST(HighlightEndToEnd, HostTextPrintsAsTheDosText) {
  const std::string unix = "/* caf\xc3\xa9 */\nint \xc3\xa9t\xc3\xa9;\n\tif (x) return 1;\n";
  const std::string dos = "/* caf\x82 */\r\nint \x82t\x82;\r\n\tif (x) return 1;\r\n";
  ScratchDir dir;
  dir.write("unix.c", unix);
  dir.write("dos.c", dos);
  ASSERT_EQ(runFolian(dir, {"/Y", "/T", "/OUNIX.PCL", "unix.c"}).status, 0);
  ASSERT_EQ(runFolian(dir, {"/Y", "/T", "/ODOS.PCL", "dos.c"}).status, 0);
  EXPECT_EQ(dir.read("UNIX.PCL"), dir.read("DOS.PCL"));
  EXPECT_EQ(markedRows(dir.read("DOS.PCL")),
            (std::vector<std::string>{"<i>/* caf\x82 */</i>", "<b>int</b> \x82t\x82;",
                                      "        <b>if</b> (x) <b>return</b> 1;"}));
}

// A comment that opens on the first page and closes on a later one: the
// pages printed of a page range, a line range or the back pass of manual
// duplex show it as the whole listing does, for the highlighter reads the
// file from its first line.
TEST(HighlightEndToEnd, RangesAndManualDuplexStartMidFile) {
  std::string text = "int a;\n/*\n";
  for (int i = 1; i <= 120; ++i) text += "comment line " + std::to_string(i) + "\n";
  text += "*/ int b;\n";
  ScratchDir dir;
  dir.write("long.c", text);
  const std::vector<std::string> common = {"/Y", "/T", "/L20", "/C2"};
  auto rowsOf = [&](std::vector<std::string> extra, const std::string& input = "") {
    std::vector<std::string> args = common;
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("/OOUT.PCL");
    args.push_back("long.c");
    CommandResult r = runFolian(dir, args, input, !input.empty());
    EXPECT_EQ(r.status, 0) << r.out;
    return markedRows(dir.read("OUT.PCL"));
  };
  const std::vector<std::string> all = rowsOf({});
  ASSERT_EQ(all.size(), 123u);
  EXPECT_EQ(all.front(), "<b>int</b> a;");
  EXPECT_EQ(all[60], "<i>comment line 59</i>");
  EXPECT_EQ(all.back(), "<i>*/</i> <b>int</b> b;");
  // Pages 3 and 4 (20 lines each) and lines 50 to the end.
  EXPECT_EQ(rowsOf({"/RP3-4"}), std::vector<std::string>(all.begin() + 40, all.begin() + 80));
  EXPECT_EQ(rowsOf({"/RL50-"}), std::vector<std::string>(all.begin() + 49, all.end()));
  // Manual duplex: the front pass, then the back pass (pages 3-4, 7-8 on
  // the backs) after a key.
  std::vector<std::string> both = rowsOf({"/DM"}, "\n");
  std::vector<std::string> expected;
  for (int page = 0; page < 7; page += 4) {
    for (int p : {page, page + 1}) {
      for (int row = p * 20; row < p * 20 + 20 && row < 123; ++row) expected.push_back(all[row]);
    }
  }
  for (int page = 2; page < 7; page += 4) {
    for (int p : {page, page + 1}) {
      for (int row = p * 20; row < p * 20 + 20 && row < 123; ++row) expected.push_back(all[row]);
    }
  }
  EXPECT_EQ(both, expected);
}

// Without highlighting (no /Y, or /Y for files of no language) every byte
// is as before; with it, taking out the face commands and Courier leaves
// the same bytes: the faces move no character, line, column or side.
TEST(HighlightEndToEnd, OptionTableChangesNothingButTheFaces) {
  const std::vector<std::vector<std::string>> rows = {
      {},
      {"/A"},
      {"/C1"},
      {"/C5", "/W4"},
      {"/DS", "/C3"},
      {"/E4"},
      {"/S3"},
      {"/F3"},
      {"/FP", "/C3"},
      {"/GA4"},
      {"/IL4"},
      {"/N5"},
      {"/RP2-3"},
      {"/RL5-40"},
      {"/RC3-30"},
      {"/T"},
      {"/U46"},
      {"/W"},
      {"/X2"},
      {"/DM", "/FP"},
      {"/K", "/C3"},
      {"/BS", "/DS"},
      {"/H$FN~line"},
      {"/F1", "/F2"},
      {"/A", "/N", "/W8"},
  };
  std::string source;
  for (int i = 0; i < 30; ++i) {
    source += "/* block " + std::to_string(i) +
              " with a comment long enough to wrap in a narrow column */\n"
              "static int count_" +
              std::to_string(i) + "(const char *s)\n{\n\tif (s == 0)\treturn -1;\t// none\n" +
              "\treturn \"caf\xc3\xa9\"[0] + 0x1F;\f\n}\n";
  }
  ScratchDir dir;
  dir.write("list.c", source);
  dir.write("list.xyz", source);
  for (const std::vector<std::string>& row : rows) {
    std::string label;
    for (const std::string& word : row) label += word + " ";
    auto print = [&](std::vector<std::string> first, const char* out, const char* file) {
      std::vector<std::string> args = first;
      args.insert(args.end(), row.begin(), row.end());
      args.push_back(std::string("/O") + out);
      args.push_back(file);
      CommandResult r = runFolian(dir, args, "\n\n", true);
      EXPECT_EQ(r.status, 0) << label << r.out;
      return dir.read(out);
    };
    const std::string plain = print({}, "PLAIN.PCL", "list.c");
    const std::string highlighted = print({"/Y"}, "HIGH.PCL", "list.c");
    EXPECT_NE(highlighted, plain) << label;
    EXPECT_EQ(withoutHighlighting(highlighted), plain) << label;
    const std::string noLanguagePlain = print({}, "XPLAIN.PCL", "list.xyz");
    EXPECT_EQ(print({"/Y"}, "XHIGH.PCL", "list.xyz"), noLanguagePlain) << label;
  }
}

// A face change makes the printer select the font again, which sets the
// motion index to the font's pitch in whole dots: with the delivered
// alternate font's pitch of 16.66 that is not the header's, so each face
// command sends the header's motion index again. The header keeps the
// font's set, pitch and height and selects Courier.
TEST(HighlightEndToEnd, AlternateFontKeepsItsCells) {
  ScratchDir dir;
  dir.write("main.c", kCSource);
  ASSERT_EQ(runFolian(dir, {"/A", "/Y", "/OOUT.PCL", "main.c"}).status, 0);
  const std::string pcl = dir.read("OUT.PCL");
  EXPECT_NE(pcl.find("\x1b(10U\x1b(s16.66h8.50v0s0b4099T\x1b&k7.2029H"), std::string::npos)
      << showPcl(pcl.substr(0, 100));
  EXPECT_NE(pcl.find("\x1b(s3b0S\x1b&k7.2029Hint"), std::string::npos) << showPcl(pcl);
  EXPECT_NE(pcl.find("\x1b(s0b0S\x1b&k7.2029H\r\n"), std::string::npos) << showPcl(pcl);
}

// The PDF drawn of a highlighted listing embeds the four faces of Nimbus
// Mono PS, draws each run in the face the PCL selects, and puts every
// word where the same listing without highlighting puts it.
TEST(HighlightEndToEnd, PdfDrawsTheFacesInTheirCells) {
  ScratchDir dir;
  dir.write("main.c", kCSource);
  ASSERT_EQ(runFolian(dir, {"/Y", "/T", "/OHIGH.PCL", "main.c"}).status, 0);
  ASSERT_EQ(runFolian(dir, {"/Y", "/T", "/OHIGH.PDF", "main.c"}).status, 0);
  ASSERT_EQ(runFolian(dir, {"/T", "/OPLAIN.PDF", "main.c"}).status, 0);

  expectPdfChecks(dir.at("HIGH.PDF"));
  CommandResult fonts = runCommand("/usr/bin/pdffonts", {"HIGH.PDF"}, {.cwd = dir.path()});
  for (const char* face : {"NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-Italic",
                           "NimbusMonoPS-BoldItalic"}) {
    EXPECT_NE(fonts.out.find(face), std::string::npos) << face << fonts.out;
  }

  // Every word where the plain listing has it: the same left and right
  // ends, the same line (a face's own ascent moves the top of its box a
  // little).
  auto boxes = [&](const char* pdf) {
    CommandResult r = runCommand("/usr/bin/pdftotext", {"-bbox", pdf, "-"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> words;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      double xMin, yMin, xMax, yMax;
      char text[256] = {};
      if (sscanf(line.c_str(),
                 " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &xMin,
                 &yMin, &xMax, &yMax, text) != 5) {
        continue;
      }
      char word[400];
      std::snprintf(word, sizeof word, "%.3f %.3f %.1f %s", xMin, xMax, yMax, text);
      words.push_back(word);
    }
    return words;
  };
  const std::vector<std::string> words = boxes("HIGH.PDF");
  EXPECT_GT(words.size(), 10u);
  EXPECT_EQ(words, boxes("PLAIN.PDF"));

  // The runs as poppler reads them from the PDF's fonts: <b> bold, <i>
  // italic, both nested for bold italic.
  CommandResult xml = runCommand("/usr/bin/pdftohtml", {"-xml", "-i", "-q", "-stdout", "HIGH.PDF"},
                                 {.cwd = dir.path()});
  ASSERT_EQ(xml.status, 0) << xml.err;
  // Each run is a text of its own; the runs of one line share its top.
  std::vector<PclTextLine> rows;
  std::vector<int> tops;
  std::istringstream lines(xml.out);
  for (std::string line; std::getline(lines, line);) {
    size_t open = line.find("<text top=\"");
    if (open == std::string::npos) continue;
    const int top = std::atoi(line.c_str() + open + 11);
    if (tops.empty() || tops.back() != top) {
      tops.push_back(top);
      rows.emplace_back();
    }
    const size_t start = line.find('>', open) + 1;
    const size_t end = line.rfind("</text>");
    PclTextLine& row = rows.back();
    bool bold = false, italic = false;
    for (size_t i = start; i < end;) {
      auto tag = [&](const char* t) { return line.compare(i, std::strlen(t), t) == 0; };
      if (tag("<b>") || tag("</b>")) {
        bold = line[i + 1] == 'b';
        i += bold ? 3 : 4;
      } else if (tag("<i>") || tag("</i>")) {
        italic = line[i + 1] == 'i';
        i += italic ? 3 : 4;
      } else {
        char c = line[i++];
        if (c == '&') {
          const size_t semi = line.find(';', i);
          const std::string entity = line.substr(i, semi - i);
          c = entity == "lt" ? '<' : entity == "gt" ? '>' : entity == "amp" ? '&' : '"';
          i = semi + 1;
        }
        row.text += c;
        row.faces += ".bix"[(bold ? 1 : 0) | (italic ? 2 : 0)];
      }
    }
  }
  std::vector<std::string> marked;
  for (const PclTextLine& row : rows) marked.push_back(markedText(row));
  EXPECT_EQ(marked, markedRows(dir.read("HIGH.PCL")));
}

// Refusals of /Y go through the usage screen like every other option: a
// language nobody knows (its name shown without its control characters)
// and a name longer than any language's.
TEST(HighlightEndToEnd, Refusals) {
  struct Case {
    std::string option;
    std::string message;
  } cases[] = {
      {"/Ynosuch", "\nUnknown Highlighting Language nosuch\n"},
      {"/Y\x1b[2J\x1b"
       "E",
       "\nUnknown Highlighting Language ^[[2J^[E\n"},
      {"/Y../../../usr/lib/evil", "\nUnknown Highlighting Language ../../../usr/lib/evil\n"},
      {"/Y" + std::string(64, 'c'), "\nOption Value Out Of Range (/Y)\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("main.c", kCSource);
    CommandResult r = runFolian(dir, {c.option, "/OOUT.PCL", "main.c"});
    EXPECT_EQ(r.status, 255) << c.option;
    EXPECT_NE(r.out.find(c.message + "Press Any Key To Continue \n\nFOLIAN - HP LaserJet"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(dir.exists("OUT.PCL"));
  }
}

// Without the highlighting module beside the program (or where it is
// installed), or with a file of that name that is no such module, /Y is
// ignored with a message and the reason, and the listing prints plain.
TEST(HighlightEndToEnd, WithoutTheModuleTheListingPrintsPlain) {
  for (bool fake : {false, true}) {
    ScratchDir dir;
    dir.write("main.c", kCSource);
    std::filesystem::copy_file(folianExe(), dir.at("FOLIAN.EXE"));
    if (fake) dir.write("folianhighlight.so", "not a shared object");
    CommandResult r =
        runCommand(dir.at("FOLIAN.EXE"), {"/Y", "/OHIGH.PCL", "main.c"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nIgnoring Syntax Highlighting /Y Option\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Syntax Highlighting\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("folianhighlight.so"), std::string::npos) << r.err;
    ASSERT_EQ(
        runCommand(dir.at("FOLIAN.EXE"), {"/OPLAIN.PCL", "main.c"}, {.cwd = dir.path()}).status, 0);
    EXPECT_EQ(dir.read("HIGH.PCL"), dir.read("PLAIN.PCL"));
    // The folian command: quietly plain by default; asked with -E, it
    // says why on one line of its own.
    std::filesystem::create_symlink("FOLIAN.EXE", dir.at("folian"));
    CommandResult quiet =
        runCommand(dir.at("folian"), {"-q", "-o", "QUIET.PCL", "main.c"}, {.cwd = dir.path()});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    CommandResult asked = runCommand(dir.at("folian"), {"-q", "-E", "-o", "ASKED.PCL", "main.c"},
                                     {.cwd = dir.path()});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(asked.err.rfind("folian: no syntax highlighting: ", 0), 0u) << asked.err;
    EXPECT_NE(asked.err.find("folianhighlight.so"), std::string::npos) << asked.err;
    EXPECT_EQ(std::count(asked.err.begin(), asked.err.end(), '\n'), 1) << asked.err;
    EXPECT_EQ(dir.read("ASKED.PCL"), dir.read("QUIET.PCL"));
  }
}

// The folian command highlights the files it recognises by default, as
// FOLIAN.EXE /Y does; --no-highlight, --highlight=LANG and -E are the
// slash options' listings; --color changes a printer's PCL in nothing and
// colours the PDF; --list-languages lists them.
TEST(HighlightEndToEnd, TheFolianCommand) {
  ScratchDir dir;
  dir.write("MAIN.C", kCSource);
  auto command = [&](std::vector<std::string> args) {
    return runCommand(
        folianCommand(), args,
        {.cwd = dir.path(),
         .env = {"XDG_DATA_HOME=" + dir.at("xdg"), "XDG_DATA_DIRS=" + dir.at("xdg")}});
  };
  struct Case {
    std::vector<std::string> gnu;
    std::vector<std::string> slash;
  } cases[] = {
      {{}, {"/Y"}},
      {{"-E"}, {"/Y"}},
      {{"--no-highlight"}, {}},
      {{"--highlight=python"}, {"/Ypython"}},
      {{"--no-highlight", "--highlight"}, {"/Y"}},
      {{"--color"}, {"/Y"}},  // a file: PCL, no colours
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.slash;
    args.insert(args.end(), {"/OEXPECTED.PCL", "MAIN.C"});
    ASSERT_EQ(runFolian(dir, args).status, 0);
    args = c.gnu;
    args.insert(args.end(), {"-o", "OUT.PCL", "MAIN.C"});
    CommandResult r = command(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.read("OUT.PCL") == dir.read("EXPECTED.PCL")) << args.front();
  }
  EXPECT_NE(dir.read("OUT.PCL").find("\x1b(s3b0S"), std::string::npos);

  CommandResult pdf = command({"--color", "-o", "colour.pdf", "MAIN.C"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  CommandResult xml = runCommand(
      "/usr/bin/pdftohtml", {"-xml", "-i", "-q", "-stdout", "colour.pdf"}, {.cwd = dir.path()});
  // Runs in colours besides black (their values are checked in the
  // driver's unit test).
  size_t colours = 0;
  for (size_t at = xml.out.find("color=\"#"); at != std::string::npos;
       at = xml.out.find("color=\"#", at + 1)) {
    if (xml.out.compare(at + 8, 6, "000000") != 0) ++colours;
  }
  EXPECT_GE(colours, 3u) << xml.out;

  CommandResult list = command({"--list-languages"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("\nC++                              Sources\n"), std::string::npos);
  CommandResult unknown = command({"--highlight=klingon", "-o", "X.PCL", "MAIN.C"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("folian: unknown language 'klingon'"), std::string::npos)
      << unknown.err;
}

}  // namespace
