// End to end: the options of the command line and of the FOLIAN variable,
// their refusals, the reconciliation and the run summary, through the built
// program.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

// Printed between an option error and the usage screen; tests search for message + kPause +
// kUsageStart as one string, so a single find proves all three appear in that order with nothing
// between them.
const std::string kPause = "Press Any Key To Continue \n\n";
// Only the first line of the usage screen is matched, so the rest of the screen can change without
// breaking these tests.
const std::string kUsageStart = "FOLIAN - HP LaserJet Landscape Text File Print Program\n";

// Runs FOLIAN.EXE in a scratch directory holding A.TXT and B.TXT.
CommandResult runFolian(const ScratchDir& dir, const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}) {
  // Both inputs are rewritten on every call, so a second run in the same directory starts from the
  // same files. Cases that need two files or a column range can rely on B.TXT being there.
  dir.write("A.TXT", "alpha\r\n");
  dir.write("B.TXT", "beta\r\n");
  // The working directory is the scratch directory, so relative names such as OUT.PCL, THREE.HDR
  // or a file option resolve inside it. env carries only the extra variables a case sets.
  return runCommand(folianExe(), args, {.cwd = dir.path(), .env = env});
}

// Builds a label for failure output only. Each argument is followed by one blank, so {"/C0"} gives
// "/C0 " with a trailing blank.
std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += a + " ";
  return s;
}

// An option error: its message, the pause, the usage screen, status 255,
// and nothing created.
TEST(OptionsEndToEnd, RefusedOptionsEndThroughTheUsageScreen) {
  // A string of one zero byte. For a bare "/" the expected message carries this byte where the
  // option letter would stand, so it cannot be written as an ordinary literal.
  const std::string nul(1, '\0');
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"/?"}, "\nUnknown Option /?\n"},
      {{"/#7"}, "\nUnknown Option /#\n"},
      {{"/1"}, "\nUnknown Option /1\n"},
      {{"/"}, "\nUnknown Option /" + nul + "\n"},
      {{"/C0"}, "\nOption Value Out Of Range (/C)\n"},
      {{"/C6"}, "\nOption Value Out Of Range (/C)\n"},
      {{"/C"}, "\nOption Value Out Of Range (/C)\n"},
      {{"/B2"}, "\nOption Value Out Of Range (/B)\n"},
      {{"/D2"}, "\nOption Value Out Of Range (/D)\n"},
      {{"/E0"}, "\nOption Value Out Of Range (/E)\n"},
      {{"/E11"}, "\nOption Value Out Of Range (/E)\n"},
      {{"/S"}, "\nOption Value Out Of Range (/S)\n"},
      {{"/FX"}, "\nOption Value Out Of Range (/F)\n"},
      {{"/H@NOSUCH.HDR"}, "\nOption Value Out Of Range (/H)\n"},
      {{"/I12"}, "\nOption Value Out Of Range (/I)\n"},
      {{"/I"}, "\nOption Value Out Of Range (/I)\n"},
      {{"/IL-3"}, "\nOption Value Out Of Range (/I)\n"},
      {{"/J" + std::string(45, 'j')}, "\nOption Value Out Of Range (/J)\n"},
      {{"/L9"}, "\nOption Value Out Of Range (/L)\n"},
      {{"/L69"}, "\nOption Value Out Of Range (/L)\n"},
      {{"/M" + std::string(100, 'm')}, "\nOption Value Out Of Range (/M)\n"},
      {{"/N101"}, "\nOption Value Out Of Range (/N)\n"},
      {{"/N-5"}, "\nOption Value Out Of Range (/N)\n"},
      {{"/N100000"}, "\nOption Value Out Of Range (/N)\n"},
      {{"/N4294967296"}, "\nOption Value Out Of Range (/N)\n"},
      {{"/OCOM1"}, "\nNo COM Device Support\n"},
      {{"/Ocom9"}, "\nNo COM Device Support\n"},
      {{"/P3"}, "\nOption Value Out Of Range (/P)\n"},
      {{"/R"}, "\nOption Value Out Of Range (/R)\n"},
      {{"/RX5"}, "\nOption Value Out Of Range (/R)\n"},
      {{"/RC20-10"}, "\nOption Value Out Of Range (/R)\n"},
      {{"/RP0-5"}, "\nOption Value Out Of Range (/R)\n"},
      {{"/RP3x"}, "\nOption Value Out Of Range (/R)\n"},
      {{"/U0"}, "\nOption Value Out Of Range (/U)\n"},
      {{"/U256"}, "\nOption Value Out Of Range (/U)\n"},
      {{"/W41"}, "\nOption Value Out Of Range (/W)\n"},
      {{"/W-2"}, "\nOption Value Out Of Range (/W)\n"},
      {{"/X-1"}, "\nOption Value Out Of Range (/X)\n"},
      {{"/G"}, "\nOption Value Out Of Range (/G)\n"},
      {{"/GA5"}, "\nOption Value Out Of Range (/G)\n"},
      {{"/GLTR"}, "\nOption Value Out Of Range (/G)\n"},
      {{"/GA4 "}, "\nOption Value Out Of Range (/G)\n"},
      {{"/X"}, "\nOption Value Out Of Range (/X)\n"},
      {{"/Z3"}, "\nOption Value Out Of Range (/Z)\n"},
      {{"/E4", "/S4"}, "\nCannot Use Expand Tabs /E And Tab Set /T Together\n"},
      {{"/S4", "/E4"}, "\nCannot Use Expand Tabs /E And Tab Set /T Together\n"},
      {{"/S4", "/E99"}, "\nCannot Use Expand Tabs /E And Tab Set /T Together\n"},
  };
  // A fresh ScratchDir per case keeps an OUT.PCL left by one case from hiding or faking the result
  // of another.
  for (const Case& c : cases) {
    ScratchDir dir;
    // The output option comes first, so the check that OUT.PCL is absent shows the refusal happens
    // before any output is created. A.TXT goes last because a file specification ends the options,
    // as FileSpecificationEndsTheOptions shows.
    std::vector<std::string> args = {"/OOUT.PCL"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("A.TXT");
    CommandResult r = runFolian(dir, args);
    // 255 is the status of every refusal in this table; the streamed arguments and output identify
    // the failing case.
    EXPECT_EQ(r.status, 255) << joined(c.args) << r.out;
    EXPECT_NE(r.out.find(c.message + kPause + kUsageStart), std::string::npos)
        << joined(c.args) << r.out;
    // Every refusal must leave no output file, even though /OOUT.PCL was accepted before the bad
    // option was seen.
    EXPECT_FALSE(dir.exists("OUT.PCL")) << joined(c.args);
  }
}

// Each option here is accepted alone but refused in combination, or refused once the layout is
// worked out, as with /L67 or /IT60 with /IB6.
TEST(OptionsEndToEnd, ReconciliationRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"/RP1-2", "A.TXT", "B.TXT"}, "\nCannot Use Range /R Option With Multiple Files\n"},
      {{"/RL5-", "A.TXT", "B.TXT"}, "\nCannot Use Range /R Option With Multiple Files\n"},
      {{"/DL", "/BS", "A.TXT"}, "\nOption Values For Duplex /D And Binder /B Must Be The Same\n"},
      {{"/D0", "/B1", "A.TXT"}, "\nOption Values For Duplex /D And Binder /B Must Be The Same\n"},
      {{"/C5", "/N", "/IL20", "/IR20", "A.TXT"}, "\nOption Value Out Of Range (/I)\n"},
      {{"/RC1-90", "A.TXT"}, "\nColumn Range Value /RC90 Greater Than Allowed Width Of 82\n"},
      {{"/IT2", "/L60", "A.TXT"}, "\nCannot Use Lines Per Column /L Option With /IT or /IB\n"},
      {{"/L60", "/IB1", "A.TXT"}, "\nCannot Use Lines Per Column /L Option With /IT or /IB\n"},
      {{"/L67", "A.TXT"}, "\nOption Value Out Of Range (/L)\n"},
      {{"/IT60", "/IB6", "A.TXT"}, "\nOption Value Out Of Range (/L)\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // Unlike the table above, the cases carry their own file names, because the range refusals
    // need two files.
    std::vector<std::string> args = {"/OOUT.PCL"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CommandResult r = runFolian(dir, args);
    EXPECT_EQ(r.status, 255) << joined(c.args) << r.out;
    EXPECT_NE(r.out.find(c.message + kPause + kUsageStart), std::string::npos)
        << joined(c.args) << r.out;
    // The absence of "Column Format" shows the refusal comes before any of the run summary is
    // printed.
    EXPECT_EQ(r.out.find("Column Format"), std::string::npos) << joined(c.args);
    EXPECT_FALSE(dir.exists("OUT.PCL")) << joined(c.args);
  }
}

// Accepted options, seen in the run summary of a run.
TEST(OptionsEndToEnd, SummaryLinesOfAcceptedOptions) {
  // expected is a fragment searched anywhere in the output, not the whole summary. Several
  // fragments include neighbouring lines to pin their order, such as paper, columns and width.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"/O", "A.TXT"},
       "\n      Column Format\n      No Output (Dry Run)\n      Simplex (One Side) Mode\n"
       "      Letter Paper\n       2 Columns Per Side\n      83 Characters Per Column\n"
       "      66 Lines Of Text Per Column\n       8 Spaces Per Tab Stop\n\nPrinting "},
      {{"/OLIST.TXT", "/O", "A.TXT"}, "      No Output (Dry Run)\n"},
      {{"/OCOM10", "A.TXT"}, "      Output To File COM10\n"},
      {{"/OLPT4", "A.TXT"}, "      Output To File LPT4\n"},
      {{"/Oabcdefghij.prn", "A.TXT"}, "      Output To File abcdefghij.prn\n"},
      {{"/OABCDEFGHIJK.PRN", "A.TXT"}, "      Output To File ABCDEFGHIJK.PRN\n"},
      {{"/O", "/RP3-3", "A.TXT"}, "      Printing Page 3 Thru Page 4\n"},
      {{"/O", "/RP3-3", "/D", "A.TXT"}, "      Printing Page 1 Thru Page 4\n"},
      {{"/O", "/RP3-3", "/FP", "A.TXT"}, "      Printing Page 3\n"},
      {{"/O", "/RP5-", "A.TXT"}, "\n      Printing Page 5 Thru Last Page\n"},
      {{"/O", "/RP1-", "A.TXT"}, "\n      Column Format\n      No Output"},
      {{"/O", "/RC10-80", "A.TXT"}, "      Long Lines Truncated\n"},
      {{"/O", "/RC1-5", "A.TXT", "B.TXT"}, "      Printing Column 1 Thru Column 5\n"},
      {{"/O", "/D", "/BS", "A.TXT"},
       "      Duplex (Both Sides) With Short Binding Mode\n      Binder Format\n"},
      {{"/O", "/DS", "/B", "A.TXT"},
       "      Duplex (Both Sides) With Short Binding Mode\n      Binder Format\n"},
      {{"/O", "/BN", "A.TXT"}, "      Binder Format Without Hole Punch Markers\n"},
      {{"/O", "/GA4", "A.TXT"}, "      A4 Paper\n       2 Columns Per Side\n      89 Characters"},
      {{"/O", "/Glegal", "A.TXT"}, "      Legal Paper\n       2 Columns Per Side\n      108 Char"},
      {{"/O", "/GLegal", "/GLETTER", "A.TXT"}, "      Letter Paper\n"},
      {{"/O", "/DM", "A.TXT"}, "      Manual Duplex (Both Sides) With Long Binding Mode\n"},
      {{"/O", "/c3", "/N", "A.TXT"}, "       3 Columns Per Side\n      46 Characters Per Column\n"},
      {{"/O", "/I7", "A.TXT"}, "       7 Space Left Margin\n"},
      {{"/O", "/IL12", "A.TXT"}, "      12 Space Left Margin\n"},
      {{"/O", "/IT2", "A.TXT"}, "      64 Lines Of Text Per Column\n       2 Line Top Margin\n"},
      {{"/O", "/L66", "A.TXT"}, "      66 Lines Of Text Per Column\n"},
      {{"/O", "/T", "/L66", "A.TXT"}, "      66 Lines Of Text Per Column\n"},
      {{"/O", "/T", "A.TXT"}, "      68 Lines Of Text Per Column\n"},
      {{"/O", "/E4", "A.TXT"}, "       4 Spaces Per Tab\n"},
      {{"/O", "/F3", "/E4", "A.TXT"},
       "\nIgnoring One Or More Of /E /F1 /F2 /N /RL /S /W With Compression /F3 Option\n"},
      {{"/O", "/F3", "/E4", "A.TXT"}, "       4 Spaces Per Tab Stop\n"},
      {{"/O", "/W", "A.TXT"}, "      Long Lines Truncated\n"},
      {{"/O", "/W40", "A.TXT"}, "      40 Spaces To Indent Continued Lines\n"},
      {{"/O", "/W40", "/C5", "A.TXT"}, "      13 Spaces To Indent Continued Lines\n"},
      {{"/O", "/T", "A.TXT"}, "      No Title Line\n"},
      {{"/O", "/K", "/Z", "A.TXT"},
       "\nIgnoring Keep /K Option\n\nIgnoring Alphabetize /Z Option\n\n      Column"},
      {{"/O", "/ZA", "A.TXT", "B.TXT"}, "      Alphabetical Order\n"},
      {{"/O", "/ZF", "A.TXT", "B.TXT"}, "      Alphabetical Order For Each File Specification\n"},
      {{"/O", "/J", "A.TXT"}, "\nIgnoring Network Print Job /J Option\n"},
      {{"/OFILE.PRN", "/Jq", "A.TXT"}, "\nIgnoring Network Print Job /J Option\n"},
      {{"/O", "/X3", "A.TXT"}, "\nTotals Are For 1 Copy\n"},
  };
  // A fresh directory per case, so output files written by cases without a bare /O do not carry
  // over.
  for (const Case& c : cases) {
    ScratchDir dir;
    // Arguments go through unchanged; most cases use a bare /O, which the first case shows is
    // reported as a dry run.
    CommandResult r = runFolian(dir, c.args);
    EXPECT_EQ(r.status, 0) << joined(c.args) << r.out;
    // Repeated argument lists, such as /F3 /E4 or /T, check different fragments of one run in
    // separate cases.
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << joined(c.args) << r.out;
  }
}

// FOLIAN_LPT3 points the port at a file in the scratch directory, so the bytes sent to the printer
// can be read back. The port is named in lower case on the command line but reported in upper
// case.
TEST(OptionsEndToEnd, PrinterPortNamedInAnyCase) {
  ScratchDir dir;
  CommandResult r = runFolian(dir, {"/Olpt3", "A.TXT"}, {"FOLIAN_LPT3=" + dir.at("port3")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("      Output To Printer LPT3\n"), std::string::npos) << r.out;
  // rfind(x, 0) == 0 tests that the file starts with x. The literal is split after "\x1b" because
  // the hex escape would otherwise also take the "E", which is a hex digit.
  EXPECT_EQ(dir.read("port3").rfind("\x1b"
                                    "E\x1b&ll1h1o0s",
                                    0),
            0u);
}

// Options that reach the printer are seen in the PCL job header.
TEST(OptionsEndToEnd, JobHeaderCarriesTheOptions) {
  // header is searched in the first 80 bytes of OUT.PCL. The empty case gives the default job
  // header for comparison.
  struct Case {
    std::vector<std::string> args;
    std::string header;
  } cases[] = {
      {{},
       "\x1b"
       "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H"},
      {{"/P4", "/DS"},
       "\x1b"
       "E\x1b&ll4h1o2s5.2235c73f5E"},
      {{"/P"},
       "\x1b"
       "E\x1b&ll1h1o0s"},
      {{"/P-1", "/D1"},
       "\x1b"
       "E\x1b&ll1h1o2s"},
      {{"/L50"}, "73f13E\x1b("},  // a shorter column is centred: (66 - 50) / 2 + 5
      {{"/A"}, "5.2235c73f5E\x1b(10U\x1b(s16.66h8.50v0s0b0T\x1b&k7.2029H"},
      {{"/A", "/A"}, "5.2235c73f5E\x1b(10U\x1b(s16.66h8.50v0s0b0T\x1b&k7.2029H"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // The case options come first, then the output and the input, since a file name ends the
    // options.
    std::vector<std::string> args = c.args;
    args.push_back("/OOUT.PCL");
    args.push_back("A.TXT");
    CommandResult r = runFolian(dir, args);
    ASSERT_EQ(r.status, 0) << joined(c.args) << r.out;
    std::string pcl = dir.read("OUT.PCL");
    // Restricting the search to the first 80 bytes keeps a match later in the page data from
    // counting as the job header.
    EXPECT_NE(pcl.substr(0, 80).find(c.header), std::string::npos) << joined(c.args) << pcl;
  }
  // /A in the environment and on the command line is the same font as once.
  ScratchDir dir;
  // /A given both in FOLIAN and on the command line must give the same font selection as one /A,
  // and not be applied twice.
  CommandResult r = runFolian(dir, {"/A", "/OOUT.PCL", "A.TXT"}, {"FOLIAN=/A"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(dir.read("OUT.PCL").find("\x1b(10U\x1b(s16.66h8.50v0s0b0T\x1b&k7.2029H"),
            std::string::npos);
}

// The same directory serves two runs; runFolian rewrites A.TXT each time.
TEST(OptionsEndToEnd, FileSpecificationEndsTheOptions) {
  ScratchDir dir;
  // /X2 after A.TXT is taken as a file name, so the run still ends with status 0 and no totals
  // line.
  CommandResult r = runFolian(dir, {"/OOUT.PCL", "A.TXT", "/X2"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Totals Are For"), std::string::npos) << r.out;  // /X2 is a file name
  // Only the totals line is checked here, not the status. Placed before the file, /X2 is an option
  // and yields two copies.
  r = runFolian(dir, {"/X2", "/OOUT.PCL", "A.TXT"});
  EXPECT_NE(r.out.find("\nTotals Are For 2 Copies\n"), std::string::npos) << r.out;
}

// Each case sets FOLIAN to value and checks status, one fragment that must appear and one that
// must not. The 124- and 125-blank cases mark where an over-long variable stops being used: at 125
// it is no longer announced and /X2 has no effect.
TEST(OptionsEndToEnd, EnvironmentVariable) {
  struct Case {
    std::string value;
    std::vector<std::string> args;
    int status;
    std::string expected;  // must appear
    std::string absent;    // must not appear (empty: no check)
  } cases[] = {
      {"/T'Page of $FN' /X2",
       {"/O", "A.TXT"},
       0,
       "\nUsing FOLIAN Environment Variable Options: /T'Page of $FN' /X2\n",
       "Invalid"},
      {"/T'Page of $FN' /X2", {"/O", "A.TXT"}, 0, "\nTotals Are For 1 Copy\n", ""},
      {"/X2 FILE.TXT",
       {"/O", "A.TXT"},
       255,
       "\nInvalid Option Found In FOLIAN Environment String\n" + kPause + kUsageStart,
       ""},
      {"/z9",
       {"/O", "A.TXT"},
       255,
       "\nOption Value Out Of Range (/Z)\n" + kPause + kUsageStart,
       ""},
      {"/C3", {"/C4", "/O", "A.TXT"}, 0, "       4 Columns Per Side\n", ""},
      {"/C3/E4 /Ta\"b", {"/O", "A.TXT"}, 0, "       3 Columns Per Side\n", "Tab\n"},
      {"/T\"it's\" /X2", {"/O", "A.TXT"}, 0, "\nTotals Are For 1 Copy\n", ""},
      {"/X2" + std::string(124, ' '), {"/O", "A.TXT"}, 0, "\nTotals Are For 1 Copy\n", ""},
      {"/X2" + std::string(125, ' '),
       {"/O", "A.TXT"},
       0,
       "\n      Column Format",
       "Totals Are For"},
      {"/X2" + std::string(125, ' '), {"/O", "A.TXT"}, 0, "Version", "Using FOLIAN"},
  };
  // A fresh directory per case, with the variable set for that run only.
  for (const Case& c : cases) {
    ScratchDir dir;
    CommandResult r = runFolian(dir, c.args, {"FOLIAN=" + c.value});
    EXPECT_EQ(r.status, c.status) << c.value << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.value << r.out;
    // An empty absent skips the check, since find("") returns 0 and would always fail the
    // EXPECT_EQ.
    if (!c.absent.empty()) {
      EXPECT_EQ(r.out.find(c.absent), std::string::npos) << c.value << r.out;
    }
  }
}

// The quoted title contains a blank yet stays one option; $FN becomes the input name, and /X2
// makes the page, and so the title, appear twice.
TEST(OptionsEndToEnd, EnvironmentTitleWithBlanksReachesThePage) {
  ScratchDir dir;
  CommandResult r = runFolian(dir, {"/OOUT.PCL", "A.TXT"}, {"FOLIAN=/T'Page of $FN' /X2"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nTotals Are For 2 Copies\n"), std::string::npos) << r.out;
  const std::string pcl = dir.read("OUT.PCL");
  // The second search starts one byte past the first match, so it can only find a later
  // occurrence.
  const size_t first = pcl.find("Page of A.TXT");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(pcl.find("Page of A.TXT", first + 1), std::string::npos);  // both copies
}

// The header and the title go through the template compiler.
TEST(OptionsEndToEnd, HeaderAndTitleTemplates) {
  // Cases for /H and /T text, @file headers and refusals; absent works as in EnvironmentVariable.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string expected;  // must appear
    std::string absent;    // must not appear (empty: no check)
  } cases[] = {
      {{"/HA~B~C"}, 0, "       3 Lines Of Header Information\n", ""},
      {{"/HA~B~C", "/H"}, 0, "\n      Column Format", "Header Information"},
      {{"/H@THREE.HDR"}, 0, "       2 Lines Of Header Information\n", ""},
      {{"/H@THREE.HDR", "/HOne"}, 0, "       1 Lines Of Header Information\n", ""},
      {{"/H@CUT.HDR"},
       0,
       "\nHeader File Longer Than 4000 Bytes - Rest Ignored\n\n      Column Format",
       ""},
      {{"/H@CUT.HDR"}, 0, "       1 Lines Of Header Information\n", ""},
      {{"/H@FITS.HDR"}, 0, "       2 Lines Of Header Information\n", "Longer Than"},
      {{"/H@EMPTY.HDR"}, 0, "\n      Column Format", "Header Information"},
      {{"/TA~B"}, 255, "\nOption Value Out Of Range (/T)\nPress Any Key To Continue \n\n", ""},
      {{"/TPage $"}, 255, "\nOption Value Out Of Range (/T)\nPress Any Key", ""},
      {{"/TPage $PN"}, 0, "\n      Column Format", "No Title Line"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // Every header file is rewritten per case. CUT.HDR is 2 + 3997 + 1 + 2 = 4002 bytes, so the
    // 4000 bytes read end on "A"; FITS.HDR is 2 + 3995 + 1 + 2 = 4000 bytes, exactly the limit, so
    // no warning is expected.
    dir.write("THREE.HDR", "A\r\nB\r\nC");
    // An empty header file is accepted and yields no header line in the summary.
    dir.write("EMPTY.HDR", "");
    // A blank line with DOS line ends, line feeds the compiler passes over,
    // then "A": the 4000 bytes read end just before the line end of "A" ...
    dir.write("CUT.HDR", "\r\n" + std::string(3997, '\n') + "A\r\n");
    // ... or just after it.
    dir.write("FITS.HDR", "\r\n" + std::string(3995, '\n') + "A\r\n");
    // A bare /O is added, so no output file is written and only the summary is compared.
    std::vector<std::string> args = c.args;
    args.push_back("/O");
    args.push_back("A.TXT");
    CommandResult r = runFolian(dir, args);
    EXPECT_EQ(r.status, c.status) << joined(c.args) << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << joined(c.args) << r.out;
    // Skipped when absent is empty, for the same reason as in EnvironmentVariable.
    if (!c.absent.empty()) {
      EXPECT_EQ(r.out.find(c.absent), std::string::npos) << joined(c.args) << r.out;
    }
  }
}

// Each case only reads the summary, so one directory serves all of them.
TEST(OptionsEndToEnd, MacroFilePathIsCompletedAndUpperCased) {
  ScratchDir dir;
  // canonical resolves links in the scratch path, so the expected text matches the directory the
  // run actually sees.
  std::string cwd = std::filesystem::canonical(dir.path()).string();
  std::string dosCwd = "C:";
  // Builds the expected DOS form: "C:" plus the path with each '/' turned into '\' and each letter
  // upper-cased, so /tmp/x becomes C:\TMP\X.
  for (char ch : cwd) dosCwd += ch == '/' ? '\\' : static_cast<char>(std::toupper(ch));
  struct Case {
    std::string option;
    std::string expected;
  } cases[] = {
      {"/Mmac.pcl", "      Enable Auto Macro File " + dosCwd + "\\MAC.PCL\n"},
      {"/Msub\\..\\Mac.Pcl", "      Enable Auto Macro File " + dosCwd + "\\MAC.PCL\n"},
      {"/M\\tmp\\x.pcl", "      Enable Auto Macro File C:\\TMP\\X.PCL\n"},
      {"/MD:mac.pcl",
       "\nInvalid Macro File Path D:mac.pcl\nPress Any Key To Continue \n\n" + kUsageStart},
  };
  // Relative names are completed from the working directory and ".." is folded. A name that starts
  // from the root gets C:, and a name on another drive without a root is refused through the usage
  // screen.
  for (const Case& c : cases) {
    // /O comes first so the run is a dry run and the macro file is only named in the summary.
    CommandResult r = runFolian(dir, {"/O", c.option, "A.TXT"});
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.option << r.out;
  }
}

}  // namespace
