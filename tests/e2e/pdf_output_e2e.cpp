// End to end: FOLIAN's own PDF outputs: /O with a name ending in .pdf, the
// pdf: and cups+pdf: ports, and LPT1 as the default CUPS queue on a machine
// without a parallel port.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/pdf_check.h"
#include "support/run.h"

namespace {

// The text poppler reads from a PDF file.
std::string pdfText(const std::string& path) {
  return runCommand("/usr/bin/env", {"pdftotext", "-layout", path, "-"}).out;
}

bool isPdf(const std::string& bytes) { return bytes.compare(0, 5, "%PDF-") == 0; }

// A stand-in lp and lpstat in `dir`/bin: lp keeps its arguments and the
// job it reads; lpstat names the default queue Office.
std::string standIns(const ScratchDir& dir) {
  const std::string bin = dir.at("bin");
  dir.write("bin/lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + bin +
                          "/args'\n"
                          "cat > '" +
                          bin + "/job.pdf'\n");
  dir.write("bin/lpstat", "#!/bin/sh\necho 'system default destination: Office'\n");
  chmod(dir.at("bin/lp").c_str(), 0755);
  chmod(dir.at("bin/lpstat").c_str(), 0755);
  return "PATH=" + bin + ":/usr/bin:/bin";
}

TEST(PdfOutputEndToEnd, OutputFileNamedPdfHoldsTheListing) {
  ScratchDir dir;
  dir.write("notes.txt", "caf\xc3\xa9 au lait\nsecond line\n");
  CommandResult pcl = runCommand(folianExe(), {"/OLISTING.PCL", "notes.txt"}, {.cwd = dir.path()});
  ASSERT_EQ(pcl.status, 0) << pcl.out;
  CommandResult converted = runCommand(
      PCL2PDF_EXE, {dir.at("LISTING.PCL"), dir.at("converted.pdf")}, {.cwd = dir.path()});
  ASSERT_EQ(converted.status, 0) << converted.err;
  expectPdfChecks(dir.at("converted.pdf"));
  for (const char* name : {"listing.pdf", "Listing.PDF"}) {
    CommandResult r =
        runCommand(folianExe(), {std::string("/O") + name, "notes.txt"}, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << name << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("      Output To File ") + name + "\n"), std::string::npos);
    ASSERT_TRUE(isPdf(dir.read(name))) << name;
    expectPdfChecks(dir.at(name));
    const std::string text = pdfText(dir.at(name));
    EXPECT_NE(text.find("caf\xc3\xa9 au lait"), std::string::npos) << text;
    EXPECT_EQ(text, pdfText(dir.at("converted.pdf"))) << name;
  }
  EXPECT_FALSE(dir.exists("LISTING.pdf"));
}

TEST(PdfOutputEndToEnd, PdfFilePort) {
  ScratchDir dir;
  dir.write("A.TXT", "on port two\n");
  CommandResult r = runCommand(folianExe(), {"/O2", "A.TXT"},
                               {.cwd = dir.path(), .env = {"FOLIAN_LPT2=pdf:" + dir.at("p.pdf")}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("      Output To Printer LPT2\n      LPT2 Goes To PDF File " +
                       dir.at("p.pdf") + "\n"),
            std::string::npos)
      << r.out;
  ASSERT_TRUE(isPdf(dir.read("p.pdf")));
  expectPdfChecks(dir.at("p.pdf"));
  EXPECT_NE(pdfText(dir.at("p.pdf")).find("on port two"), std::string::npos);
}

// The document's title is the first file's name: FOLIAN.EXE's DOS name,
// the folian command's host name in its own case.
TEST(PdfOutputEndToEnd, TitleIsTheFirstFilesName) {
  ScratchDir dir;
  dir.write("src/Notes.txt", "a line\n");
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* title;
  } cases[] = {{folianExe(), {"/OOUT.PDF", "src/Notes.txt"}, "NOTES.TXT"},
               {folianCommand(), {"-o", "OUT.PDF", "src/Notes.txt"}, "Notes.txt"},
               {folianCommand(), {"-o", "OUT.PDF", "-"}, "stdin"}};
  for (const Case& c : cases) {
    CommandResult r =
        runCommand(c.program, c.args, {.cwd = dir.path(), .input = "x\n", .hasInput = true});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    CommandResult info = runCommand("/usr/bin/pdfinfo", {"OUT.PDF"}, {.cwd = dir.path()});
    EXPECT_NE(info.out.find("Title:           " + std::string(c.title) + "\n"), std::string::npos)
        << info.out;
  }
}

TEST(PdfOutputEndToEnd, PdfQueueGetsADocumentNotRawPcl) {
  ScratchDir dir;
  const std::string path = standIns(dir);
  dir.write("A.TXT", "for the queue\n");
  CommandResult r = runCommand(folianExe(), {"A.TXT"},
                               {.cwd = dir.path(), .env = {path, "FOLIAN_LPT1=cups+pdf:Office"}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The document is streamed into lp's input: no file is named to it.
  EXPECT_EQ(dir.read("bin/args"), "-d\nOffice\n");
  ASSERT_TRUE(isPdf(dir.read("bin/job.pdf")));
  expectPdfChecks(dir.at("bin/job.pdf"));
  EXPECT_NE(pdfText(dir.at("bin/job.pdf")).find("for the queue"), std::string::npos);
}

TEST(PdfOutputEndToEnd, WithoutAParallelPortLpt1IsTheDefaultQueueAsPdf) {
  struct stat st;
  if (stat("/dev/lp0", &st) == 0) GTEST_SKIP() << "this machine has /dev/lp0";
  ScratchDir dir;
  const std::string path = standIns(dir);
  dir.write("A.TXT", "to the default queue\n");
  CommandResult r = runCommand(folianExe(), {"A.TXT"}, {.cwd = dir.path(), .env = {path}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(
      r.out.find("      Output To Printer LPT1\n      LPT1 Goes To CUPS Queue Office As PDF\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(pdfText(dir.at("bin/job.pdf")).find("to the default queue"), std::string::npos);
  expectPdfChecks(dir.at("bin/job.pdf"));
  // Without a default queue it is the parallel port, as before.
  dir.write("bin/lpstat", "#!/bin/sh\necho 'no system default destination'\n");
  CommandResult none = runCommand(folianExe(), {"A.TXT"}, {.cwd = dir.path(), .env = {path}});
  EXPECT_EQ(none.status, 255);
  EXPECT_NE(none.out.find("\nCannot Open LPT1\n"), std::string::npos) << none.out;
  // The folian command says there is no printer and what to do instead.
  CommandResult command =
      runCommand(folianCommand(), {"A.TXT"}, {.cwd = dir.path(), .env = {path}});
  EXPECT_EQ(command.status, 2);
  EXPECT_EQ(command.out, "");
  EXPECT_EQ(command.err,
            "folian: no printer: no default CUPS queue and no /dev/lp0\n"
            "Name a queue with '-P QUEUE' (lpstat -e lists them), or write a file with '-o FILE' "
            "('-o listing.pdf' for PDF).\n");
}

}  // namespace
