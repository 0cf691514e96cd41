// End to end: the CUPS filter run as CUPS runs it (job user title copies
// options [file]), against FOLIAN's own output for the same options; the
// job's words and the caller's variables that must not reach FOLIAN; every
// way the listing can fail to be delivered.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pdf_check.h"
#include "support/run.h"

namespace {

// The queue's PPD: its default paper is Letter.
const std::string kPpd = "PPD=" + std::string(FOLIAN_SOURCE_DIR) + "/cups/folian.ppd";

int pageLines(const std::string& err) {
  int count = 0;
  for (size_t at = 0; (at = err.find("PAGE: ", at)) != std::string::npos; ++at) ++count;
  return count;
}

bool contains(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

std::string longListing() {
  std::string text;
  for (int i = 0; i < 400000; ++i) text += "a line of a long listing " + std::to_string(i) + "\n";
  return text;
}

TEST(CupsFilterEndToEnd, OptionsMapToFolianAndEverySideIsTold) {
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 400; ++i) text += "line " + std::to_string(i) + " of the notes\n";
  dir.write("notes.txt", text);
  struct Case {
    std::string cupsOptions;
    std::string copies;
    std::vector<std::string> folianOptions;
  } cases[] = {
      {"", "1", {}},
      {"columns=3 landscape number-up=1 job-uuid=x", "1", {"/C3"}},
      {"columns=3 folian='/N /W4'", "1", {"/C3", "/N", "/W4"}},
      // lp -o folian="/N /W4": the shell drops the quotes, lp splits at the blank.
      {"columns=3 folian=/N /W4", "1", {"/C3", "/N", "/W4"}},
      {"sides=two-sided-long-edge page-ranges=2-3", "1", {"/DL", "/RP2-3"}},
      {"media=A4", "2", {"/X2", "/GA4"}},
  };
  for (const Case& c : cases) {
    // The job's title stands in the title for the file name, as text.
    std::vector<std::string> folianArgs = {"/GLETTER", "/Tnotes$$1 $~$_$MC$Fd  $Ft  Pg $PN"};
    folianArgs.insert(folianArgs.end(), c.folianOptions.begin(), c.folianOptions.end());
    folianArgs.push_back("/OEXPECTED.PCL");
    folianArgs.push_back("notes.txt");
    CommandResult own = runCommand(folianExe(), folianArgs, {.cwd = dir.path()});
    ASSERT_EQ(own.status, 0) << own.out;
    const std::string expected = dir.read("EXPECTED.PCL");
    const int sides = static_cast<int>(std::count(expected.begin(), expected.end(), '\f'));
    for (bool fromInput : {false, true}) {
      std::vector<std::string> args = {"7", "me", "notes$1 ~_", c.copies, c.cupsOptions};
      if (!fromInput) args.push_back(dir.at("notes.txt"));
      CommandResult r =
          runCommand(FILTER_EXE, args,
                     {.cwd = dir.path(), .env = {kPpd}, .input = text, .hasInput = fromInput});
      EXPECT_EQ(r.status, 0) << c.cupsOptions << r.err;
      if (fromInput) {
        // Standard input is dated now: the same sides.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\f'), sides) << c.cupsOptions;
      } else {
        EXPECT_TRUE(r.out == expected) << c.cupsOptions;
      }
      EXPECT_EQ(pageLines(r.err), sides) << c.cupsOptions << r.err;
      EXPECT_TRUE(contains(r.err, "PAGE: 1 1\n")) << r.err;
      EXPECT_FALSE(contains(r.err, "ERROR:")) << r.err;
    }
  }
}

// A job's words that would reach a file, an output or a program are
// refused by name before FOLIAN runs: the job fails and nothing is printed.
TEST(CupsFilterEndToEnd, JobWordsThatNameFilesOrOutputsAreRefused) {
  ScratchDir dir;
  dir.write("notes.txt", "the job's own text\n");
  dir.write("secret.txt", "ANOTHER USER'S SECRET\r\n");
  struct Case {
    std::string options;
    std::string word;
  } cases[] = {
      {"folian=/H@" + dir.at("secret.txt"), "/H@" + dir.at("secret.txt")},
      {"folian=/M" + dir.at("secret.txt"), "/M" + dir.at("secret.txt")},
      {"folian=/M/proc/self/environ", "/M/proc/self/environ"},
      {"folian=/O" + dir.at("out.pcl"), "/O" + dir.at("out.pcl")},
      {"folian=/OLPT1", "/OLPT1"},
      {"folian=/Jcapture", "/Jcapture"},
      // An existing path ended FOLIAN's options: the filter's own /O- and
      // the job's text became file names, the listing went to LPT1.
      {"folian=/etc/passwd", "/etc/passwd"},
      {"/etc/passwd", "/etc/passwd"},
      {"folian=" + dir.at("secret.txt"), dir.at("secret.txt")},
      {"columns=2 folian='/N secret.txt'", "secret.txt"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.at("out.pcl"));
    CommandResult r =
        runCommand(FILTER_EXE, {"7", "me", "notes", "1", c.options, dir.at("notes.txt")},
                   {.cwd = dir.path(), .env = {kPpd, "FOLIAN_LPT1=" + dir.at("lpt1.prn")}});
    EXPECT_EQ(r.status, 1) << c.options << "\n" << r.err;
    EXPECT_TRUE(contains(r.err, "ERROR: Print job option " + c.word + " refused: "))
        << c.options << "\n"
        << r.err;
    EXPECT_EQ(r.out, "") << c.options;
    EXPECT_EQ(pageLines(r.err), 0) << c.options;
    EXPECT_FALSE(dir.exists("out.pcl")) << c.options;
    EXPECT_FALSE(dir.exists("lpt1.prn")) << c.options;
  }
}

// Variables a caller could plant in the filter's environment do not reach
// FOLIAN: the listing is the one of a clean environment.
TEST(CupsFilterEndToEnd, PlantedVariablesDoNotReachFolian) {
  ScratchDir dir;
  dir.write("notes.txt", "the job's own text\n");
  dir.write("secret.txt", "ANOTHER USER'S SECRET\r\n");
  dir.write("planted", "#!/bin/sh\ntouch " + dir.at("planted-ran") + "\n");
  chmod(dir.at("planted").c_str(), 0755);
  const std::vector<std::string> args = {"7", "me", "notes", "1", "", dir.at("notes.txt")};
  CommandResult clean = runCommand(FILTER_EXE, args, {.cwd = dir.path(), .env = {kPpd}});
  ASSERT_EQ(clean.status, 0) << clean.err;
  CommandResult planted = runCommand(
      FILTER_EXE, args,
      {.cwd = dir.path(),
       .env = {kPpd, "FOLIAN=/H@" + dir.at("secret.txt") + " /X3",
               "FOLIAN_LPT1=" + dir.at("lpt1.prn"), "FOLIAN_LPT2=pdf:" + dir.at("lpt2.pdf"),
               "FOLIAN_EXE=" + dir.at("planted"), "PAPERSIZE=a4"}});
  EXPECT_EQ(planted.status, 0) << planted.err;
  EXPECT_FALSE(contains(planted.out, "SECRET"));
  EXPECT_TRUE(planted.out == clean.out);
  EXPECT_EQ(pageLines(planted.err), pageLines(clean.err));
  for (const char* name : {"planted-ran", "lpt1.prn", "lpt2.pdf"}) {
    EXPECT_FALSE(dir.exists(name)) << name;
  }
}

// A title is text: "~" once split it into two lines and failed the job.
TEST(CupsFilterEndToEnd, JobTitlePrintsAsItsText) {
  ScratchDir dir;
  dir.write("notes.txt", "text\n");
  CommandResult r =
      runCommand(FILTER_EXE, {"7", "me", "notes~draft_2 $PN 100%", "1", "", dir.at("notes.txt")},
                 {.cwd = dir.path(), .env = {kPpd}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "notes~draft_2 $PN 100%")) << r.err;
  EXPECT_EQ(pageLines(r.err), 1) << r.err;
}

// The packaged PPDs highlight source code by default: the job's title
// names the file printed; highlight=false prints it plain, highlight=LANG
// in that language, the same listing FOLIAN prints of the file.
TEST(CupsFilterEndToEnd, SourceCodeIsHighlighted) {
  ScratchDir dir;
  dir.write("main.c", "int main(void) { return 0; } /* c */\n");
  dir.write("notes", "import os\n");
  struct Case {
    std::string title;
    std::string file;
    std::string options;
    std::vector<std::string> folian;  // FOLIAN's options for the same listing
  } cases[] = {
      {"main.c", "main.c", "", {"/Y"}},
      {"/home/me/main.c", "main.c", "", {"/Y"}},
      {"main.c", "main.c", "highlight=false", {}},
      {"notes", "notes", "highlight=python", {"/YPython"}},
      {"notes", "notes", "", {}},
  };
  for (const Case& c : cases) {
    CommandResult r = runCommand(FILTER_EXE, {"7", "me", c.title, "1", c.options, dir.at(c.file)},
                                 {.cwd = dir.path(), .env = {kPpd}});
    ASSERT_EQ(r.status, 0) << c.title << c.options << r.err;
    // FOLIAN's own listing of the file, with the title the filter gives.
    std::vector<std::string> args = {"/GLETTER", "/T" + c.title + "$MC$Fd  $Ft  Pg $PN"};
    args.insert(args.end(), c.folian.begin(), c.folian.end());
    args.insert(args.end(), {"/OEXPECTED.PCL", c.file});
    ASSERT_EQ(runCommand(folianExe(), args, {.cwd = dir.path()}).status, 0);
    EXPECT_TRUE(r.out == dir.read("EXPECTED.PCL")) << c.title << " " << c.options;
    EXPECT_EQ(contains(r.out, "\x1b(s3b0S"), !c.folian.empty()) << c.title << " " << c.options;
  }
  CommandResult unknown =
      runCommand(FILTER_EXE, {"7", "me", "notes", "1", "highlight=klingon", dir.at("notes")},
                 {.cwd = dir.path(), .env = {kPpd}});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(contains(unknown.err, "ERROR: Unknown Highlighting Language klingon\n"))
      << unknown.err;
}

// FOLIAN's own reason becomes the job's error.
TEST(CupsFilterEndToEnd, FolianReasonIsTheJobsError) {
  ScratchDir dir;
  dir.write("notes.txt", "text\n");
  struct Case {
    std::string options;
    std::string error;
  } cases[] = {
      {"columns=9", "ERROR: Option Value Out Of Range (/C)\n"},
      {"folian=/U27", "ERROR: Print job option /U27 refused: not an option a print job may give\n"},
      {"folian='/E4 /S4'", "ERROR: Cannot Use Expand Tabs /E And Tab Set /T Together\n"},
  };
  for (const Case& c : cases) {
    CommandResult r =
        runCommand(FILTER_EXE, {"7", "me", "notes", "1", c.options, dir.at("notes.txt")},
                   {.cwd = dir.path(), .env = {kPpd}});
    EXPECT_EQ(r.status, 1) << c.options;
    ASSERT_GE(r.err.size(), c.error.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - c.error.size()), c.error) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(pageLines(r.err), 0);
  }
}

// The filter runs the FOLIAN.EXE of its own installation: beside itself in
// a build tree, else in the programs directory of its prefix.
TEST(CupsFilterEndToEnd, FindsTheFolianOfItsOwnInstallation) {
  ScratchDir root;
  std::filesystem::create_directories(root.at("usr/lib/cups/filter"));
  std::filesystem::create_directories(root.at("usr/bin"));
  std::filesystem::copy_file(FILTER_EXE, root.at("usr/lib/cups/filter/texttofolian"));
  root.write("notes.txt", "installed\n");
  const std::vector<std::string> args = {"7", "me", "notes", "1", "", root.at("notes.txt")};
  CommandResult missing =
      runCommand(root.at("usr/lib/cups/filter/texttofolian"), args, {.env = {kPpd}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.err, "ERROR: FOLIAN.EXE is not installed")) << missing.err;
  std::filesystem::copy_file(folianExe(), root.at("usr/bin/FOLIAN.EXE"));
  CommandResult found =
      runCommand(root.at("usr/lib/cups/filter/texttofolian"), args, {.env = {kPpd}});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_TRUE(contains(found.out, "installed\r\n"));
  EXPECT_TRUE(contains(found.err, "PAGE: 1 1\n"));
}

TEST(CupsFilterEndToEnd, PdfFilterAndBadArguments) {
  ScratchDir dir;
  dir.write("notes.txt", "as a document\n");
  std::string pdfFilter = FILTER_EXE;
  pdfFilter += "pdf";
  CommandResult pdf = runCommand(pdfFilter, {"7", "me", "notes", "1", "", dir.at("notes.txt")},
                                 {.cwd = dir.path(), .env = {kPpd}});
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(pdf.out.compare(0, 5, "%PDF-"), 0);
  expectPdfBytesCheck(pdf.out);
  EXPECT_TRUE(contains(pdf.err, "PAGE: 1 1\n")) << pdf.err;

  CommandResult missing =
      runCommand(FILTER_EXE, {"7", "me", "notes", "1", "", dir.at("missing.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.err, "ERROR: Cannot open ")) << missing.err;
  CommandResult usage = runCommand(FILTER_EXE, {"7"});
  EXPECT_EQ(usage.status, 1);
}

// Output that cannot be delivered --------------------------------------------------

// The filter with its output on /dev/full (the PCL and the PDF filter):
// status 1, the reason, and no side told that was not delivered.
TEST(CupsFilterEndToEnd, FullOutputFailsTheJobWithoutTellingSides) {
  ScratchDir dir;
  dir.write("notes.txt", "one side\n");
  for (const char* name : {"texttofolian", "texttofolianpdf"}) {
    const std::string filter =
        std::string(FILTER_EXE).substr(0, std::string(FILTER_EXE).rfind('/') + 1) + name;
    CommandResult r = runCommand(
        "/bin/sh",
        {"-c", "exec \"$0\" 7 me notes 1 '' \"$1\" >/dev/full", filter, dir.at("notes.txt")},
        {.env = {kPpd}});
    EXPECT_EQ(r.status, 1) << name << r.err;
    EXPECT_TRUE(contains(r.err, "ERROR: Cannot write the listing: No space left on device"))
        << name << r.err;
    EXPECT_EQ(pageLines(r.err), 0) << name << r.err;
  }
}

// The reader of the listing goes away: the filter stops at once, with its
// reason, instead of making and telling every side of the job.
TEST(CupsFilterEndToEnd, ReaderGoneStopsTheJobAtOnce) {
  ScratchDir dir;
  dir.write("big.txt", longListing());
  CommandResult r = runCommand(
      "/bin/bash",
      {"-c",
       "\"$0\" 7 me big 1 '' \"$1\" | head -c 100 >/dev/null; echo \"status ${PIPESTATUS[0]}\"",
       FILTER_EXE, dir.at("big.txt")},
      {.env = {kPpd}});
  EXPECT_EQ(r.out, "status 1\n") << r.err.substr(0, 400);
  EXPECT_TRUE(contains(r.err, "ERROR: Cannot write the listing: Broken pipe"))
      << r.err.substr(0, 400);
  // The pipe holds a few sides before its reader is found gone; the job
  // has more than 3,000.
  EXPECT_LT(pageLines(r.err), 100);
}

// Standard input that cannot be kept (the private directory's file system
// is full): FOLIAN prints nothing of the job, and the job fails.
TEST(CupsFilterEndToEnd, InputThatCannotBeKeptFailsTheJob) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "needs root and unshare to mount a small file system";
  }
  ScratchDir dir;
  std::filesystem::create_directories(dir.at("small"));
  // A 64 KB file system of the run's own mount namespace as its TMPDIR.
  CommandResult r =
      runCommand("/usr/bin/unshare",
                 {"-m", "/bin/sh", "-c",
                  "mount -t tmpfs -o size=64k tmpfs \"$1\" && exec \"$0\" 7 me big 1 ''",
                  FILTER_EXE, dir.at("small")},
                 {.env = {kPpd, "TMPDIR=" + dir.at("small")},
                  .input = std::string(1 << 20, 'x') + "\n",
                  .hasInput = true});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "ERROR: Error Copying STDIN")) << r.err;
  EXPECT_EQ(pageLines(r.err), 0) << r.err;
}

// SIGTERM from CUPS ends the job after the side in hand: what went out is
// whole sides and a closing reset, and the filter ends with status 0.
TEST(CupsFilterEndToEnd, TermEndsTheJobAfterTheSideInHand) {
  ScratchDir dir;
  dir.write("big.txt", longListing());
  CommandResult r = runCommand(FILTER_EXE, {"7", "me", "big", "1", "", dir.at("big.txt")},
                               {.cwd = dir.path(),
                                .env = {kPpd},
                                .signalWhen = [] { return true; },
                                .signalNumber = SIGTERM});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
  const int told = pageLines(r.err);
  const int written = static_cast<int>(std::count(r.out.begin(), r.out.end(), '\f'));
  EXPECT_GT(told, 0);
  EXPECT_EQ(told, written);
  EXPECT_EQ(r.out.substr(r.out.size() - 2),
            "\x1b"
            "E");
  EXPECT_LT(told, 2000) << "the whole job went out";
}

}  // namespace
