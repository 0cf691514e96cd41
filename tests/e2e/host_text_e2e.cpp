// End to end: text as the host holds it. The same text printed two ways
// must give the same PCL: Unix line ends against DOS ones, UTF-8 against
// code page 437 bytes, standard input against a named file. Also UTF-8
// through the alternate font's symbol set, absolute paths, "--" and the
// two-digit year of the short date.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pcl_expect.h"
#include "support/pcl_reader.h"
#include "support/run.h"

namespace {

// Lines of a listing with what makes a printer work: tabs, a long line
// that wraps, blank lines, a form feed, trailing blanks.
std::vector<std::string> listingLines() {
  std::vector<std::string> lines = {
      "int main(void) {",
      "\tif (x)\t\treturn 1;",
      "",
      "",
      "    " + std::string(150, 'w') + " tail words after the long run",
      std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(40, 'c'),
      "\f/* next page */",
      "trailing blanks   ",
      "}",
  };
  for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i) + "\tx = y;");
  return lines;
}

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

void setFixedTime(const std::string& path) {
  using namespace std::chrono;
  const sys_seconds when = sys_days{year{2026} / 12 / 13} + hours{9} + minutes{5};
  std::error_code ec;
  std::filesystem::last_write_time(path, file_clock::from_sys(when), ec);
  ASSERT_FALSE(ec) << ec.message();
}

struct Printed {
  CommandResult result;
  std::string pcl;
};

// Prints `text` as LISTING.TXT (dated 13 December 2026, 9:05) with
// `options` in `dir`.
Printed printText(const ScratchDir& dir, const std::string& text, std::vector<std::string> options,
                  const std::string& program = folianExe()) {
  dir.write("LISTING.TXT", text);
  setFixedTime(dir.at("LISTING.TXT"));
  options.insert(options.begin(), "/OOUT.PCL");
  options.push_back("LISTING.TXT");
  Printed run;
  run.result = runCommand(program, options, {.cwd = dir.path()});
  run.pcl = dir.read("OUT.PCL");
  return run;
}

// Prints both texts the same way; the PCL and the console must be equal.
void expectSamePrintout(const std::string& a, const std::string& b,
                        const std::vector<std::string>& options, const std::string& what) {
  ScratchDir dir;
  Printed first = printText(dir, a, options);
  Printed second = printText(dir, b, options);
  ASSERT_EQ(first.result.status, 0) << what << first.result.out;
  EXPECT_GT(first.pcl.size(), 100u) << what;
  EXPECT_EQ(first.result.out, second.result.out) << what;
  EXPECT_TRUE(first.pcl == second.pcl) << what << "\n"
                                       << showPcl(first.pcl.substr(0, 2000)) << "\n"
                                       << showPcl(second.pcl.substr(0, 2000));
}

TEST(HostTextEndToEnd, UnixLineEndsPrintAsDosLineEnds) {
  const std::vector<std::string> lines = listingLines();
  std::vector<std::string> many;
  // 30,000 lines: line ends fall on every boundary of the reads.
  for (int i = 0; i < 30000; ++i) many.push_back("x" + std::string(i % 97, 'y'));
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"/N"}, {"/W4"}, {"/E4"}, {"/C3", "/L10"}, {"/W"}, {"/F1"}, {"/F3"}, {"/FP", "/N5"}};
  for (const std::vector<std::string>& options : optionSets) {
    std::string what;
    for (const std::string& o : options) what += o + " ";
    expectSamePrintout(joined(lines, "\n"), joined(lines, "\r\n"), options, what);
  }
  expectSamePrintout(joined(many, "\n"), joined(many, "\r\n"), {"/N"}, "30,000 lines");
  // The report agrees too: 1 file, and the same sheets (checked through
  // the console above); a last line without a line end stays one.
  expectSamePrintout("a\nb", "a\r\nb", {}, "no final line end");
}

// Characters and the code page 437 bytes that print them.
struct CharacterPair {
  const char* utf8;
  const char* pc;
};
const CharacterPair kPairs[] = {
    {"caf\xc3\xa9 na\xc3\xafve \xc3\x85ngstr\xc3\xb6m \xc3\xa7"
     "a",
     "caf\x82 na\x8bve \x8fngstr\x94m \x87"
     "a"},
    {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90 \xe2\x94\x82 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97",
     "\xda\xc4\xbf \xb3 \xc9\xcd\xbb"},
    {"\xce\xb1\xc3\x9f\xce\x93\xcf\x80\xce\xa3 \xe2\x88\x9e\xe2\x89\xa4\xe2\x89\xa5\xc2\xb1\xc3\xb7"
     "\xe2\x88\x9a\xc2\xb0",
     "\xe0\xe1\xe2\xe3\xe4 \xec\xf3\xf2\xf1\xf6\xfb\xf8"},
    {"CJK \xe4\xb8\xad\xe6\x96\x87 and \xf0\x9f\x98\x80 lack", "CJK ?? and ? lack"},
};

TEST(HostTextEndToEnd, Utf8PrintsAsTheCodePageBytes) {
  std::string utf8;
  std::string pc;
  for (const CharacterPair& p : kPairs) {
    utf8 += std::string(p.utf8) + "\r\n";
    pc += std::string(p.pc) + "\r\n";
  }
  // A long line of accented words wraps at the same characters.
  for (int i = 0; i < 30; ++i) {
    utf8 += "d\xc3\xa9j\xc3\xa0 ";
    pc += "d\x82j\x85 ";
  }
  utf8 += "\r\n";
  pc += "\r\n";
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{}, {"/N", "/W2"}, {"/C4"}, {"/RC3-12"}}) {
    expectSamePrintout(utf8, pc, options, "UTF-8 with DOS line ends");
  }
  // UTF-8 with Unix line ends, as most host files are.
  std::string unixUtf8 = utf8;
  for (size_t at = unixUtf8.find("\r\n"); at != std::string::npos; at = unixUtf8.find("\r\n", at)) {
    unixUtf8.erase(at, 1);
  }
  expectSamePrintout(unixUtf8, pc, {"/N"}, "UTF-8 with Unix line ends");
  // The byte-order mark is dropped.
  expectSamePrintout("\xef\xbb\xbf" + unixUtf8, pc, {}, "byte-order mark");
}

TEST(HostTextEndToEnd, CharactersTheSetLacksPrintAsTheirTransliteration) {
  // Each UTF-8 character code page 437 lacks against the byte FOLIAN must
  // print for it: one ASCII character, or "?" where the transliteration
  // takes more than one column.
  struct Case {
    const char* utf8;
    const char* pc;
  } cases[] = {
      {"en \xe2\x80\x93 dash", "en - dash"},
      {"em \xe2\x80\x94 dash", "em - dash"},
      {"\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x98single\xe2\x80\x99", "\"quoted\" 'single'"},
      {"K\xc3\xb8"
       "benhavn \xc5\x81\xc3\xb3"
       "d\xc5\xba",
       "Kobenhavn L\xa2"
       "dz"},
      {"5 \xe2\x82\xac, \xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0, \xe4\xb8\xad\xe6\x96\x87",
       "5 ?, ??????, ??"},
  };
  std::string utf8;
  std::string pc;
  for (const Case& c : cases) {
    utf8 += std::string(c.utf8) + "\n";
    pc += std::string(c.pc) + "\r\n";
  }
  // One character takes one column: a line of dashes wraps where the
  // line of ASCII dashes does.
  for (int i = 0; i < 200; ++i) {
    utf8 += "\xe2\x80\x94";
    pc += "-";
  }
  utf8 += "\n";
  pc += "\r\n";
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{}, {"/C3", "/N"}, {"/W"}}) {
    expectSamePrintout(utf8, pc, options, "transliterated characters");
  }
  // The same in a title: the dash and quotes of /T.
  ScratchDir dir;
  dir.write("A.TXT", "x\n");
  CommandResult r = runCommand(folianExe(),
                               {"/OOUT.PCL",
                                "/T\xe2\x80\x9cK\xc3\xb8"
                                "ge\xe2\x80\x9d \xe2\x80\x94 $FN",
                                "A.TXT"},
                               {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(dir.read("OUT.PCL").find("\"Koge\" - A.TXT"), std::string::npos)
      << showPcl(dir.read("OUT.PCL"));
}

TEST(HostTextEndToEnd, StrayBytesLateInAUtf8FilePassAsTheyStand) {
  // Past the first 64 KiB, a Latin-1 byte and a cut sequence.
  std::string head;
  std::string pcHead;
  for (int i = 0; i < 4000; ++i) {
    head += "r\xc3\xa9sum\xc3\xa9 line " + std::to_string(i) + "\n";
    pcHead += "r\x82sum\x82 line " + std::to_string(i) + "\r\n";
  }
  ASSERT_GT(head.size(), 65536u);
  expectSamePrintout(head + "stray \xe9 and \xc3\n\xe2\x94\x82\n",
                     pcHead + "stray \xe9 and \xc3\r\n\xb3\r\n", {}, "stray bytes");
}

TEST(HostTextEndToEnd, Utf8ThroughTheAlternateFontsSymbolSet) {
  struct Case {
    AltFontValues font;
    std::string printed;  // "é" and "ß" in that set
  } cases[] = {
      {{"277", "16.66", "8.50", "0", "0", "0"}, "caf\xc5 \xde"},  // 8U
      {{"14", "16.66", "8.50", "0", "0", "0"}, "caf\xe9 \xdf"},   // 0N
      {{"341", "16.66", "8.50", "0", "0", "0"}, "caf\x82 \xe1"},  // 10U
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string exe = folianWithAltFont(dir, c.font);
    ASSERT_FALSE(exe.empty());
    Printed run = printText(dir, "caf\xc3\xa9 \xc3\x9f\n\xe4\xb8\xad\n", {"/A"}, exe);
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    PclDocument doc = readPcl(run.pcl);
    ASSERT_FALSE(doc.sides.empty());
    const std::vector<int> margins = doc.sides[0].leftMargins();
    ASSERT_FALSE(margins.empty());
    const std::vector<std::string> column = doc.sides[0].column(margins[0]);
    ASSERT_GE(column.size(), 2u) << showPcl(run.pcl);
    EXPECT_EQ(column[0], c.printed) << c.font.symset;
    EXPECT_EQ(column[1], "?") << c.font.symset;
  }
}

TEST(HostTextEndToEnd, Utf8TitlesHeadersAndFileNames) {
  ScratchDir dir;
  dir.write("h\xc3\xa9.txt", "A\n");
  dir.write("HDR.TXT", "Soci\xc3\xa9t\xc3\xa9 $FN\nsecond\n");
  CommandResult r = runCommand(
      folianExe(), {"/OOUT.PCL", "/T\xc3\x89t\xc3\xa9 $FN$MC", "/H@HDR.TXT", "h\xc3\xa9.txt"},
      {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  // The console shows the name as the host holds it (upper-cased ASCII).
  EXPECT_NE(r.out.find("\\H\xc3\xa9.TXT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("       2 Lines Of Header Information\n"), std::string::npos) << r.out;
  const std::string pcl = dir.read("OUT.PCL");
  EXPECT_NE(pcl.find("\x90t\x82 H\x82.TXT"), std::string::npos) << showPcl(pcl);
  EXPECT_NE(pcl.find("Soci\x82t\x82 H\x82.TXT"), std::string::npos) << showPcl(pcl);
  EXPECT_EQ(pcl.find("\xc3"), std::string::npos) << showPcl(pcl);
}

TEST(HostTextEndToEnd, HeaderFilesWithUnixLineEnds) {
  ScratchDir dir;
  dir.write("A.TXT", "text\r\n");
  dir.write("DOS.HDR", "first $FN\r\nsecond\r\n");
  dir.write("UNIX.HDR", "first $FN\nsecond\n");
  CommandResult dos =
      runCommand(folianExe(), {"/OOUT1.PCL", "/H@DOS.HDR", "A.TXT"}, {.cwd = dir.path()});
  CommandResult unix =
      runCommand(folianExe(), {"/OOUT2.PCL", "/H@UNIX.HDR", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(unix.status, 0) << unix.out;
  EXPECT_NE(unix.out.find("       2 Lines Of Header Information\n"), std::string::npos) << unix.out;
  EXPECT_EQ(dir.read("OUT1.PCL"), dir.read("OUT2.PCL"));
}

TEST(HostTextEndToEnd, StandardInputPrintsAsANamedFile) {
  const std::string text = joined(listingLines(), "\n");
  const std::vector<std::vector<std::string>> optionSets = {{}, {"/X2"}, {"/DM"}, {"/X2", "/DM"}};
  for (std::vector<std::string> options : optionSets) {
    // The title leaves out the time: the copy of standard input is dated
    // when it is read.
    options.insert(options.begin(), "/T$FN$MCPg $PN");
    options.insert(options.begin(), "/OOUT.PCL");
    ScratchDir dir;
    dir.write("STDIN", text);
    std::vector<std::string> named = options;
    named.push_back("STDIN");
    CommandResult fromFile = runCommand(folianExe(), named, {.cwd = dir.path()});
    const std::string filePcl = dir.read("OUT.PCL");
    for (const char* dash : {"-", ""}) {
      std::vector<std::string> args = options;
      if (*dash) args.push_back(dash);
      CommandResult fromInput =
          runCommand(folianExe(), args, {.cwd = dir.path(), .input = text, .hasInput = true});
      ASSERT_EQ(fromInput.status, 0) << fromInput.out;
      EXPECT_NE(fromInput.out.find("\nPrinting STDIN\n"), std::string::npos) << fromInput.out;
      EXPECT_TRUE(dir.read("OUT.PCL") == filePcl) << options.back() << " '" << dash << "'";
      // The console agrees line for line but for the name.
      std::string expected = fromFile.out;
      for (size_t at = 0; (at = expected.find("\nPrinting C:", at)) != std::string::npos;) {
        const size_t name = expected.find("\\STDIN\n", at);
        ASSERT_NE(name, std::string::npos) << expected;
        expected.replace(at, name + 1 - at, "\nPrinting ");
        ++at;
      }
      EXPECT_EQ(fromInput.out, expected);
    }
  }
}

TEST(HostTextEndToEnd, WithoutTextOnStandardInputTheUsageScreen) {
  ScratchDir dir;
  CommandResult none = runCommand(folianExe(), {}, {.cwd = dir.path()});
  EXPECT_EQ(none.status, 255);
  EXPECT_NE(none.out.find("Usage: FOLIAN "), std::string::npos);
  CommandResult empty = runCommand(folianExe(), {}, {.cwd = dir.path(), .hasInput = true});
  EXPECT_EQ(empty.status, 255);
  EXPECT_NE(empty.out.find("Usage: FOLIAN "), std::string::npos);
  CommandResult text =
      runCommand(folianExe(), {"/O"}, {.cwd = dir.path(), .input = "hello\n", .hasInput = true});
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("\nPrinting STDIN\n"), std::string::npos) << text.out;
}

TEST(HostTextEndToEnd, AFifoNamedExactlyIsReadToItsEnd) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.at("LOG.FIFO").c_str(), 0600), 0);
  const std::string fifo = dir.at("LOG.FIFO");
  // A shell fills the FIFO while FOLIAN prints it.
  CommandResult r = runCommand(
      "/bin/sh",
      {"-c", "printf 'one\\ntwo\\n' > LOG.FIFO & exec \"$0\" /OOUT.PCL \"$1\"", folianExe(), fifo},
      {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\\LOG.FIFO\n"), std::string::npos) << r.out;
  PclDocument doc = readPcl(dir.read("OUT.PCL"));
  ASSERT_FALSE(doc.sides.empty());
  EXPECT_EQ(doc.sides[0].column(doc.sides[0].leftMargins()[0]),
            (std::vector<std::string>{"one", "two"}));
}

TEST(HostTextEndToEnd, AbsolutePathsAndTheEndOfOptions) {
  ScratchDir dir;
  dir.write("sub/notes.txt", "notes\n");
  dir.write("sub/more.txt", "more\n");
  dir.write("-dash.txt", "dash\n");
  const std::string absolute = dir.at("sub/notes.txt");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> printed;  // the names of "Printing" lines
  } cases[] = {
      {{absolute}, {"NOTES.TXT"}},
      {{"--", absolute}, {"NOTES.TXT"}},
      {{dir.at("sub") + "/*.txt"}, {"MORE.TXT", "NOTES.TXT"}},
      {{"/C3", absolute, "/C4"}, {"NOTES.TXT"}},  // "/C4" is a file specification
      {{"--", "-dash.txt"}, {"-DASH.TXT"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/O"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << c.args[0] << r.out;
    for (const std::string& name : c.printed) {
      EXPECT_NE(r.out.find("\\" + name + "\n"), std::string::npos) << c.args[0] << r.out;
    }
    EXPECT_EQ(r.out.find("Title"), std::string::npos);
  }
  // "/T" is no existing path: still the title option.
  CommandResult r = runCommand(folianExe(), {"/O", "/T", absolute}, {.cwd = dir.path()});
  EXPECT_NE(r.out.find("      No Title Line\n"), std::string::npos) << r.out;
}

TEST(HostTextEndToEnd, ShortDatesShowTwoDigitYears) {
  ScratchDir dir;
  Printed run = printText(dir, "text\n", {});
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_NE(run.pcl.find("12-13-26  9:05a  Pg 1"), std::string::npos) << showPcl(run.pcl);
  EXPECT_EQ(run.pcl.find("12-13-126"), std::string::npos);
}

}  // namespace
