// Running another program: found ignoring case in the working directory or
// along PATH, run without a shell with exactly one argument, waited for.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos_fixture.h"

namespace {

// Fixture that writes a recording shell script at bin/Capture.exe and sets PATH to the "empty"
// directory, an empty entry, then bin and the system directories. TearDown puts the saved PATH
// back.
class ExecTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    const char* path = std::getenv("PATH");
    // An unset PATH is saved as an empty string, so TearDown always has a string to pass to
    // setenv.
    savedPath_ = path ? path : "";
    // A stand-in program that records its arguments, one per line, and
    // ends with the status given in its directory's "status" file.
    const std::string dir = "'" + scratch_.at("bin") + "'";
    std::string script = "#!/bin/sh\n";
    // The first line written is the argument count, so a single argument shows as "1" followed by
    // one bracketed line.
    script += "printf '%s\\n' \"$#\" > " + dir + "/args\n";
    script += "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> " + dir + "/args; done\n";
    // Without a status file, cat fails, echo supplies 0, and the script exits 0.
    script += "exit $(cat " + dir + "/status 2>/dev/null || echo 0)\n";
    makeProgram("bin/Capture.exe", script);
    // bin comes after "empty" and the empty entry, so the search must keep going past PATH entries
    // that lack the program.
    setenv("PATH", (scratch_.at("empty") + "::" + scratch_.at("bin") + ":/usr/bin:/bin").c_str(),
           1);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    DosTest::TearDown();
  }
  void makeProgram(const std::string& name, const std::string& text) {
    scratch_.write(name, text);
    // Mode 0755 makes the written file executable.
    chmod(scratch_.at(name).c_str(), 0755);
  }
  std::string savedPath_;
};

TEST_F(ExecTest, RunsWithOneArgumentAndNoShell) {
  // A shell would split this text and run the three touch commands, leaving X, Y or Z in the
  // working directory or in bin.
  EXPECT_EQ(dosExec("CAPTURE.EXE", "a b; touch X $(touch Y) `touch Z`"), 0);
  EXPECT_EQ(scratch_.read("bin/args"), "1\n[a b; touch X $(touch Y) `touch Z`]\n");
  for (const char* made : {"X", "Y", "Z", "bin/X"}) EXPECT_FALSE(scratch_.exists(made)) << made;

  // A lone space and an empty string each still arrive as exactly one argument, neither split nor
  // dropped.
  EXPECT_EQ(dosExec("capture.exe", " "), 0);
  EXPECT_EQ(scratch_.read("bin/args"), "1\n[ ]\n");
  EXPECT_EQ(dosExec("CAPTURE.EXE", ""), 0);
  EXPECT_EQ(scratch_.read("bin/args"), "1\n[]\n");
  EXPECT_EQ(dosExec("CAPTURE.EXE", "/J Q1"), 0);
  EXPECT_EQ(scratch_.read("bin/args"), "1\n[/J Q1]\n");
}

TEST_F(ExecTest, ResultIsTheExitStatus) {
  scratch_.write("bin/status", "3");
  EXPECT_EQ(dosExec("CAPTURE.EXE", "x"), 3);
  makeProgram("bin/killed", "#!/bin/sh\nkill -TERM $$\n");
  EXPECT_NE(dosExec("KILLED", "x"), 0);
  // A missing name, an empty name, a file without execute permission and a script without "#!" all
  // give -1. In the last case no shell is tried as a fallback.
  EXPECT_EQ(dosExec("NOSUCH.EXE", "x"), -1);
  EXPECT_EQ(dosExec("", "x"), -1);
  scratch_.write("bin/plain.exe", "not runnable");
  EXPECT_EQ(dosExec("PLAIN.EXE", "x"), -1);
  makeProgram("bin/noshebang.exe", "exit 0\n");
  EXPECT_EQ(dosExec("NOSHEBANG.EXE", "x"), -1);
}

TEST_F(ExecTest, WorkingDirectoryComesBeforePathAndDirectoriesAreTaken) {
  // This differs from CAPTURE.EXE only by case and lives in the working directory; exit status 5
  // shows it is found before the copy on PATH.
  makeProgram("capture.EXE", "#!/bin/sh\nexit 5\n");
  EXPECT_EQ(dosExec("CAPTURE.EXE", "x"), 5);
  EXPECT_EQ(dosExec(dosAt("BIN\\CAPTURE.EXE").c_str(), "x"), 0);
  EXPECT_EQ(dosExec("bin/capture.exe", "x"), 0);
  // Drive D: maps to nothing, so the lookup fails even though bin\CAPTURE.EXE exists.
  EXPECT_EQ(dosExec("D:\\BIN\\CAPTURE.EXE", "x"), -1);
}

TEST_F(ExecTest, OutputIsFlushedBeforeTheProgramRuns) {
  makeProgram("bin/show", "#!/bin/sh\nprintf after\ncat SPOOL.TXT\n");
  int16_t spool = dosCreate("SPOOL.TXT", 0);
  ASSERT_GE(spool, 1);
  ASSERT_EQ(dosWrite(spool, "|gathered", 9), 9);

  // Flushing before the redirect keeps earlier test output out of the console file.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int console = open(scratch_.at("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(console, 0);
  dup2(console, STDOUT_FILENO);
  close(console);
  std::printf("before|");  // still in stdio's buffer when the program starts
  int result = dosExec("SHOW", "");
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(result, 0);
  // "before|" first and "gathered" last show that dosExec flushed both stdio and the spool
  // handle's gathered bytes before the child started.
  EXPECT_EQ(scratch_.read("console"), "before|after|gathered");
  EXPECT_EQ(dosClose(spool), 0);
}

// Programs the rooms above the layer start: their standard streams, their
// status, and their end when a job must not be submitted.
TEST_F(ExecTest, StartedProgramsGetTheirStreamsStatusAndEnd) {
  int in[2];
  int out[2];
  // With O_CLOEXEC the pipe ends are not inherited by the child, so a leftover write end cannot
  // keep tr from seeing end of input.
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  DosProgram upper;
  upper.args = {"tr", "a-z", "A-Z"};
  upper.input = in[0];
  upper.output = out[1];
  int32_t child = dosStartProgram(upper);
  // The parent drops the child's ends, so reading out[0] reaches end of file once tr exits.
  close(in[0]);
  close(out[1]);
  ASSERT_GT(child, 0);
  ASSERT_EQ(write(in[1], "job text", 8), 8);
  close(in[1]);
  char buffer[64];
  ssize_t n = read(out[0], buffer, sizeof buffer);
  close(out[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "JOB TEXT");
  EXPECT_EQ(dosWaitProgram(child), 0);

  struct Case {
    const char* script;
    int status;
  } cases[] = {{"exit 7", 7}, {"kill -KILL $$", 128 + SIGKILL}};
  for (const Case& c : cases) {
    DosProgram shell;
    shell.args = {"sh", "-c", c.script};
    EXPECT_EQ(dosWaitProgram(dosStartProgram(shell)), c.status) << c.script;
  }
  DosProgram missing;
  missing.args = {"no-such-program-anywhere"};
  EXPECT_EQ(dosStartProgram(missing), -1);
  // The error text is the program name followed by the system's error message.
  EXPECT_EQ(dosLastHostError(), "no-such-program-anywhere: No such file or directory");

  // Ended at once, even while the caller holds the signal that ends it;
  // one that ignores it is killed after the grace time.
  sigset_t term;
  sigset_t previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  // A blocked mask is inherited through fork and exec. The first sleeper ending within 1.5 s
  // therefore shows that the started program gets SIGTERM unblocked.
  sigprocmask(SIG_BLOCK, &term, &previous);
  struct Sleeper {
    const char* script;
    double seconds;  // at most
  } sleepers[] = {{"exec sleep 60", 1.5}, {"trap '' TERM; exec sleep 60", 10}};
  for (const Sleeper& c : sleepers) {
    DosProgram sleeper;
    sleeper.args = {"sh", "-c", c.script};
    child = dosStartProgram(sleeper);
    ASSERT_GT(child, 0);
    auto start = std::chrono::steady_clock::now();
    dosEndProgram(child);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, c.seconds) << c.script;
    // The -1 here comes from ECHILD, meaning dosEndProgram already reaped the child.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1) << c.script;  // waited for
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
