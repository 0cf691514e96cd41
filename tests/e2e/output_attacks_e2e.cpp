// End to end: the attacks on FOLIAN's outputs. A PDF output keeps every
// rule of a PCL output: never one of the run's own files, never through
// another user's link, written through the descriptor that was checked and
// locked until its last byte; the private directory is used only through
// its descriptor; an input that cannot be kept whole is an error, not a
// silent success.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run.h"

namespace {

constexpr uid_t kOtherUser = 4242;  // neither root nor the runner

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string head(const std::string& text) { return text.substr(0, 3000); }

// The text poppler reads from a PDF file.
std::string pdfText(const std::string& path) {
  return runCommand("/usr/bin/env", {"pdftotext", "-layout", path, "-"}).out;
}

// True when qpdf finds the file a sound PDF (or qpdf is not there).
bool soundPdf(const std::string& path) {
  if (access("/usr/bin/qpdf", X_OK) != 0) return readFile(path).compare(0, 5, "%PDF-") == 0;
  return runCommand("/usr/bin/qpdf", {"--check", path}).status == 0;
}

// A symbolic link at `link` to `target`, owned by `owner`.
void plantLink(const std::string& target, const std::string& link, uid_t owner) {
  std::filesystem::remove(link);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
}

// A stand-in lp in `dir`/bin that keeps its job as job.pdf (a file it is
// named, else its standard input), and the PATH that finds it.
std::string standInLp(const ScratchDir& dir) {
  dir.write("bin/lp",
            "#!/bin/sh\n"
            "for last; do :; done\n"
            "if [ -f \"$last\" ]; then cat \"$last\"; else cat; fi > '" +
                dir.at("job.pdf") + "'\n");
  chmod(dir.at("bin/lp").c_str(), 0755);
  return "PATH=" + dir.at("bin") + ":/usr/bin:/bin";
}

// A listing long enough for a few sides.
std::string listing(const std::string& line) {
  std::string text;
  for (int i = 1; i <= 150; ++i) text += line + " " + std::to_string(i) + "\r\n";
  return text;
}

const char kBackSidePrompt[] = "Press Any Key When Ready To Print Back Side";

// FOLIAN_LPTn=pdf:PATH through a link onto the run's own input, macro or
// header file: another user's link is not followed, the runner's own link
// reaches a file that is refused as an input; the file stays whole.
TEST(OutputAttacksEndToEnd, PdfPortNeverOverwritesTheRunsOwnFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  struct Case {
    std::vector<std::string> args;
    std::string target;  // the file the link points at
    std::string reason;  // when the runner's own link reaches it
  } cases[] = {
      {{"A.TXT"}, "A.TXT", "the output is one of the files to print"},
      {{"/MOVL.PCL", "A.TXT"}, "OVL.PCL", "the output is the macro file"},
      {{"/H@HDR.TXT", "A.TXT"}, "HDR.TXT", "the output is the header file"},
  };
  for (const Case& c : cases) {
    for (uid_t owner : {kOtherUser, uid_t{0}}) {
      SCOPED_TRACE(c.target + (owner == 0 ? " (own link)" : " (another user's link)"));
      ScratchDir dir;
      ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // shared, not sticky
      dir.write("A.TXT", listing("the run's own text"));
      dir.write("OVL.PCL", "\x1b*p0x0Y");
      dir.write("HDR.TXT", "$FN header\r\n");
      plantLink(dir.at(c.target), dir.at("out.pdf"), owner);
      const std::string before = dir.read(c.target);
      CommandResult r =
          runCommand(folianExe(), c.args,
                     {.cwd = dir.path(), .env = {"FOLIAN_LPT1=pdf:" + dir.at("out.pdf")}});
      EXPECT_EQ(r.status, 255) << head(r.out);
      EXPECT_TRUE(contains(r.out, "\nCannot Open LPT1\n")) << head(r.out);
      EXPECT_FALSE(contains(r.out, "\nPrinting ")) << head(r.out);
      if (owner == 0) {
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
      }
      EXPECT_TRUE(dir.read(c.target) == before) << "overwritten";
    }
  }
}

// A PDF output is written through the descriptor that was checked: a link
// swapped in for it while the run waits (here for the key of manual
// duplex) is never followed, and what was drawn reaches the file opened.
TEST(OutputAttacksEndToEnd, LinkSwappedInDuringTheRunIsNeverFollowed) {
  struct Case {
    std::vector<std::string> args;
    bool port;  // the PDF file is a pdf: port, else /O
  } cases[] = {{{"/DM", "/Oout.pdf", "A.TXT"}, false}, {{"/DM", "A.TXT"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port ? "pdf: port" : "/O");
    ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    dir.write("A.TXT", listing("the listing"));
    dir.write("VICTIM.CONF", "a file of the runner's");
    std::vector<std::string> env;
    if (c.port) env.push_back("FOLIAN_LPT1=pdf:" + dir.at("out.pdf"));
    RunningCommand run(folianExe(), c.args, {.cwd = dir.path(), .env = env});
    ASSERT_TRUE(run.waitForOutput(kBackSidePrompt)) << head(run.finish().out);
    // The file the run opened, kept by the test; then the swap.
    int opened = open(dir.at("out.pdf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    plantLink(dir.at("VICTIM.CONF"), dir.at("out.pdf"), geteuid() == 0 ? kOtherUser : geteuid());
    run.send("\n");
    CommandResult r = run.finish();
    EXPECT_EQ(r.status, 0) << head(r.out);
    EXPECT_TRUE(dir.read("VICTIM.CONF") == "a file of the runner's") << "overwritten";
    const std::string kept = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(opened);
    EXPECT_TRUE(soundPdf(kept));
    EXPECT_TRUE(contains(pdfText(kept), "the listing 150"));
    close(opened);
  }
}

// Two runs to one PDF: the second waits for the first to finish its file,
// then writes its own; the file is never a mix of both.
TEST(OutputAttacksEndToEnd, SecondRunToOnePdfWaitsForTheFirst) {
  struct Case {
    bool port;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port ? "pdf: port" : "/O");
    ScratchDir dir;
    dir.write("FIRST.TXT", listing("first run"));
    dir.write("SECOND.TXT", listing("second run"));
    std::vector<std::string> env;
    std::vector<std::string> output;
    if (c.port) {
      env.push_back("FOLIAN_LPT1=pdf:" + dir.at("out.pdf"));
    } else {
      output.push_back("/Oout.pdf");
    }
    std::vector<std::string> firstArgs = {"/DM"};
    firstArgs.insert(firstArgs.end(), output.begin(), output.end());
    firstArgs.push_back("FIRST.TXT");
    RunningCommand first(folianExe(), firstArgs, {.cwd = dir.path(), .env = env});
    ASSERT_TRUE(first.waitForOutput(kBackSidePrompt)) << head(first.finish().out);
    std::vector<std::string> secondArgs = output;
    secondArgs.push_back("SECOND.TXT");
    std::atomic<bool> secondDone{false};
    CommandResult second;
    std::thread other([&] {
      second = runCommand(folianExe(), secondArgs, {.cwd = dir.path(), .env = env});
      secondDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(secondDone) << "the second run did not wait for the first";
    first.send("\n");
    CommandResult r = first.finish();
    other.join();
    EXPECT_EQ(r.status, 0) << head(r.out);
    EXPECT_EQ(second.status, 0) << head(second.out);
    EXPECT_TRUE(soundPdf(dir.at("out.pdf")));
    const std::string text = pdfText(dir.at("out.pdf"));
    EXPECT_TRUE(contains(text, "second run 150")) << text.substr(0, 500);
    EXPECT_FALSE(contains(text, "first run")) << text.substr(0, 500);
  }
}

// With a TMPDIR every user may write to, another user swaps the run's
// private directory for one of their own, with files of the names the run
// uses and a link to one of the runner's files. The run reads and writes
// nothing of it: its copy of the input and its PDF go through the
// descriptors it made, the job holds the runner's text only.
TEST(OutputAttacksEndToEnd, SwappedPrivateDirectoryLendsTheRunNothing) {
  struct Case {
    const char* port;  // FOLIAN_LPT1 without the directory
    const char* job;   // where the PDF lands
  } cases[] = {{"cups+pdf:Office", "job.pdf"}, {"pdf:", "out.pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    ScratchDir dir;
    const std::string path = standInLp(dir);
    ASSERT_EQ(mkdir(dir.at("tmp").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.at("tmp").c_str(), 0777), 0);  // writable by all, not sticky
    dir.write("VICTIM.CONF", "a file of the runner's");
    ASSERT_EQ(mkfifo(dir.at("text.fifo").c_str(), 0600), 0);
    std::string port = c.port;
    if (port == "pdf:") port += dir.at("out.pdf");
    RunningCommand run(
        folianExe(), {"TEXT.FIFO"},
        {.cwd = dir.path(), .env = {path, "TMPDIR=" + dir.at("tmp"), "FOLIAN_LPT1=" + port}});
    // The run has made its directory and waits for the FIFO's text.
    std::string privateDir;
    for (int i = 0; i < 200 && privateDir.empty(); ++i) {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(dir.at("tmp"), error)) {
        if (std::filesystem::exists(entry.path() / "INPUT1")) privateDir = entry.path();
      }
      if (privateDir.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(privateDir.empty());
    std::filesystem::rename(privateDir, dir.at("tmp/moved"));
    ASSERT_EQ(mkdir(privateDir.c_str(), 0777), 0);
    dir.write(privateDir.substr(dir.path().size() + 1) + "/INPUT1", "the attacker's text\r\n");
    dir.write(privateDir.substr(dir.path().size() + 1) + "/PDFJOB1.PCL",
              "\x1b"
              "Ethe attacker's PCL\f");
    plantLink(dir.at("VICTIM.CONF"), privateDir + "/PDFJOB1.PDF",
              geteuid() == 0 ? kOtherUser : geteuid());
    {
      int fifo = open(dir.at("text.fifo").c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fifo, 0);
      const std::string text = listing("the runner's own text");
      ASSERT_EQ(write(fifo, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      close(fifo);
    }
    CommandResult r = run.finish();
    EXPECT_EQ(r.status, 0) << head(r.out) << r.err;
    EXPECT_TRUE(dir.read("VICTIM.CONF") == "a file of the runner's") << "overwritten";
    const std::string text = pdfText(dir.at(c.job));
    EXPECT_TRUE(contains(text, "the runner's own text 150")) << text.substr(0, 500);
    EXPECT_FALSE(contains(text, "attacker")) << text.substr(0, 500);
  }
}

// Inputs that cannot be kept ----------------------------------------------------

// A small tmpfs mounted for the test, unmounted when it ends.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& path, const char* size) : path_(path) {
    mkdir(path.c_str(), 0700);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0,
                     (std::string("mode=0777,size=") + size).c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Standard input, or a device, larger than the room for temporary files or
// than the input limit: "Error Copying", the reason on standard error,
// status 255, nothing printed and nothing left behind. /dev/zero stops
// there too instead of filling the file system.
TEST(OutputAttacksEndToEnd, InputThatCannotBeKeptEndsTheRunWithAnError) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  struct Case {
    std::vector<std::string> args;
    bool standardInput;
    std::string limit;  // FOLIAN_MAX_INPUT, or empty
    std::string shown;
    std::string reason;
  } cases[] = {
      {{"/OOUT.PCL"}, true, "", "STDIN", "STDIN: larger than the "},
      {{"/OOUT.PCL", "-"},
       true,
       "100K",
       "STDIN",
       "STDIN: larger than the input limit of 102400 bytes (FOLIAN_MAX_INPUT)"},
      {{"/OOUT.PCL", "/dev/zero"}, false, "", "C:\\DEV\\ZERO", "/dev/zero: larger than the "},
      {{"/OOUT.PCL", "/dev/zero"},
       false,
       "64K",
       "C:\\DEV\\ZERO",
       "/dev/zero: larger than the input limit of 65536 bytes (FOLIAN_MAX_INPUT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.limit);
    ScratchDir dir;
    SmallTmpfs tmpfs(dir.at("small"), "1m");
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::vector<std::string> env = {"TMPDIR=" + dir.at("small")};
    if (!c.limit.empty()) env.push_back("FOLIAN_MAX_INPUT=" + c.limit);
    CommandResult r = runCommand(folianExe(), c.args,
                                 {.cwd = dir.path(),
                                  .env = env,
                                  .input = c.standardInput ? std::string(3 << 20, 't') : "",
                                  .hasInput = c.standardInput,
                                  .timeoutSeconds = 30});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 255) << head(r.out);
    EXPECT_TRUE(contains(r.out, "\nError Copying " + c.shown + "\n")) << head(r.out);
    EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
    EXPECT_FALSE(contains(r.out, "Printed")) << head(r.out);
    EXPECT_FALSE(dir.exists("OUT.PCL"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.at("small"))) << "left in TMPDIR";
  }
}

// The folian command says which input it could not keep and why, prints
// the others, and ends with 1 (a file named was not printed).
TEST(OutputAttacksEndToEnd, FolianLeavesOutAnInputItCannotKeep) {
  ScratchDir dir;
  dir.write("B.TXT", "the other file\n");
  CommandResult r =
      runCommand(folianCommand(), {"--max-input=100K", "-o", "OUT.PCL", "-", "B.TXT"},
                 {.cwd = dir.path(), .input = std::string(300000, 'x'), .hasInput = true});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "folian: stdin: larger than the input limit of 102400 bytes\n"))
      << r.err;
  EXPECT_TRUE(contains(dir.read("OUT.PCL"), "the other file"));
  EXPECT_FALSE(contains(dir.read("OUT.PCL"), "xxxx"));
}

}  // namespace
