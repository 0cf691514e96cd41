// End to end: the `folian` command. GNU options against the slash options
// they stand for (the same PCL bytes), before and after the files; exit
// statuses and messages on standard error with nothing on standard
// output; the binary guard; the names the host gives the files on the
// console and in titles; queues; hostile names and values.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

using Args = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A listing of several pages with tabs, long lines and blank runs.
std::string listing() {
  std::string text;
  for (int i = 1; i <= 400; ++i) {
    text += "line " + std::to_string(i) + "\tafter a tab";
    if (i % 7 == 0) text += std::string(150, 'w') + " the end of a long line";
    if (i % 50 == 0) text += "\n\n\n";
    if (i % 90 == 0) text += "an escape \x1b in the text";
    text += i % 3 == 0 ? "\r\n" : "\n";
  }
  return text;
}

// A scratch directory with the listings (upper-case names, which both
// programs print alike in titles) and a pinned file time.
struct Fixture {
  Fixture() {
    dir.write("LIST.TXT", listing());
    dir.write("SECOND.TXT", "a second file\nof two lines\n");
    dir.write("SUB/THIRD.TXT", "in a subdirectory\n");
    dir.write("HEAD.TXT", "$FN$MC$PN\n$JRfrom a file\n");
    dir.write("MACRO.PCL", "\x1b*c0F");
    for (const char* name : {"LIST.TXT", "SECOND.TXT", "SUB/THIRD.TXT"}) {
      const std::string touch = "touch -d '2026-01-02 03:04:05' " + dir.at(name);
      EXPECT_EQ(std::system(touch.c_str()), 0);
    }
  }
  // Runs `program` in the directory with `args`.
  CommandResult run(const char* program, const Args& args, std::vector<std::string> env = {}) {
    return runCommand(program, args, {.cwd = dir.path(), .env = env});
  }
  ScratchDir dir;
};

Args joined(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string shown(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

// GNU options and slash options ------------------------------------------------

TEST(CommandEndToEnd, GnuOptionsPrintWhatTheirSlashOptionsPrint) {
  struct Case {
    Args gnu;
    Args slash;
    Args files = {"LIST.TXT"};
    bool changes = true;  // the output differs from a run without options
  } cases[] = {
      {{"-3"}, {"/C3"}},
      {{"-1"}, {"/C1"}},
      {{"-5"}, {"/C5"}},
      {{"--columns=4"}, {"/C4"}},
      {{"-M", "a4"}, {"/GA4"}},
      {{"--media=legal"}, {"/Glegal"}},
      {{"--sides=long"}, {"/DL"}},
      {{"--sides=two-sided-short-edge"}, {"/DS"}},
      {{"--binder"}, {"/B"}},
      {{"--binder=short", "--sides=short"}, {"/BS", "/DS"}},
      {{"--binder=no-marks"}, {"/BN"}},
      {{"--page-format"}, {"/FP"}},
      {{"--no-frame"}, {"/F0"}},
      {{"--lines-per-column=40"}, {"/L40"}},
      {{"--indent-left=3", "--indent-top=2", "--indent-right=4"}, {"/IL3", "/IT2", "/IR4"}},
      {{"--keep-together"}, {"/K"}, {"LIST.TXT", "SECOND.TXT"}},
      {{"--alt-font"}, {"/A"}},
      {{"-C"}, {"/N"}},
      {{"--line-numbers=5"}, {"/N5"}},
      {{"-c"}, {"/W"}},
      {{"--wrap=4"}, {"/W4"}},
      {{"-T", "4"}, {"/S4"}},
      {{"--expand-tabs=3"}, {"/E3"}},
      {{"--squeeze-blank"}, {"/F1"}},
      {{"--compress"}, {"/F3"}},
      {{"--escape-char=46"}, {"/U46"}},
      {{"-t", "Page $PN of $FN"}, {"/TPage $PN of $FN"}},
      {{"--no-title"}, {"/T"}},
      {{"--header=left$MCright"}, {"/Hleft$MCright"}},
      {{"--header-file=HEAD.TXT"}, {"/H@HEAD.TXT"}},
      {{"-a", "2-3"}, {"/RP2-3"}},
      {{"--lines=5-40"}, {"/RL5-40"}},
      {{"--chars=3-30"}, {"/RC3-30"}},
      {{"-n", "2"}, {"/X2"}},
      {{"--sort=each"}, {"/ZF"}, {"*.TXT", "SUB/*.TXT"}, false},
      {{"--tray=2"}, {"/P2"}},
      {{"--macro=MACRO.PCL"}, {"/MMACRO.PCL"}},
      {{"-2", "-C", "-T", "4", "-n", "2"}, {"/C2", "/N", "/S4", "/X2"}},
  };
  Fixture f;
  // The command marks continued lines (/V) unless told not to.
  ASSERT_EQ(f.run(folianExe(), {"/V", "/OPLAIN.PCL", "LIST.TXT"}).status, 0);
  const std::string plain = f.dir.read("PLAIN.PCL");
  for (const Case& c : cases) {
    const std::string trace = shown(c.gnu) + "/ " + shown(c.slash);
    // FOLIAN.EXE takes its options before the files.
    CommandResult dos =
        f.run(folianExe(), joined(joined(joined({"/V"}, c.slash), {"/OSLASH.PCL"}), c.files));
    ASSERT_EQ(dos.status, 0) << trace << dos.out;
    const std::string expected = f.dir.read("SLASH.PCL");
    ASSERT_FALSE(expected.empty()) << trace;
    if (c.changes) {
      EXPECT_TRUE(expected != plain) << trace;
    }
    // The command: GNU options before and after the files, slash options
    // after them.
    const Args runs[] = {joined(joined(c.gnu, {"-o", "OUT.PCL"}), c.files),
                         joined(joined(c.files, c.gnu), {"--output=OUT.PCL"}),
                         joined(joined(c.files, c.slash), {"/OOUT.PCL"})};
    for (const Args& args : runs) {
      std::remove(f.dir.at("OUT.PCL").c_str());
      CommandResult r = f.run(folianCommand(), args);
      EXPECT_EQ(r.status, 0) << shown(args) << r.err;
      EXPECT_EQ(r.out, "") << shown(args);
      EXPECT_TRUE(f.dir.read("OUT.PCL") == expected) << shown(args);
    }
  }
}

TEST(CommandEndToEnd, StandardOutputCarriesTheListingAndNothingElse) {
  Fixture f;
  CommandResult dos = f.run(folianExe(), {"/V", "/C3", "/O-", "LIST.TXT"});
  ASSERT_EQ(dos.status, 0);
  for (const Args& args : {Args{"-3", "-o", "-", "LIST.TXT"}, Args{"LIST.TXT", "/O-", "/C3"}}) {
    CommandResult r = f.run(folianCommand(), args);
    EXPECT_EQ(r.status, 0) << shown(args);
    EXPECT_TRUE(r.out == dos.out) << shown(args);
    EXPECT_EQ(r.err, "folian: 1 file, 4 sheets to standard output\n") << shown(args);
  }
}

// Exit statuses and messages ----------------------------------------------------

TEST(CommandEndToEnd, StatusesAndMessages) {
  const std::string tryHelp = "Try 'folian --help' for more information.\n";
  struct Case {
    Args args;
    int status;
    std::string err;
    std::vector<std::string> env = {};
    bool printed = false;  // OUT.PCL is left
  } cases[] = {
      {{"-o", "OUT.PCL", "LIST.TXT"}, 0, "folian: 1 file, 5 sheets to OUT.PCL\n", {}, true},
      {{"-q", "-o", "OUT.PCL", "LIST.TXT"}, 0, "", {}, true},
      {{"--dry-run", "LIST.TXT", "SECOND.TXT"},
       0,
       "folian: 2 files, 6 sheets (dry run: nothing printed)\n"},
      {{"-n", "3", "-o", "OUT.PCL", "SECOND.TXT"},
       0,
       "folian: 1 file, 3 copies, 3 sheets to OUT.PCL\n",
       {},
       true},
      // Files that are not printed; the others are.
      {{"-o", "OUT.PCL", "LIST.TXT", "notes.txt"},
       1,
       "folian: notes.txt: No such file or directory\nfolian: 1 file, 5 sheets to OUT.PCL\n",
       {},
       true},
      {{"-o", "OUT.PCL", "SUB", "*.xyz", "SECOND.TXT"},
       1,
       "folian: SUB: Is a directory\nfolian: *.xyz: No such file or directory\n"
       "folian: 1 file, 1 sheet to OUT.PCL\n",
       {},
       true},
      {{"-o", "OUT.PCL", "notes.txt"},
       1,
       "folian: notes.txt: No such file or directory\nfolian: nothing printed\n"},
      // Usage errors: nothing opened, nothing printed, no usage screen.
      {{"--columns=9", "-o", "OUT.PCL", "LIST.TXT"},
       2,
       "folian: --columns=9: value out of range (1-5)\n" + tryHelp},
      {{"-o", "OUT.PCL", "LIST.TXT", "/C9"},
       2,
       "folian: /C9: value out of range (1-5)\n" + tryHelp},
      {{"-n", "0", "-o", "OUT.PCL", "LIST.TXT"},
       2,
       "folian: --copies=0: value out of range (1-32767)\n" + tryHelp},
      {{"--copies=70000", "-o", "OUT.PCL", "LIST.TXT"},
       2,
       "folian: --copies=70000: value out of range (1-32767)\n" + tryHelp},
      {{"--columns=3x", "-o", "OUT.PCL", "LIST.TXT"},
       2,
       "folian: --columns=3x: not a number\n" + tryHelp},
      {{"-M", "b5", "-o", "OUT.PCL", "LIST.TXT"},
       2,
       "folian: --media=b5: invalid value (letter, a4 or legal)\n" + tryHelp},
      {{"--sides=sideways", "LIST.TXT"},
       2,
       "folian: --sides=sideways: invalid value (one-sided, two-sided-long-edge, "
       "two-sided-short-edge or manual)\n" +
           tryHelp},
      {{"/1", "LIST.TXT"}, 2, "folian: /1: unknown option\n" + tryHelp},
      {{"--bogus", "LIST.TXT"}, 2, "folian: unrecognized option '--bogus'\n" + tryHelp},
      {{"-6", "LIST.TXT"}, 2, "folian: invalid option -- '6'\n" + tryHelp},
      {{"LIST.TXT", "-o"}, 2, "folian: option requires an argument -- 'o'\n" + tryHelp},
      {{"-a", "2-3", "LIST.TXT", "SECOND.TXT"},
       2,
       "folian: a page or line range (--pages, --lines, /RP, /RL) needs a single file\n" + tryHelp},
      {{"-o", "OUT.PCL", "LIST.TXT"},
       2,
       "folian: /C9 (in FOLIAN): value out of range (1-5)\n" + tryHelp,
       {"FOLIAN=/X2 /C9"}},
      {{}, 2, "folian: no file to print (name a FILE, or - for standard input)\n" + tryHelp},
      // An output that fails.
      {{"-o", "/dev/full", "LIST.TXT"},
       2,
       "folian: error writing /dev/full: write: No space left on device\n"},
      {{"-o", "NO-SUCH-DIR/OUT.PCL", "LIST.TXT"},
       2,
       "folian: NO-SUCH-DIR/OUT.PCL: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    CommandResult r = f.run(folianCommand(), c.args, c.env);
    EXPECT_EQ(r.status, c.status) << shown(c.args) << r.err;
    EXPECT_EQ(r.err, c.err) << shown(c.args);
    EXPECT_EQ(r.out, "") << shown(c.args);
    EXPECT_EQ(f.dir.exists("OUT.PCL"), c.printed) << shown(c.args);
  }
}

TEST(CommandEndToEnd, VerboseTellsTheRunQuietSaysNothing) {
  Fixture f;
  CommandResult verbose = f.run(folianCommand(), {"-v", "-o", "OUT.PCL", "SUB/*.TXT"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.out, "");
  EXPECT_TRUE(contains(verbose.err, "      Output To File OUT.PCL\n")) << verbose.err;
  EXPECT_TRUE(contains(verbose.err, "\nPrinting SUB/THIRD.TXT\n")) << verbose.err;
  EXPECT_TRUE(contains(verbose.err, "\n1 File Printed In 1 Column On 1 Sheet Of Paper\n"))
      << verbose.err;
  EXPECT_TRUE(verbose.err.ends_with("folian: 1 file, 1 sheet to OUT.PCL\n")) << verbose.err;
  // Errors are said whatever -q says.
  CommandResult quiet = f.run(folianCommand(), {"-q", "-o", "OUT.PCL", "SUB/*.TXT", "X.TXT"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "folian: X.TXT: No such file or directory\n");
}

TEST(CommandEndToEnd, ManualDuplexPromptsOnTheTerminalNeverOnStandardInput) {
  Fixture f;
  // Standard input holds text, but the files are named: the back-side
  // prompt reads the terminal (there is none here, so it goes on).
  CommandResult r = runCommand(folianCommand(), {"--sides=manual", "-o", "OUT.PCL", "LIST.TXT"},
                               {.cwd = f.dir.path(), .input = "x\n", .hasInput = true});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err,
                       "folian: the front sides are printed; put the sheets back in the tray "
                       "and press any key for the back sides"))
      << r.err;
  EXPECT_FALSE(contains(r.err, "Press Any Key")) << r.err;
  EXPECT_FALSE(contains(r.err, "Front Side Only")) << r.err;
  CommandResult dos = f.run(folianExe(), {"/V", "/DM", "/ODOS.PCL", "LIST.TXT"});
  EXPECT_TRUE(f.dir.read("OUT.PCL") == f.dir.read("DOS.PCL"));
}

TEST(CommandEndToEnd, PathsLongerThanTheDosLimitPrint) {
  ScratchDir dir;
  const std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e') + "/notes.txt";
  dir.write(deep, "deep down\n");
  CommandResult r = runCommand(folianCommand(), {"-o", "OUT.PCL", deep}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(dir.read("OUT.PCL"), "deep down"));
  // FOLIAN.EXE keeps its limit of 100 characters.
  CommandResult dos = runCommand(folianExe(), {"/ODOS.PCL", deep}, {.cwd = dir.path()});
  EXPECT_TRUE(contains(dos.out, "\nInvalid Path " + deep + "\n")) << dos.out;
}

TEST(CommandEndToEnd, UnreadableFileIsNamedWithTheHostsReason) {
  Fixture f;
  f.dir.write("SECRET.TXT", "not for everyone\n");
  ASSERT_EQ(chmod(f.dir.at("SECRET.TXT").c_str(), 0), 0);
  CommandResult r;
  if (geteuid() == 0) {
    // Root reads every file: the run goes to a user who cannot.
    ASSERT_EQ(chmod(f.dir.path().c_str(), 0777), 0);
    r = runCommand("/usr/bin/setpriv",
                   {"--reuid=4242", "--regid=4242", "--clear-groups", folianCommand(), "-o",
                    "OUT.PCL", "SECRET.TXT", "SECOND.TXT"},
                   {.cwd = f.dir.path()});
  } else {
    r = f.run(folianCommand(), {"-o", "OUT.PCL", "SECRET.TXT", "SECOND.TXT"});
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "folian: SECRET.TXT: Permission denied\nfolian: 1 file, 1 sheet to OUT.PCL\n");
}

// The binary guard --------------------------------------------------------------

TEST(CommandEndToEnd, BinaryFilesAreLeftOutUnlessAsked) {
  Fixture f;
  f.dir.write("PROGRAM", std::string("\x7f"
                                     "ELF\x02\x01\x01\x00",
                                     8) +
                             std::string(5000, 'x'));
  // A NUL only past the first 64 KiB: text as far as the guard looks.
  f.dir.write("LATE.TXT", std::string(65536, 'a') + std::string(1, '\0') + "\n");
  CommandResult r = f.run(folianCommand(), {"-o", "OUT.PCL", "PROGRAM", "LATE.TXT", "SECOND.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("folian: PROGRAM: binary file, not printed\nfolian: 2 files, "))
      << r.err;
  EXPECT_TRUE(r.err.ends_with(" to OUT.PCL\n")) << r.err;
  CommandResult all =
      f.run(folianCommand(), {"--binary", "-o", "ALL.PCL", "PROGRAM", "LATE.TXT", "SECOND.TXT"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(contains(all.err, "folian: 3 files, ")) << all.err;
  // Standard input is judged alike; a binary file alone prints nothing.
  CommandResult piped =
      runCommand(folianCommand(), {"-o", "IN.PCL"},
                 {.cwd = f.dir.path(), .input = std::string("ab\0cd", 5), .hasInput = true});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "folian: stdin: binary file, not printed\nfolian: nothing printed\n");
  EXPECT_FALSE(f.dir.exists("IN.PCL"));
  // FOLIAN.EXE prints whatever it is given.
  CommandResult dos = f.run(folianExe(), {"/ODOS.PCL", "PROGRAM"});
  EXPECT_EQ(dos.status, 0);
  EXPECT_TRUE(f.dir.exists("DOS.PCL"));
}

// Host names --------------------------------------------------------------------

// The title bytes of the first side: what stands between the title's
// cursor position and the end of its band is hard to cut out, so the
// tests look for the name's bytes in the PCL.
TEST(CommandEndToEnd, HostNamesOnTheConsoleAndInTitles) {
  ScratchDir dir;
  dir.write("src/Notes-UTF8.py", "print('caf\xc3\xa9')\n");
  dir.write(
      "donn\xc3\xa9"
      "es_\xc3\xa9t\xc3\xa9.txt",
      "x\n");
  dir.write("a:b.txt", "x\n");
  dir.write("src/10:30.log", "x\n");
  struct Case {
    Args args;
    std::string console;  // the -v line naming the file
    std::string title;    // bytes of the name in the PCL
  } cases[] = {
      {{"src/*.PY"}, "\nPrinting src/Notes-UTF8.py\n", "Notes-UTF8.py"},
      {{"./src/../src/notes-utf8.PY"}, "\nPrinting ./src/../src/notes-utf8.PY\n", "Notes-UTF8.py"},
      // UTF-8 in the name prints as the printer's byte (code page 437: 0x82).
      {{"donn\xc3\xa9"
        "es_\xc3\xa9t\xc3\xa9.txt"},
       "\nPrinting donn\xc3\xa9"
       "es_\xc3\xa9t\xc3\xa9.txt\n",
       "donn\x82"
       "es_\x82t\x82.txt"},
      {{"-"}, "\nPrinting stdin\n", "stdin"},
      // A ":" is part of a host name, never a drive, wherever it stands.
      {{"a:b.txt"}, "\nPrinting a:b.txt\n", "a:b.txt"},
      {{"src/10:30.log"}, "\nPrinting src/10:30.log\n", "10:30.log"},
  };
  for (const Case& c : cases) {
    CommandResult r = runCommand(folianCommand(), joined({"-v", "-o", "OUT.PCL"}, c.args),
                                 {.cwd = dir.path(), .input = "from a pipe\n", .hasInput = true});
    EXPECT_EQ(r.status, 0) << shown(c.args) << r.err;
    EXPECT_TRUE(contains(r.err, c.console)) << shown(c.args) << r.err;
    EXPECT_TRUE(contains(dir.read("OUT.PCL"), c.title)) << shown(c.args);
  }
  // So in an output's name.
  CommandResult colon =
      runCommand(folianCommand(), {"-o", "c:listing.pcl", "a:b.txt"}, {.cwd = dir.path()});
  EXPECT_EQ(colon.status, 0) << colon.err;
  EXPECT_TRUE(contains(dir.read("c:listing.pcl"), "a:b.txt"));
  // FOLIAN.EXE keeps its DOS names.
  CommandResult dos = runCommand(folianExe(), {"/ODOS.PCL", "src/*.PY"}, {.cwd = dir.path()});
  EXPECT_TRUE(contains(dos.out, "\\SRC\\NOTES-UTF8.PY\n")) << dos.out;
  EXPECT_TRUE(contains(dir.read("DOS.PCL"), "NOTES-UTF8.PY"));
  EXPECT_FALSE(contains(dir.read("DOS.PCL"), "Notes-UTF8.py"));
}

// Names and values from outside ----------------------------------------------------

TEST(CommandEndToEnd, HostileNamesAndValuesStayText) {
  Fixture f;
  // A control sequence in a name is shown in caret notation, never sent
  // to the terminal.
  CommandResult escape = f.run(folianCommand(), {"-o", "OUT.PCL",
                                                 "a\x1b]0;owned\x07"
                                                 "b.txt"});
  EXPECT_EQ(escape.status, 1);
  EXPECT_EQ(escape.err,
            "folian: a^[]0;owned^Gb.txt: No such file or directory\nfolian: nothing printed\n");
  // A queue name that lp would take as an option is refused before lp.
  CommandResult queue = f.run(folianCommand(), {"-P", "-oraw", "LIST.TXT"});
  EXPECT_EQ(queue.status, 2);
  EXPECT_TRUE(queue.err.starts_with("folian: --printer=-oraw: not a queue name\n")) << queue.err;
  // After "--" an argument that looks like an option is a file.
  f.dir.write("--output=x", "a file with an odd name\n");
  f.dir.write("/C3", "");  // not an absolute path: a name in the directory
  CommandResult dashed = f.run(folianCommand(), {"-o", "OUT.PCL", "--", "--output=x"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_FALSE(f.dir.exists("x"));
  EXPECT_TRUE(contains(f.dir.read("OUT.PCL"), "a file with an odd name"));
  // -o names a file, never a port: "-o 1" and "-o LPT2" are files.
  for (const char* name : {"1", "LPT2"}) {
    CommandResult r = f.run(folianCommand(), {"-o", name, "SECOND.TXT"},
                            {std::string("FOLIAN_LPT1=") + f.dir.at("PORT"),
                             std::string("FOLIAN_LPT2=") + f.dir.at("PORT")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(f.dir.read(name), "a second file")) << name;
    EXPECT_FALSE(f.dir.exists("PORT")) << name;
  }
}

// Queues ----------------------------------------------------------------------

// A stand-in lp in `dir`/bin that keeps its arguments and its job.
std::string standInLp(const ScratchDir& dir) {
  const std::string bin = dir.at("bin");
  dir.write("bin/lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + bin +
                          "/args'\n"
                          "for last; do :; done\n"
                          "if [ -f \"$last\" ]; then cp \"$last\" '" +
                          bin + "/job'; else cat > '" + bin + "/job'; fi\n");
  chmod(dir.at("bin/lp").c_str(), 0755);
  return "PATH=" + bin + ":/usr/bin:/bin";
}

TEST(CommandEndToEnd, PrinterQueueGetsPdfOrWithRawThePcl) {
  Fixture f;
  const std::string path = standInLp(f.dir);
  // -P wins over the port's own setting.
  const std::vector<std::string> env = {path, "FOLIAN_LPT1=" + f.dir.at("PORT")};
  CommandResult pdf = f.run(folianCommand(), {"-P", "Office", "SECOND.TXT"}, env);
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(pdf.err, "folian: 1 file, 1 sheet to CUPS queue Office as PDF\n");
  EXPECT_TRUE(f.dir.read("bin/args").starts_with("-d\nOffice\n")) << f.dir.read("bin/args");
  EXPECT_FALSE(contains(f.dir.read("bin/args"), "raw"));
  EXPECT_TRUE(f.dir.read("bin/job").starts_with("%PDF-"));
  EXPECT_FALSE(f.dir.exists("PORT"));

  CommandResult raw = f.run(folianCommand(), {"SECOND.TXT", "--raw", "-d", "Laser"}, env);
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.err, "folian: 1 file, 1 sheet to CUPS queue Laser\n");
  EXPECT_TRUE(contains(f.dir.read("bin/args"), "Laser")) << f.dir.read("bin/args");
  EXPECT_TRUE(contains(f.dir.read("bin/args"), "raw")) << f.dir.read("bin/args");
  CommandResult dos = f.run(folianExe(), {"/O-", "SECOND.TXT"});
  EXPECT_TRUE(f.dir.read("bin/job") == dos.out);
}

// Help and version ------------------------------------------------------------------

TEST(CommandEndToEnd, HelpAndVersionOnStandardOutput) {
  Fixture f;
  CommandResult help = f.run(folianCommand(), {"LIST.TXT", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: folian [OPTION]... [FILE]...\n")) << help.out;
  EXPECT_TRUE(contains(help.out, "  -o, --output=FILE         /OFILE   ")) << help.out;
  EXPECT_TRUE(contains(help.out, "Exit status: 0 ")) << help.out;
  size_t start = 0;
  while (start < help.out.size()) {
    const size_t end = help.out.find('\n', start);
    EXPECT_LE(end - start, 79u) << help.out.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_FALSE(f.dir.exists("OUT.PCL"));
  CommandResult version = f.run(folianCommand(), {"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "folian 3.00\n");
}

}  // namespace
