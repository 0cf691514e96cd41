// The CUPS filter's run with a stand-in for FOLIAN.EXE (a shell script), so
// that its limits and the child's endings can be met in a moment: the PDF's
// side limit, a child killed by a signal, the child's environment.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cups/cups.h"
#include "support/run.h"

namespace {

struct RunResult {
  int status = -1;
  std::string output;
  std::string log;
};

// Runs the filter on a one-line job with the script `body` in the place of
// FOLIAN.EXE.
RunResult runWithStandIn(const std::string& body, bool pdf, int maxSides = 100000) {
  ScratchDir dir;
  dir.write("folian", "#!/bin/sh\n" + body);
  chmod(dir.at("folian").c_str(), 0755);
  dir.write("job.txt", "text\n");
  FilterSetup setup;
  setup.program = dir.at("folian");
  setup.pdf = pdf;
  setup.limits.maxSides = maxSides;
  setup.outputFd = open(dir.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  setup.logFd = open(dir.at("log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int input = open(dir.at("job.txt").c_str(), O_RDONLY | O_CLOEXEC);
  RunResult result;
  result.status = runFilter({.title = "job"}, input, setup);
  close(input);
  close(setup.outputFd);
  close(setup.logFd);
  result.output = dir.read("out");
  result.log = dir.read("log");
  return result;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// Five sides of a listing, each ended by a form feed.
const char kFiveSides[] =
    "printf '\\033E\\033&l1O'; for i in 1 2 3 4 5; do printf 'side %s\\r\\n\\f' $i; done\n";

TEST(FilterRunTest, PdfSideLimitFailsTheJobAfterTheSidesDrawn) {
  RunResult r = runWithStandIn(kFiveSides, true, 3);
  EXPECT_EQ(r.status, 1) << r.log;
  EXPECT_EQ(count(r.log, "PAGE: "), 3) << r.log;
  EXPECT_EQ(count(r.log, "ERROR: "), 1) << r.log;
  // The pages told still make a whole document.
  EXPECT_EQ(r.output.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(r.output.find("%%EOF", r.output.size() - 8), std::string::npos);

  RunResult whole = runWithStandIn(kFiveSides, true);
  EXPECT_EQ(whole.status, 0) << whole.log;
  EXPECT_EQ(count(whole.log, "PAGE: "), 5) << whole.log;
  // PCL is passed on as it is, whatever the count.
  RunResult pcl = runWithStandIn(kFiveSides, false, 3);
  EXPECT_EQ(pcl.status, 0) << pcl.log;
  EXPECT_EQ(count(pcl.log, "PAGE: "), 5) << pcl.log;
  EXPECT_EQ(count(pcl.output, "\f"), 5);
}

TEST(FilterRunTest, ChildThatFailsGivesItsReasonOrHowItEnded) {
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {"printf '\\nOption Value Out Of Range (/C)\\nPress Any Key To Continue \\n' >&2; exit 255\n",
       "ERROR: Option Value Out Of Range (/C)\n"},
      {"exit 3\n", "ERROR: FOLIAN.EXE ended with status 3\n"},
      {"printf 'side\\f'; kill -9 $$\n", "ERROR: FOLIAN.EXE stopped by signal 9\n"},
      // Ended well, but the job's text was not printed.
      {"printf '\\nCannot Open STDIN - Not Printed\\n' >&2; exit 0\n",
       "ERROR: Cannot Open STDIN - Not Printed\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runWithStandIn(c.body, false);
    EXPECT_EQ(r.status, 1) << c.body << r.log;
    EXPECT_EQ(r.log.substr(r.log.size() - std::min(r.log.size(), c.error.size())), c.error)
        << r.log;
  }
}

// FOLIAN gets none of the filter's variables but its private directory's
// place and the time zone: not FOLIAN, FOLIAN_LPTn, a library to preload or
// the device's address with its password.
TEST(FilterRunTest, ChildEnvironmentHoldsOnlyWhatItNeeds) {
  setenv("FOLIAN", "/H@/etc/passwd", 1);
  setenv("FOLIAN_LPT1", "/tmp/planted", 1);
  setenv("LD_PRELOAD", "/tmp/planted.so", 1);
  setenv("DEVICE_URI", "ipp://user:secret@printer/", 1);
  setenv("TZ", "Europe/Paris", 1);
  RunResult r = runWithStandIn("env | sed 's/^/variable /' >&2\n", false);
  unsetenv("FOLIAN");
  unsetenv("FOLIAN_LPT1");
  unsetenv("LD_PRELOAD");
  unsetenv("DEVICE_URI");
  unsetenv("TZ");
  EXPECT_EQ(r.status, 0) << r.log;
  std::string names;
  for (size_t at = 0; (at = r.log.find("DEBUG: variable ", at)) != std::string::npos;) {
    at += 16;
    names += r.log.substr(at, r.log.find('=', at) - at) + " ";
  }
  // The shell adds PWD (and sometimes SHLVL) of its own.
  EXPECT_NE(names.find("PATH "), std::string::npos) << names;
  EXPECT_NE(r.log.find("DEBUG: variable TZ=Europe/Paris\n"), std::string::npos) << r.log;
  for (const char* planted : {"FOLIAN ", "FOLIAN_LPT1 ", "LD_PRELOAD ", "DEVICE_URI "}) {
    EXPECT_EQ(names.find(planted), std::string::npos) << names;
  }
}

}  // namespace
