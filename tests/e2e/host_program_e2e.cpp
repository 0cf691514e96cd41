// End to end: FOLIAN as a host program: --help, -h and --version, and the
// listing on standard output (/O-) with the console on standard error.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/pcl_reader.h"
#include "support/pdf_check.h"
#include "support/run.h"

namespace {

TEST(HostProgramEndToEnd, HelpAndVersion) {
  ScratchDir dir;
  for (const char* help : {"--help", "-h"}) {
    CommandResult r = runCommand(folianExe(), {help}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out.find("FOLIAN Version 3.00  \nFOLIAN - HP LaserJet Landscape Text File"), 0u)
        << r.out;
    EXPECT_NE(r.out.find("   /Zn    alphabetize;"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Press Any Key"), std::string::npos) << r.out;
  }
  CommandResult version = runCommand(folianExe(), {"--version"}, {.cwd = dir.path()});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "FOLIAN 3.00\n");
  // Only as the one argument: after an option they are file specifications.
  CommandResult late = runCommand(folianExe(), {"/O", "--help"}, {.cwd = dir.path()});
  EXPECT_EQ(late.status, 0);
  EXPECT_NE(late.out.find("\nNo Files Match "), std::string::npos) << late.out;
}

TEST(HostProgramEndToEnd, TypselHelpAndVersionChangeNothing) {
  ScratchDir dir;
  for (const char* help : {"--help", "-h"}) {
    CommandResult r = runCommand(typselExe(), {help}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Usage: TYPSEL [symbolSet pitch point style weight typeface]\n"), 0u);
  }
  CommandResult version = runCommand(typselExe(), {"--version"}, {.cwd = dir.path()});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "TYPSEL 1.4\n");
}

TEST(HostProgramEndToEnd, ListingOnStandardOutputConsoleOnStandardError) {
  ScratchDir dir;
  dir.write("A.TXT", "one\ntwo\n");
  CommandResult toFile = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(toFile.status, 0) << toFile.out;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/O-", "A.TXT"}, {"/OX.PCL", "/O-", "A.TXT"}}) {
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == dir.read("OUT.PCL")) << showPcl(r.out.substr(0, 300));
    EXPECT_EQ(r.err.find("FOLIAN Version 3.00"), 0u) << r.err;
    EXPECT_NE(r.err.find("      Output To Standard Output\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n1 File Printed In 1 Column On 1 Sheet Of Paper\n"), std::string::npos);
  }
  // From the environment too; a later /O file wins and the console stays.
  CommandResult fromEnv =
      runCommand(folianExe(), {"A.TXT"}, {.cwd = dir.path(), .env = {"FOLIAN=/C2 /O-"}});
  EXPECT_EQ(fromEnv.status, 0);
  EXPECT_TRUE(fromEnv.out == dir.read("OUT.PCL"));
  CommandResult later = runCommand(folianExe(), {"/O-", "/OY.PCL", "A.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(later.status, 0);
  EXPECT_NE(later.out.find("      Output To File Y.PCL\n"), std::string::npos) << later.out;
  EXPECT_TRUE(dir.read("Y.PCL") == dir.read("OUT.PCL"));
}

// The output is opened for the first file that prints: a run that prints
// nothing starts no lp job and leaves an existing output file alone.
TEST(HostProgramEndToEnd, NothingPrintedStartsNoJob) {
  ScratchDir dir;
  dir.write("bin/lp", "#!/bin/sh\ntouch \"$(dirname \"$0\")/RAN\"\ncat > /dev/null\n");
  chmod(dir.at("bin/lp").c_str(), 0755);
  const std::string path = "PATH=" + dir.at("bin") + ":/usr/bin:/bin";
  CommandResult none = runCommand(folianExe(), {"NOTHING*.TXT"},
                                  {.cwd = dir.path(), .env = {path, "FOLIAN_LPT1=cups:Office"}});
  EXPECT_EQ(none.status, 0) << none.out;
  EXPECT_NE(none.out.find("\n0 Files Printed In 0 Columns On 0 Sheets Of Paper\n"),
            std::string::npos)
      << none.out;
  EXPECT_FALSE(dir.exists("bin/RAN"));
  // A file that prints starts the job.
  dir.write("A.TXT", "a\n");
  CommandResult one = runCommand(folianExe(), {"A.TXT"},
                                 {.cwd = dir.path(), .env = {path, "FOLIAN_LPT1=cups:Office"}});
  EXPECT_EQ(one.status, 0) << one.out;
  EXPECT_TRUE(dir.exists("bin/RAN"));

  dir.write("OLD.PCL", "kept");
  CommandResult file = runCommand(folianExe(), {"/OOLD.PCL", "NOTHING*.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(dir.read("OLD.PCL"), "kept");
}

// On a terminal the page counter runs and is taken back before the report;
// the console of the same run into a pipe holds the final counts only.
TEST(HostProgramEndToEnd, PageCounterOnlyOnATerminal) {
  ScratchDir dir;
  std::string text;
  for (int i = 0; i < 3 * 66; ++i) text += "line\n";
  dir.write("A.TXT", text);
  CommandResult tty =
      runCommand("/usr/bin/script",
                 {"-qec", std::string("'") + folianExe() + "' /OOUT.PCL A.TXT", "/dev/null"},
                 {.cwd = dir.path()});
  ASSERT_EQ(tty.status, 0) << tty.out;
  EXPECT_TRUE(tty.out.find("\n       \b\b\b\b\b\bPg   1\b\b\b\b\b\bPg   2\b\b\b\b\b\bPg   3"
                           "\b\b\b\b\b\b     3 Columns Printed On 2 Sheets Of Paper") !=
              std::string::npos)
      << tty.out;
  CommandResult pipe = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  EXPECT_NE(pipe.out.find("\\A.TXT\n      3 Columns Printed On 2 Sheets Of Paper\n"),
            std::string::npos)
      << pipe.out;
  EXPECT_EQ(pipe.out.find('\b'), std::string::npos);
}

// "Cannot Open" and "Error Writing" stay on standard output; standard error
// says why.
TEST(HostProgramEndToEnd, FailuresGiveTheHostsReasonOnStandardError) {
  ScratchDir dir;
  dir.write("A.TXT", "a\n");
  dir.write(
      "bin/lp",
      "#!/bin/sh\ncat > /dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n");
  chmod(dir.at("bin/lp").c_str(), 0755);
  const std::string path = "PATH=" + dir.at("bin") + ":/usr/bin:/bin";
  struct Case {
    std::vector<std::string> env;
    std::string out;  // the program's message
    std::string err;  // the reason
  } cases[] = {
      {{"FOLIAN_LPT1=" + dir.at("missing/lp0")},
       "\nCannot Open LPT1\n",
       dir.at("missing/lp0") + ": No such file or directory\n"},
      {{"FOLIAN_LPT1=socket://127.0.0.1:1"},
       "\nCannot Open LPT1\n",
       "127.0.0.1 port 1: Connection refused\n"},
      {{"FOLIAN_LPT1=cups:NoSuchQueue", path},
       "\nError Writing LPT1\n",
       "lp: The printer or class does not exist.\nlp ended with status 1\n"},
      {{"FOLIAN_LPT1=/dev/full"}, "\nError Writing LPT1\n", "write: No space left on device\n"},
  };
  for (const Case& c : cases) {
    CommandResult r = runCommand(folianExe(), {"A.TXT"}, {.cwd = dir.path(), .env = c.env});
    EXPECT_EQ(r.status, 255) << c.env[0];
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.env[0] << r.out;
    EXPECT_EQ(r.err, c.err) << c.env[0];
  }
  CommandResult same = runCommand(folianExe(), {"/OA.TXT", "A.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(same.status, 255);
  EXPECT_EQ(same.err, "the output is one of the files to print\n");
}

// A reader of standard output that goes away stops the run as SIGPIPE
// would, leaving no private directory behind: FOLIAN.EXE says so on its
// console, the folian command ends without a word.
TEST(HostProgramEndToEnd, ClosedPipeOnStandardOutputStopsTheRun) {
  ScratchDir dir;
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "a line of the listing\n";
  dir.write("BIG.TXT", text);
  dir.write("tmp/.keep", "");
  struct Case {
    std::string command;  // the program and its options, quoted for the shell
    const char* said;     // on standard error; null: nothing at all
  } cases[] = {{"'" + std::string(folianExe()) + "' /O-", "\nRun Stopped By SIGPIPE\n"},
               {"'" + std::string(folianCommand()) + "' -o -", nullptr}};
  for (const Case& c : cases) {
    CommandResult bash = runCommand(
        "/bin/bash",
        {"-c", c.command + " BIG.TXT 2>err.txt | head -c 100 >/dev/null; echo ${PIPESTATUS[0]}"},
        {.cwd = dir.path(), .env = {"TMPDIR=" + dir.at("tmp")}});
    EXPECT_EQ(bash.out, "141\n") << c.command;
    const std::string err = dir.read("err.txt");
    if (c.said == nullptr) {
      EXPECT_EQ(err, "") << c.command;
    } else {
      EXPECT_NE(err.find(c.said), std::string::npos)
          << err.substr(err.size() > 300 ? err.size() - 300 : 0);
    }
    CommandResult left = runCommand("/bin/sh", {"-c", "ls -A tmp"}, {.cwd = dir.path()});
    EXPECT_EQ(left.out, ".keep\n") << c.command;
  }
}

// /O-.pdf: the listing as PDF on standard output, the console on standard
// error.
TEST(HostProgramEndToEnd, PdfOnStandardOutput) {
  ScratchDir dir;
  dir.write("A.TXT", "as a document on standard output\n");
  CommandResult r = runCommand(folianExe(), {"/O-.PDF", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(r.err.find("      Output To Standard Output As PDF\n"), std::string::npos) << r.err;
  dir.write("OUT.PDF", r.out);
  expectPdfChecks(dir.at("OUT.PDF"));
  CommandResult text = runCommand("/usr/bin/env", {"pdftotext", dir.at("OUT.PDF"), "-"});
  EXPECT_NE(text.out.find("as a document on standard output"), std::string::npos) << text.out;
}

}  // namespace
