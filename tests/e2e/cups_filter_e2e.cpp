// End to end: the CUPS filter run as CUPS runs it (job user title copies
// options [file]), against FOLIAN's own output for the same options.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/pdf_check.h"
#include "support/run.h"

namespace {

int pageLines(const std::string& err) {
  int count = 0;
  for (size_t at = 0; (at = err.find("PAGE: ", at)) != std::string::npos; ++at) ++count;
  return count;
}

TEST(CupsFilterEndToEnd, OptionsMapToFolianAndEverySideIsTold) {
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 400; ++i) text += "line " + std::to_string(i) + " of the notes\n";
  dir.write("notes.txt", text);
  const std::vector<std::string> env = {"FOLIAN_EXE=" + std::string(folianExe())};
  struct Case {
    std::string cupsOptions;
    std::string copies;
    std::vector<std::string> folianOptions;
  } cases[] = {
      {"", "1", {}},
      {"columns=3 landscape number-up=1 job-uuid=x", "1", {"/C3"}},
      {"columns=3 folian='/N /W4'", "1", {"/C3", "/N", "/W4"}},
      // lp -o folian="/N /W4": the shell drops the quotes, lp splits at the blank.
      {"columns=3 folian=/N /W4 /Omine.pcl", "1", {"/C3", "/N", "/W4"}},
      {"sides=two-sided-long-edge page-ranges=2-3", "1", {"/DL", "/RP2-3"}},
      {"media=A4", "2", {"/X2", "/GA4"}},
  };
  for (const Case& c : cases) {
    // The job's title stands in the title for the file name.
    std::vector<std::string> folianArgs = {"/Tnotes$$1$MC$Fd  $Ft  Pg $PN"};
    folianArgs.insert(folianArgs.end(), c.folianOptions.begin(), c.folianOptions.end());
    folianArgs.push_back("/OEXPECTED.PCL");
    folianArgs.push_back("notes.txt");
    CommandResult own = runCommand(folianExe(), folianArgs, {.cwd = dir.path()});
    ASSERT_EQ(own.status, 0) << own.out;
    const std::string expected = dir.read("EXPECTED.PCL");
    const int sides = static_cast<int>(std::count(expected.begin(), expected.end(), '\f'));
    for (bool fromInput : {false, true}) {
      std::vector<std::string> args = {"7", "me", "notes$1", c.copies, c.cupsOptions};
      if (!fromInput) args.push_back(dir.at("notes.txt"));
      CommandResult r = runCommand(
          FILTER_EXE, args, {.cwd = dir.path(), .env = env, .input = text, .hasInput = fromInput});
      EXPECT_EQ(r.status, 0) << c.cupsOptions << r.err;
      if (fromInput) {
        // Standard input is titled STDIN and dated now: the same sides.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\f'), sides) << c.cupsOptions;
      } else {
        EXPECT_TRUE(r.out == expected) << c.cupsOptions;
      }
      EXPECT_EQ(pageLines(r.err), sides) << c.cupsOptions << r.err;
      EXPECT_NE(r.err.find("PAGE: 1 1\n"), std::string::npos) << r.err;
    }
  }
}

TEST(CupsFilterEndToEnd, PdfFilterAndFailures) {
  ScratchDir dir;
  dir.write("notes.txt", "as a document\n");
  const std::vector<std::string> env = {"FOLIAN_EXE=" + std::string(folianExe())};
  std::string pdfFilter = FILTER_EXE;
  pdfFilter += "pdf";
  CommandResult pdf = runCommand(pdfFilter, {"7", "me", "notes", "1", "", dir.at("notes.txt")},
                                 {.cwd = dir.path(), .env = env});
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(pdf.out.compare(0, 5, "%PDF-"), 0);
  expectPdfBytesCheck(pdf.out);
  EXPECT_NE(pdf.err.find("PAGE: 1 1\n"), std::string::npos) << pdf.err;

  CommandResult missing =
      runCommand(FILTER_EXE, {"7", "me", "notes", "1", "", dir.at("missing.txt")}, {.env = env});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("ERROR: "), std::string::npos) << missing.err;
  CommandResult noProgram =
      runCommand(FILTER_EXE, {"7", "me", "notes", "1", "", dir.at("notes.txt")},
                 {.env = {"FOLIAN_EXE=" + dir.at("no-such-program")}});
  EXPECT_EQ(noProgram.status, 1);
  EXPECT_NE(noProgram.err.find("ERROR: cannot run "), std::string::npos) << noProgram.err;
  CommandResult usage = runCommand(FILTER_EXE, {"7"}, {.env = env});
  EXPECT_EQ(usage.status, 1);
}

// SIGTERM from CUPS ends the job after the side in hand: what went out is
// whole sides and a closing reset, and the filter ends with status 0.
TEST(CupsFilterEndToEnd, TermEndsTheJobAfterTheSideInHand) {
  ScratchDir dir;
  std::string text;
  for (int i = 0; i < 400000; ++i) text += "a line of a long listing " + std::to_string(i) + "\n";
  dir.write("big.txt", text);
  CommandResult r = runCommand(FILTER_EXE, {"7", "me", "big", "1", "", dir.at("big.txt")},
                               {.cwd = dir.path(),
                                .env = {"FOLIAN_EXE=" + std::string(folianExe())},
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
