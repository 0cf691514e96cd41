// End to end: text from the host (file names, the directory) and the text
// of the files carry no printer command to the printer and no control to
// the console.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

using namespace std::string_literals;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The name of a file planted to reach the printer's job language.
const std::string kInjected =
    "a\x1b%-12345X@PJL SET COPIES=99\n\x1b"
    "E.LOG";
// The same as FOLIAN names it: upper case, each control byte masked.
const std::string kMasked = "A?%-12345X@PJL SET COPIES=99??E.LOG";
// And as the console shows it.
const std::string kShown = "A^[%-12345X@PJL SET COPIES=99^J^[E.LOG";

// A name with printer commands prints them in no title or header line, and
// writes no control byte to the console: the title shows "?" for each, the
// console line caret notation.
TEST(HostTextEndToEnd, InjectedFileNameCarriesNoPrinterCommands) {
  ScratchDir dir;
  dir.write(kInjected, "listing\r\n");
  struct Case {
    std::vector<std::string> options;
    size_t names;  // times the name is on the paper
  } cases[] = {
      {{}, 2},                   // title and its shadow
      {{"/H$FN $Fd $Ft"}, 3},    // and a header line
      {{"/T$JC$FN", "/FP"}, 2},  // page format
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.begin(), "/OOUT.PCL");
    args.push_back("*.LOG");
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string pcl = dir.read("OUT.PCL");
    EXPECT_EQ(pcl.find("\x1b%-12345X"), std::string::npos);
    EXPECT_EQ(pcl.find("\x1b"
                       "E.LOG"),
              std::string::npos);
    EXPECT_EQ(pcl.find("99\n"), std::string::npos);
    EXPECT_EQ(count(pcl, kMasked), c.names) << c.options.size();
    // The console: the name escaped, no escape or stray line feed of its own.
    EXPECT_NE(r.out.find("\nPrinting "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kShown + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, "SET COPIES=99"), 1u) << r.out;
  }
}

// The directory the run is in is host text too: the printed path and the
// message for a specification that finds nothing show it escaped.
TEST(HostTextEndToEnd, ConsoleMessagesShowHostTextEscaped) {
  ScratchDir dir;
  const std::string sub = "sub\x1b]0;title\x07";
  dir.write(sub + "/none.txt", "");
  CommandResult r = runCommand(folianExe(), {"/O", "*.TXT", "*.DOC"}, {.cwd = dir.at(sub)});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\\SUB^[]0;TITLE^G\\NONE.TXT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\\SUB^[]0;TITLE^G\\*.DOC\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
}

// A file's own text keeps its transparent print of escapes, but the escape
// of a Universal Exit Language command never reaches the printer: with the
// escape printed as itself it becomes "?", with a /U substitute it is that
// character as every other escape.
TEST(HostTextEndToEnd, ExitLanguageCommandInTextNeverReachesThePrinter) {
  ScratchDir dir;
  const std::string text =
      "one \x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n"
      "two \x1b"
      "E reset \x1b%-12345 cut short\r\n"
      "\x1b%-12345X\x1b%-12345X\r\n";
  dir.write("A.TXT", text);
  struct Case {
    const char* option;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {nullptr,
       {"one ?%-12345X@PJL ENTER",
        "two \x1b&p1X\x1b"
        "E reset \x1b&p1X\x1b%-12345 cut",
        "?%-12345X?%-12345X\r\n"},
       {"\x1b%-12345X"}},
      {"/U64",
       {"one @%-12345X@PJL", "two @E reset @%-12345 cut", "@%-12345X@%-12345X"},
       {"\x1b%-12345X", "\x1b&p1X"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/OOUT.PCL", "A.TXT"};
    if (c.option) args.insert(args.begin(), c.option);
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string pcl = dir.read("OUT.PCL");
    for (const std::string& p : c.present) EXPECT_NE(pcl.find(p), std::string::npos) << p;
    for (const std::string& a : c.absent) EXPECT_EQ(pcl.find(a), std::string::npos) << a;
  }
}

// Wherever the command falls against the end of a printed line (wrapped,
// cut by /W0, in the numbered or indented layouts), no whole command
// reaches the printer.
TEST(HostTextEndToEnd, ExitLanguageCommandAcrossLineEndsNeverReachesThePrinter) {
  ScratchDir dir;
  std::string text;
  for (int k = 60; k <= 100; ++k) text += std::string(k, 'x') + "\x1b%-12345X tail\r\n";
  dir.write("A.TXT", text);
  for (const char* option : {"/W", "/W0", "/N", "/W4", "/C1"}) {
    CommandResult r = runCommand(folianExe(), {option, "/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("OUT.PCL").find("\x1b%-12345X"), std::string::npos) << option;
  }
  // Compressed text cut to a column range writes its truncated segments
  // one behind the other, with nothing between them: this text ends one
  // segment inside the command and begins the next with the rest of it.
  dir.write("B.TXT",
            std::string("0;\n}\nint f12(int x) {\n\tif (x > 12)\n\t\tretX@Purn x * 12\0\0\0"
                        "one \x1b%-12345X@P2\rL1\n-45X",
                        80));
  CommandResult r =
      runCommand(folianExe(), {"/F3", "/RC3-30", "/OOUT.PCL", "B.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string pcl = dir.read("OUT.PCL");
  EXPECT_EQ(pcl.find("\x1b%-12345X"), std::string::npos);
  EXPECT_NE(pcl.find("\x1b&p0X"), std::string::npos);  // the two pieces parted
}

}  // namespace
