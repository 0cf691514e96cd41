// The run's private directory: made 0700 under TMPDIR on first use, usable
// through its DOS path, removed with its content at the end.

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "dos_fixture.h"

namespace {

class PrivateDirTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    // Removes any private directory an earlier test left, so the next dosPrivateDir makes a new
    // one under the TMPDIR set below.
    dosRemovePrivateDir();
    const char* tmp = std::getenv("TMPDIR");
    hadTmp_ = tmp != nullptr;
    savedTmp_ = tmp ? tmp : "";
    // realpath resolves symlinks in the scratch path, so the prefix checks compare against the
    // resolved form of the private directory's path; if realpath fails, realScratch_ is empty.
    char* real = realpath(scratch_.path().c_str(), nullptr);
    realScratch_ = real ? real : "";
    std::free(real);
    setenv("TMPDIR", realScratch_.c_str(), 1);
  }
  void TearDown() override {
    // The private directory is removed before TMPDIR is restored, while the scratch directory
    // holding it still exists.
    dosRemovePrivateDir();
    if (hadTmp_) {
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    DosTest::TearDown();
  }
  // The host path of a DOS path "C:\...".
  static std::string hostOf(const std::string& dos) {
    // Drops the two characters "C:" and keeps the leading backslash, so "C:\a\b" becomes "/a/b";
    // the input must be at least two characters long.
    std::string host = dos.substr(2);
    for (char& c : host) {
      if (c == '\\') c = '/';
    }
    return host;
  }
  bool hadTmp_ = false;
  std::string savedTmp_;
  std::string realScratch_;
};

TEST_F(PrivateDirTest, MadeOnceUnderTmpdirWithMode0700AndRemoved) {
  std::string dir = dosPrivateDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.substr(0, 3), "C:\\");
  EXPECT_EQ(dir.find('/'), std::string::npos);
  EXPECT_EQ(dosPrivateDir(), dir);  // the same for the whole run
  std::string host = hostOf(dir);
  // 8 is the length of "/folian.", so this compares the whole prefix up to the name's suffix.
  EXPECT_EQ(host.substr(0, realScratch_.size() + 8), realScratch_ + "/folian.");
  struct stat st;
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Masking with 0777 keeps only the permission bits and drops the type bits tested above.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  int16_t h = dosCreate((dir + "\\FLNTMP3X.FLN").c_str(), 0);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dosWrite(h, "spool", 5), 5);
  EXPECT_EQ(dosClose(h), 0);
  EXPECT_EQ(readFile(host + "/FLNTMP3X.FLN"), "spool");
  // The lower-case DOS name reads the same host file as the upper-case one, so lookups through the
  // DOS path ignore case.
  EXPECT_EQ(readAll(dir + "\\flntmp3x.fln"), "spool");

  dosRemovePrivateDir();
  EXPECT_NE(stat(host.c_str(), &st), 0);
  std::string again = dosPrivateDir();  // a new one when needed again
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(stat(hostOf(again).c_str(), &st), 0);
}

TEST_F(PrivateDirTest, RemovedWithItsContentWhenTheProgramEnds) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child makes the private directory and writes a file into it; the parent checks that the
  // child's exit removed both.
  if (child == 0) {
    close(fds[0]);
    std::string dir = dosPrivateDir();
    int16_t h = dosCreate((dir + "\\FLNTMP1K.FLN").c_str(), 0);
    dosWrite(h, "left open", 9);
    std::string host = hostOf(dir);
    // On a failed write the child leaves through _Exit, which skips exit-time handlers, and exits
    // with 2.
    if (write(fds[1], host.data(), host.size()) < 0) std::_Exit(2);
    std::exit(0);  // no close, no removal: the exit does both
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  int status = 0;
  // The child is reaped before the path is checked, so its exit has fully run; the n check follows
  // so a failed read never leaves the child unreaped.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_GT(n, 0);
  std::string host(buffer, static_cast<size_t>(n));
  EXPECT_EQ(host.substr(0, realScratch_.size()), realScratch_);
  struct stat st;
  EXPECT_NE(stat(host.c_str(), &st), 0);
}

TEST_F(PrivateDirTest, UnusableTmpdirFallsBackToTmp) {
  // A TMPDIR naming a directory that does not exist must send the private directory to /tmp.
  setenv("TMPDIR", scratch_.at("missing").c_str(), 1);
  std::string dir = dosPrivateDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(hostOf(dir).rfind("/tmp/folian.", 0), 0u) << dir;
}

}  // namespace
