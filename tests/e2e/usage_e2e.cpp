// End to end: the usage screen, without arguments and after an option
// error, with the numbers of the moment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

// The screen with the /A, /C and /L numbers filled in.
std::string usageScreen(const std::string& altFont, int columns, int maxLines, int lines) {
  // The adjacent literals join into one array; adding altFont turns the expression into a
  // std::string, so each later + appends. The three numbers fill the /A text, the /C default, and
  // the /L upper bound and default.
  return "FOLIAN - HP LaserJet Landscape Text File Print Program\n"
         "Usage: FOLIAN [option option ...] fileSpec [fileSpec ... ]\n"
         "   /A     alternate font; " +
         altFont +
         ".\n"
         "   /B[n]  binder format; n = N for no hole-punch markers.\n"
         "   /C#    columns of text per page; # = 1..5; default = " +
         std::to_string(columns) +
         ".\n"
         "   /D[n]  duplex printing; n = bind mode: L=long/S=short/M=manual.\n"
         "   /E#    expand tabs; # = 1..10 spaces.\n"
         "   /Fn    format; C=column/P=page.\n"
         "   /Gn    paper size; n = LETTER/A4/LEGAL; default = LETTER.\n"
         "   /H     header options.\n"
         "   /In#   indent; n = T=top/L=left; # = lines or columns.\n"
         "   /J[n]  network print job; n = optional print job configuration.\n"
         "   /K     keep files together.\n"
         "   /L#    lines per column; # = 10.." +
         std::to_string(maxLines) + "; default = " + std::to_string(lines) +
         ".\n"
         "   /N#    number every #th line; # = 1..100.\n"
         "   /O[n]  output device; LPTn: n = 1..3; file: any valid n; dry run: no n.\n"
         "   /P#    paper source; # = 1=Multi-Purpose/2=Manual/4=Lower.\n"
         "   /Q     contents sheet first: each file's sheet, side and pages.\n"
         "   /Rn#-# range; n = P=pages/L=lines/C=character columns.\n"
         "   /S#    tab stops every #th column; # = 1..10; default = 8.\n"
         "   /T     title options.\n"
         "   /V     mark wrapped lines.\n"
         "   /W[#]  wrapped line indent; no # = no wrapping.\n"
         "   /X#    copies.\n"
         "   /Y[n]  syntax highlighting; n = language; no n = by file name or first line.\n"
         "   /Zn    alphabetize; n = A=all files specified/F=per fileSpec.\n";
}

// The /A text every test expects. No run here changes the font, so one value serves all cases.
const std::string kDelivered = "(341 16.66 8.50 0 0 0)";

// With no arguments the program exits with 255. It prints the version banner and then the screen
// with the built-in numbers: 2 columns and 66 lines, with 66 as the /L limit.
TEST(UsageEndToEnd, WithoutArgumentsTheWholeScreen) {
  ScratchDir dir;
  CommandResult r = runCommand(folianExe(), {}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "FOLIAN Version 3.00  \n" + usageScreen(kDelivered, 2, 66, 66));
}

// The variable's text is echoed, yet the screen still shows 2 and 66. So /C3 and /L20 do not reach
// the numbers, and the unknown /1 produces no error message.
TEST(UsageEndToEnd, WithoutArgumentsTheEnvironmentIsNotRead) {
  ScratchDir dir;
  CommandResult r =
      runCommand(folianExe(), {}, {.cwd = dir.path(), .env = {"FOLIAN=/C3 /L20 /A /1"}});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out,
            "FOLIAN Version 3.00  \n"
            "\nUsing FOLIAN Environment Variable Options: /C3 /L20 /A /1\n" +
                usageScreen(kDelivered, 2, 66, 66));
}

// Each case gives the arguments, the error line expected, and the numbers the screen must show at
// the moment of the error. With /IT3 and /A the screen shows 63, which is 66 less the 3 of /IT3.
// Without /A it stays at 66.
TEST(UsageEndToEnd, AfterAnErrorTheScreenShowsTheOptionsReadSoFar) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int columns, maxLines, lines;
  } cases[] = {
      {{"/C3", "/1"}, "\nUnknown Option /1\n", 3, 66, 66},
      {{"/L50", "/C9"}, "\nOption Value Out Of Range (/C)\n", 2, 66, 48},
      {{"/IT3", "/X0"}, "\nOption Value Out Of Range (/X)\n", 2, 66, 66},  // not yet recomputed
      {{"/IT3", "/A", "/X0"}, "\nOption Value Out Of Range (/X)\n", 2, 63, 63},
      {{"/C5", "/RC1-80", "A.TXT"},
       "\nColumn Range Value /RC80 Greater Than Allowed Width Of 27\n",
       5,
       66,
       66},  // the title lines are not yet taken out
  };
  // Each case gets a fresh directory holding A.TXT, so the file spec of the last case exists.
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("A.TXT", "text\r\n");
    CommandResult r = runCommand(folianExe(), c.args, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 255) << c.message;
    const std::string tail = c.message + "Press Any Key To Continue \n\n" +
                             usageScreen(kDelivered, c.columns, c.maxLines, c.lines);
    // Only the tail after the error is compared. The assertion stops the test before substr would
    // get a start past the end, which would throw std::out_of_range.
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.message;
  }
}

// Input is supplied, so the key wait is answered. The check only requires the prompt to be
// followed by a blank line and the screen heading.
TEST(UsageEndToEnd, KeyWaitReadsOneKeyFromInput) {
  ScratchDir dir;
  CommandResult r =
      runCommand(folianExe(), {"/1"}, {.cwd = dir.path(), .input = "xyz", .hasInput = true});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("\nUnknown Option /1\nPress Any Key To Continue \n\nFOLIAN - "),
            std::string::npos)
      << r.out;
}

}  // namespace
