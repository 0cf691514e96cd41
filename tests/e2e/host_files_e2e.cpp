// End to end: where the run meets the host's files. The output is the file
// of exactly the name typed and is never one of the inputs; links planted
// by other users are not written through; a run waits for another writing
// the same file; inputs replaced by FIFOs or devices are refused without
// waiting; hidden files named in full print; the working directory is the
// one the process is in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The start of a console text, for failure messages.
std::string head(const std::string& text) { return text.substr(0, 3000); }

// The names in a directory, sorted.
std::vector<std::string> namesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Output names ----------------------------------------------------------------

TEST(HostFilesEndToEnd, OutputIsTheFileOfExactlyTheNameTyped) {
  struct Case {
    std::vector<std::string> existing;  // files there before the run
    std::string option;                 // the /O value
    std::string made;                   // the file that gets the listing
  } cases[] = {
      {{}, "listing.pcl", "listing.pcl"},
      {{}, "Mixed.Pcl", "Mixed.Pcl"},
      // A file whose name differs only in case is never the output.
      {{"Out.pcl"}, "out.pcl", "out.pcl"},
      {{"out.pcl"}, "OUT.PCL", "OUT.PCL"},
      // A host path of any length, into a directory found ignoring case.
      {{"Jobs/keep"},
       "jobs/listing-2026-december-of-the-whole-year.pcl",
       "Jobs/listing-2026-december-of-the-whole-year.pcl"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("A.TXT", "hello\r\n");
    for (const std::string& name : c.existing) dir.write(name, "keep me");
    CommandResult r = runCommand(folianExe(), {"/O" + c.option, "a.txt"}, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << c.option << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "      Output To File " + c.option + "\n")) << r.out;
    EXPECT_TRUE(contains(dir.read(c.made), "hello")) << c.option;
    for (const std::string& name : c.existing) EXPECT_EQ(dir.read(name), "keep me") << c.option;
  }
}

TEST(HostFilesEndToEnd, OutputThatCannotBeOpenedIsNamedAsTyped) {
  ScratchDir dir;
  dir.write("A.TXT", "hello\r\n");
  CommandResult r = runCommand(folianExe(), {"/Onowhere/Out.pcl", "A.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(contains(r.out, "\nCannot Open nowhere/Out.pcl\n")) << r.out;
}

// Hidden files ----------------------------------------------------------------

TEST(HostFilesEndToEnd, HiddenFileNamedInFullPrintsAndPatternsSkipIt) {
  ScratchDir dir;
  dir.write(".bashrc", "alias ll='ls -l'\r\n");
  dir.write("A.TXT", "plain\r\n");
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", ".bashrc"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "\\.BASHRC\n")) << r.out;
  EXPECT_TRUE(contains(dir.read("OUT.PCL"), "alias ll")) << r.out;

  std::filesystem::remove(dir.at("OUT.PCL"));
  r = runCommand(folianExe(), {"/OOUT.PCL", "*.*", ".*"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(contains(dir.read("OUT.PCL"), "alias ll")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n1 File Printed ")) << r.out;
}

// Output is never an input ------------------------------------------------------

TEST(HostFilesEndToEnd, OutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    bool portIsInput;     // FOLIAN_LPT1 names the input file
    std::string input;    // the input that must stay whole
    std::string message;  // the name in "Cannot Open"
  } cases[] = {
      {{"BIG.TXT"}, true, "BIG.TXT", "LPT1"},
      {{"/O1", "*.*"}, true, "BIG.TXT", "LPT1"},
      {{"/OBIG.TXT", "big.txt"}, false, "BIG.TXT", "BIG.TXT"},
      {{"/OLINK.PCL", "BIG.TXT"}, false, "BIG.TXT", "LINK.PCL"},
      {{"/MOVL.PCL", "/OOVL.PCL", "BIG.TXT"}, false, "OVL.PCL", "OVL.PCL"},
      {{"/MOVL.PCL", "BIG.TXT"}, false, "OVL.PCL", "LPT1"},
      {{"/H@HDR.TXT", "/OHDR.TXT", "BIG.TXT"}, false, "HDR.TXT", "HDR.TXT"},
      {{"/H@HDR.TXT", "BIG.TXT"}, false, "HDR.TXT", "LPT1"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string big(300000, 'b');
    dir.write("BIG.TXT", big);
    dir.write("OVL.PCL", "\x1b*p0x0Y");
    dir.write("HDR.TXT", "$FN header\r\n");
    ASSERT_EQ(symlink("BIG.TXT", dir.at("LINK.PCL").c_str()), 0);
    std::string port = c.portIsInput ? dir.at("BIG.TXT") : dir.at(c.input);
    const std::string before = dir.read(c.input);
    CommandResult r =
        runCommand(folianExe(), c.args,
                   {.cwd = dir.path(), .env = {"FOLIAN_LPT1=" + port}, .timeoutSeconds = 20});
    ASSERT_FALSE(r.timedOut) << c.args[0];
    EXPECT_EQ(r.status, 255) << c.args[0] << "\n" << head(r.out);
    EXPECT_TRUE(contains(r.out, "\nCannot Open " + c.message + "\n")) << head(r.out);
    EXPECT_FALSE(contains(r.out, "\nPrinting ")) << head(r.out);
    EXPECT_EQ(dir.read(c.input), before) << c.args[0];
  }
}

// Links planted by other users ----------------------------------------------------

TEST(HostFilesEndToEnd, OutputLinkOfAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  // A shared directory any user may write into, not sticky: the kernel's
  // own protection of links does not apply there.
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  dir.write("A.TXT", "hello\r\n");
  dir.write("VICTIM.CONF", "root's file");
  const uid_t other = 4242;  // a user that is neither root nor the runner
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string message;
  } cases[] = {
      {{"/Oout.pcl", "A.TXT"}, {}, "out.pcl"},
      {{"A.TXT"}, {"FOLIAN_LPT1=" + dir.at("out.pcl")}, "LPT1"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.at("out.pcl"));
    ASSERT_EQ(symlink(dir.at("VICTIM.CONF").c_str(), dir.at("out.pcl").c_str()), 0);
    ASSERT_EQ(lchown(dir.at("out.pcl").c_str(), other, other), 0);
    CommandResult r = runCommand(folianExe(), c.args, {.cwd = dir.path(), .env = c.env});
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_TRUE(contains(r.out, "\nCannot Open " + c.message + "\n")) << r.out;
    EXPECT_EQ(dir.read("VICTIM.CONF"), "root's file");
  }
  // The runner's own link is followed.
  std::filesystem::remove(dir.at("out.pcl"));
  ASSERT_EQ(symlink(dir.at("VICTIM.CONF").c_str(), dir.at("out.pcl").c_str()), 0);
  CommandResult r = runCommand(folianExe(), {"/Oout.pcl", "A.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(dir.read("VICTIM.CONF"), "hello"));
}

// Two runs to one file ----------------------------------------------------------

TEST(HostFilesEndToEnd, RunWaitsForAnotherHoldingTheSameFile) {
  ScratchDir dir;
  dir.write("A.TXT", "hello\r\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
  } cases[] = {
      {{"/O1", "A.TXT"}, {"FOLIAN_LPT1=" + dir.at("JOBS.PCL")}},
      {{"/OJOBS.PCL", "A.TXT"}, {}},
  };
  for (const Case& c : cases) {
    dir.write("JOBS.PCL", "");
    // The test holds the file as another run would while it prints.
    int fd = open(dir.at("JOBS.PCL").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    CommandResult r;
    std::thread run(
        [&] { r = runCommand(folianExe(), c.args, {.cwd = dir.path(), .env = c.env}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(dir.read("JOBS.PCL"), "") << "written while another run held the file";
    flock(fd, LOCK_UN);
    close(fd);
    run.join();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(dir.read("JOBS.PCL"), "hello"));
  }
}

// Inputs that change under the run ------------------------------------------------

TEST(HostFilesEndToEnd, FilesReplacedByAFifoOrADeviceAfterTheSearchAreNotPrinted) {
  ScratchDir dir;
  // A listing larger than a pipe holds, so that the run is still on the
  // first file when the others are replaced.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line of the first file\r\n";
  dir.write("A.TXT", big);
  dir.write("B.TXT", "second\r\n");
  dir.write("C.TXT", "third\r\n");
  dir.write("D.TXT", "fourth\r\n");
  ASSERT_EQ(mkfifo(dir.at("OUT.FIFO").c_str(), 0600), 0);
  CommandResult r;
  std::thread run([&] {
    r = runCommand(folianExe(), {"/OOUT.FIFO", "*.TXT"}, {.cwd = dir.path(), .timeoutSeconds = 30});
  });
  // The first bytes come once the search is done and the first file is
  // being printed; the run then waits for the reader.
  int reader = open(dir.at("OUT.FIFO").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct pollfd ready = {reader, POLLIN, 0};
  const bool started = poll(&ready, 1, 30000) == 1 && (ready.revents & POLLIN);
  fcntl(reader, F_SETFL, 0);
  if (!started) {
    close(reader);
    run.join();
    FAIL() << "the run wrote nothing:\n" << head(r.out);
  }
  std::filesystem::remove(dir.at("B.TXT"));
  ASSERT_EQ(mkfifo(dir.at("B.TXT").c_str(), 0600), 0);
  std::filesystem::remove(dir.at("C.TXT"));
  ASSERT_EQ(symlink("/dev/urandom", dir.at("C.TXT").c_str()), 0);
  std::string pcl;
  char buffer[65536];
  ssize_t n;
  while ((n = read(reader, buffer, sizeof buffer)) > 0) pcl.append(buffer, static_cast<size_t>(n));
  close(reader);
  run.join();
  ASSERT_FALSE(r.timedOut) << head(r.out);
  EXPECT_EQ(r.status, 0) << head(r.out);
  for (const char* name : {"B.TXT", "C.TXT"}) {
    EXPECT_TRUE(contains(r.out, std::string("\\") + name + " - Not Printed\n")) << head(r.out);
  }
  EXPECT_TRUE(contains(pcl, "fourth"));
  EXPECT_TRUE(contains(r.out, "\n2 Files Printed ")) << head(r.out);
}

TEST(HostFilesEndToEnd, MacroFileThatIsNotARegularFileIsRefused) {
  ScratchDir dir;
  dir.write("A.TXT", "hello\r\n");
  ASSERT_EQ(symlink("/dev/zero", dir.at("Z").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.at("F").c_str(), 0600), 0);
  for (const char* name : {"Z", "F"}) {
    // The port is /dev/null, so that a run that did send the device
    // without end fills no disk before its time runs out.
    CommandResult r =
        runCommand(folianExe(), {std::string("/M") + name, "A.TXT"},
                   {.cwd = dir.path(), .env = {"FOLIAN_LPT1=/dev/null"}, .timeoutSeconds = 10});
    ASSERT_FALSE(r.timedOut) << name;
    EXPECT_EQ(r.status, 255) << name << "\n" << head(r.out);
    EXPECT_TRUE(contains(r.out, "\nMacro File ")) << head(r.out);
    EXPECT_TRUE(contains(r.out, std::string("\\") + name + " Is Not A Regular File\n"))
        << head(r.out);
    EXPECT_FALSE(contains(r.out, "\nPrinting ")) << head(r.out);
  }
}

// Temporary files and output that fail ---------------------------------------------

// A listing whose short-edge duplex holds columns in spool files.
std::string longListing() {
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + " of the listing\r\n";
  return text;
}

// A small tmpfs mounted for the test, unmounted when it ends.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::string& path) : path_(path) {
    mkdir(path.c_str(), 0700);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Fills it with one file, so that every later write finds it full.
  void fill() const {
    int fd = open((path_ + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(HostFilesEndToEnd, FullTemporaryFileSystemEndsTheRunNamingTheSpoolFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  ScratchDir dir;
  SmallTmpfs tmpfs(dir.at("small"));
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  tmpfs.fill();
  dir.write("A.TXT", longListing());
  CommandResult r = runCommand(folianExe(), {"/DS", "/C3", "/OOUT.PCL", "A.TXT"},
                               {.cwd = dir.path(), .env = {"TMPDIR=" + dir.at("small")}});
  EXPECT_EQ(r.status, 255) << head(r.out);
  EXPECT_TRUE(contains(r.out, "\nError Writing Spool File C:\\")) << head(r.out);
  EXPECT_TRUE(contains(r.out, "\\FLNTMP")) << head(r.out);
  EXPECT_FALSE(contains(r.out, " Printed")) << head(r.out);
  EXPECT_EQ(namesIn(dir.at("small")), std::vector<std::string>{"FILLER"})
      << "spool files left behind";
}

TEST(HostFilesEndToEnd, FullOutputFileSystemReportsNoColumnsAsPrinted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  ScratchDir dir;
  SmallTmpfs tmpfs(dir.at("small"));
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  dir.write("A.TXT", "a short first file\r\n");
  dir.write("B.TXT", longListing());
  const std::string output = dir.at("small") + "/OUT.PCL";
  CommandResult r = runCommand(folianExe(), {"/O" + output, "A.TXT", "B.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 255) << head(r.out);
  EXPECT_TRUE(contains(r.out, "\nError Writing " + output + "\n")) << head(r.out);
  // The first file went out whole; the second did not and is not reported.
  const size_t second = r.out.find("\\B.TXT\n");
  ASSERT_NE(second, std::string::npos) << head(r.out);
  EXPECT_FALSE(contains(r.out.substr(second), " Printed")) << head(r.out);
  EXPECT_TRUE(contains(r.out.substr(0, second), "1 Column Printed")) << head(r.out);
}

TEST(HostFilesEndToEnd, NoUsableTemporaryDirectoryEndsARunThatHoldsColumns) {
  // /tmp made read-only in a mount namespace of the run alone, and TMPDIR
  // naming nothing: no private directory can be made.
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "needs root and unshare";
  }
  ScratchDir dir;
  dir.write("A.TXT", longListing());
  auto run = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = {"-m", "/bin/sh", "-c",
                                     "mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp && "
                                     "exec \"$0\" \"$@\"",
                                     folianExe()};
    args.insert(args.end(), options.begin(), options.end());
    return runCommand("/usr/bin/unshare", args,
                      {.cwd = dir.path(), .env = {"TMPDIR=" + dir.at("missing")}});
  };
  CommandResult probe = run({"/O/dev/null", "A.TXT"});
  if (probe.status != 0) GTEST_SKIP() << "cannot make /tmp read-only here: " << probe.err;
  CommandResult r = run({"/DS", "/C3", "/O/dev/null", "A.TXT"});
  EXPECT_EQ(r.status, 255) << head(r.out) << r.err;
  EXPECT_TRUE(contains(r.out, "\nError Writing Spool File FLNTMP")) << head(r.out);
  EXPECT_FALSE(contains(r.out, " Printed")) << head(r.out);
  // A dry run holds nothing, so it needs no temporary files.
  r = run({"/DS", "/C3", "/O", "A.TXT"});
  EXPECT_EQ(r.status, 0) << head(r.out) << r.err;
}

// The working directory -------------------------------------------------------------

TEST(HostFilesEndToEnd, WorkingDirectoryIsTheOneTheProcessIsIn) {
  // Sibling directories whose names differ only in case: a run inside
  // each prints its own files.
  ScratchDir dir;
  dir.write("abc/NOTES.TXT", "lower notes\r\n");
  dir.write("ABC/NOTES.TXT", "upper notes\r\n");
  dir.write("abc/sub/X.TXT", "lower sub\r\n");
  dir.write("ABC/sub/X.TXT", "upper sub\r\n");
  struct Case {
    const char* cwd;
    const char* fileSpec;
    const char* text;
  } cases[] = {
      {"abc", "NOTES.TXT", "lower notes"},         {"ABC", "NOTES.TXT", "upper notes"},
      {"abc", "notes.txt", "lower notes"},         {"abc/sub", "X.TXT", "lower sub"},
      {"abc/sub", "..\\NOTES.TXT", "lower notes"},
  };
  for (const Case& c : cases) {
    CommandResult r =
        runCommand(folianExe(), {"/O" + dir.at("OUT.PCL"), c.fileSpec}, {.cwd = dir.at(c.cwd)});
    ASSERT_EQ(r.status, 0) << c.cwd << " " << c.fileSpec << "\n" << r.out;
    EXPECT_TRUE(contains(dir.read("OUT.PCL"), c.text)) << c.cwd << " " << c.fileSpec;
  }
}

}  // namespace
