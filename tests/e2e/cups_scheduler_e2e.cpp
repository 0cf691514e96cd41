// End to end: FOLIAN's CUPS filter behind a real scheduler. The test starts
// a private cupsd in a scratch directory (its own configuration, a unix
// socket, FileDevice on), adds queues with FOLIAN's PPDs and file: devices,
// submits jobs with lp and compares what the devices got with FOLIAN's own
// output for the same options; cupsfilter runs the PPD's filter chain alone.
// The scheduler is stopped by its process id.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/pdf_check.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

class CupsScheduler {
 public:
  explicit CupsScheduler(const ScratchDir& dir) : dir_(dir) {}
  ~CupsScheduler() { stop(); }

  // Lays out the scheduler's directories and starts it. False when it does
  // not answer within ten seconds.
  bool start() {
    const std::string d = dir_.path();
    for (const char* sub : {"bin/filter", "spool", "tmp", "cache", "state", "log"}) {
      fs::create_directories(dir_.at(sub));
    }
    // Filters run as the scheduler's own user: they must reach these.
    for (const char* open : {"", "spool", "tmp"}) {
      chmod(dir_.at(open).c_str(), 0777);
    }
    // The system's programs, with FOLIAN's filter among the filters.
    for (const auto& entry : fs::directory_iterator("/usr/lib/cups")) {
      if (entry.path().filename() == "filter") continue;
      fs::create_symlink(entry.path(), dir_.at("bin/" + entry.path().filename().string()));
    }
    for (const auto& entry : fs::directory_iterator("/usr/lib/cups/filter")) {
      fs::create_symlink(entry.path(), dir_.at("bin/filter/" + entry.path().filename().string()));
    }
    // FOLIAN's filter, and the FOLIAN.EXE it runs from beside itself, are
    // copied: the build may lie in a directory only its owner can enter,
    // and the filters run as the scheduler's user.
    fs::copy_file(FILTER_EXE, dir_.at("bin/filter/texttofolian"));
    fs::copy_file(FOLIAN_EXE, dir_.at("bin/filter/FOLIAN.EXE"));
    for (const char* program : {"bin/filter/texttofolian", "bin/filter/FOLIAN.EXE"}) {
      chmod(dir_.at(program).c_str(), 0755);
    }
    fs::create_symlink("texttofolian", dir_.at("bin/filter/texttofolianpdf"));
    dir_.write("cupsd.conf", "Listen " + d +
                                 "/cups.sock\nLogLevel debug\nWebInterface No\n"
                                 "Browsing No\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                 "  </Limit>\n</Policy>\n");
    dir_.write("cups-files.conf",
               "ServerRoot " + d + "\nServerBin " + d + "/bin\nDataDir /usr/share/cups\n" +
                   "RequestRoot " + d + "/spool\nTempDir " + d + "/tmp\nCacheDir " + d +
                   "/cache\nStateDir " + d + "/state\nErrorLog " + d + "/log/error_log\n" +
                   "AccessLog " + d + "/log/access_log\nPageLog " + d + "/log/page_log\n" +
                   "FileDevice Yes\nSandboxing relaxed\n");
    CommandResult started =
        runCommand("/bin/sh", {"-c",
                               "/usr/sbin/cupsd -f -c \"$0/cupsd.conf\" -s \"$0/cups-files.conf\" "
                               ">/dev/null 2>&1 & echo $!",
                               d});
    pid_ = std::atoi(started.out.c_str());
    if (pid_ <= 0) return false;
    for (int i = 0; i < 100; ++i) {
      if (dir_.exists("cups.sock") && run("lpstat", {"-r"}).status == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (kill(pid_, 0) == 0) kill(pid_, SIGKILL);
    pid_ = -1;
  }

  // A CUPS client command against this scheduler.
  CommandResult run(const std::string& command, const std::vector<std::string>& args) {
    return runCommand("/usr/bin/env",
                      [&] {
                        std::vector<std::string> all = {command};
                        all.insert(all.end(), args.begin(), args.end());
                        return all;
                      }(),
                      {.cwd = dir_.path(), .env = {"CUPS_SERVER=" + dir_.at("cups.sock")}});
  }

  // Adds queue `name` with `ppd` printing into the file `device`.
  bool addQueue(const std::string& name, const std::string& ppd, const std::string& device) {
    dir_.write(device, "");
    chmod(dir_.at(device).c_str(), 0666);
    return run("lpadmin", {"-p", name, "-E", "-v", "file://" + dir_.at(device), "-P", ppd})
               .status == 0;
  }

  // Submits `file` with lp as `user` with `options`. Returns the job's
  // number, 0 when lp refused it.
  int submit(const std::string& user, const std::vector<std::string>& options,
             const std::string& file) {
    std::vector<std::string> args = {"-U", user};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    CommandResult r = run("lp", args);
    const size_t at = r.out.find("request id is ");
    if (r.status != 0 || at == std::string::npos) return 0;
    const size_t dash = r.out.find('-', at);
    return dash == std::string::npos ? 0 : std::atoi(r.out.c_str() + dash + 1);
  }

  // The state of job `id` and the message the filter left on it, as
  // "job-state (enum) = ..." and "job-printer-state-message ... = ..."
  // lines.
  std::string jobState(int id) {
    dir_.write("job.test",
               "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
               " ATTR charset attributes-charset utf-8\n"
               " ATTR naturalLanguage attributes-natural-language en\n"
               " ATTR uri printer-uri $uri\n ATTR integer job-id $job_id\n"
               " DISPLAY job-state\n DISPLAY job-printer-state-message\n}\n");
    // The scheduler's socket as an ipp: host name.
    std::string socket;
    for (char c : dir_.at("cups.sock")) socket += c == '/' ? std::string("%2F") : std::string(1, c);
    return runCommand("/usr/bin/env", {"ipptool", "-t", "-d", "job_id=" + std::to_string(id),
                                       "ipp://" + socket + "/printers/", dir_.at("job.test")})
        .out;
  }

  // Waits until job `id` has ended or stopped; false after 30 seconds.
  bool settled(int id) {
    for (int i = 0; i < 300; ++i) {
      const std::string state = jobState(id);
      if (state.find("job-state (enum) = processing-stopped") != std::string::npos ||
          state.find("job-state (enum) = completed") != std::string::npos ||
          state.find("job-state (enum) = aborted") != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Waits until a job whose id begins with `id` ("queue-") is completed;
  // false after 30 seconds.
  bool completed(const std::string& id) {
    for (int i = 0; i < 300; ++i) {
      CommandResult done = run("lpstat", {"-W", "completed", "-o"});
      if (done.out.find(id) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  const ScratchDir& dir_;
  int pid_ = -1;
};

TEST(CupsSchedulerEndToEnd, JobsThroughAPrivateScheduler) {
  if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cups-daemon is not installed";
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 300; ++i) text += "line " + std::to_string(i) + " of the notes\n";
  dir.write("notes.txt", text);
  CupsScheduler cups(dir);
  ASSERT_TRUE(cups.start()) << dir.read("log/error_log");
  const std::string ppds = std::string(FOLIAN_SOURCE_DIR) + "/cups/";

  // The filter chain of the PPD run by cupsfilter, without the scheduler.
  CommandResult chain = runCommand(
      "/usr/sbin/cupsfilter",
      {"-c", dir.at("cups-files.conf"), "-p", ppds + "folian.ppd", "-m", "printer/listing", "-e",
       "-o", "media=Letter", "-o", "columns=3", "-o", "folian=/T", dir.at("notes.txt")},
      {.cwd = dir.path()});
  ASSERT_EQ(chain.status, 0) << chain.err;
  ASSERT_EQ(runCommand(folianExe(), {"/GLETTER", "/C3", "/T", "/OCHAIN.PCL", "notes.txt"},
                       {.cwd = dir.path()})
                .status,
            0);
  EXPECT_TRUE(chain.out == dir.read("CHAIN.PCL"));
  EXPECT_NE(chain.err.find("PAGE: 2 1"), std::string::npos) << chain.err;
  ASSERT_TRUE(cups.addQueue("listing", ppds + "folian.ppd", "listing.prn"));
  ASSERT_TRUE(cups.addQueue("twice", ppds + "folian.ppd", "twice.prn"));
  ASSERT_TRUE(cups.addQueue("document", ppds + "folian-pdf.ppd", "document.pdf"));

  struct Job {
    std::string queue;
    std::vector<std::string> lpOptions;
    std::vector<std::string> folianOptions;  // FOLIAN's own run to compare with
  } jobs[] = {
      {"listing",
       {"-o", "media=Letter", "-o", "columns=3", "-o", "folian=/N /W4 /T"},
       {"/GLETTER", "/C3", "/N", "/W4", "/T"}},
      {"twice", {"-n", "2", "-o", "media=A4", "-o", "folian=/T"}, {"/X2", "/GA4", "/T"}},
  };
  for (const Job& job : jobs) {
    std::vector<std::string> args = {"-d", job.queue};
    args.insert(args.end(), job.lpOptions.begin(), job.lpOptions.end());
    args.push_back("notes.txt");
    CommandResult submitted = cups.run("lp", args);
    ASSERT_EQ(submitted.status, 0) << submitted.err;
    ASSERT_TRUE(cups.completed(job.queue + "-")) << dir.read("log/error_log");

    std::vector<std::string> own = job.folianOptions;
    own.push_back("/OEXPECTED.PCL");
    own.push_back("notes.txt");
    ASSERT_EQ(runCommand(folianExe(), own, {.cwd = dir.path()}).status, 0);
    EXPECT_TRUE(dir.read(job.queue + ".prn") == dir.read("EXPECTED.PCL")) << job.queue;
  }

  CommandResult pdf = cups.run("lp", {"-d", "document", "notes.txt"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  ASSERT_TRUE(cups.completed("document-")) << dir.read("log/error_log");
  EXPECT_EQ(dir.read("document.pdf").compare(0, 5, "%PDF-"), 0) << dir.read("log/error_log");
  expectPdfChecks(dir.at("document.pdf"));
  CommandResult text2 = runCommand("/usr/bin/env", {"pdftotext", dir.at("document.pdf"), "-"});
  EXPECT_NE(text2.out.find("line 1 of the notes"), std::string::npos) << text2.out.substr(0, 300);

  // Every side was told to the scheduler.
  EXPECT_NE(dir.read("log/error_log").find("PAGE: 1 1"), std::string::npos);
  cups.stop();
}

// Another user's job, held in the spool: the filter runs as the
// scheduler's user, who may read every spool file. A job asking for it (as
// a header file, a macro file, a file to print) or for the filter's
// environment or an output of its own is stopped with the refused word in
// its state message, and nothing of the held job reaches the printer.
TEST(CupsSchedulerEndToEnd, JobsAskingForFilesAreStopped) {
  if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cups-daemon is not installed";
  if (access("/usr/bin/ipptool", X_OK) != 0) GTEST_SKIP() << "cups-ipp-utils is not installed";
  ScratchDir dir;
  dir.write("victim.txt", "THE VICTIM'S HELD JOB\n");
  dir.write("notes.txt", "the attacker's own notes\n");
  CupsScheduler cups(dir);
  ASSERT_TRUE(cups.start()) << dir.read("log/error_log");
  const std::string ppds = std::string(FOLIAN_SOURCE_DIR) + "/cups/";
  ASSERT_TRUE(cups.addQueue("listing", ppds + "folian.ppd", "listing.prn"));
  const int held = cups.submit("victim", {"-d", "listing", "-H", "hold"}, "victim.txt");
  ASSERT_GT(held, 0);
  char name[32];
  std::snprintf(name, sizeof name, "spool/d%05d-001", held);
  const std::string spoolFile = dir.at(name);
  ASSERT_TRUE(dir.exists(name));

  const std::vector<std::string> words = {
      "/H@" + spoolFile,           "/M" + spoolFile, "/M/proc/self/environ",
      "/O" + dir.at("stolen.pcl"), spoolFile,
  };
  for (const std::string& word : words) {
    const int job = cups.submit("mallory", {"-d", "listing", "-o", "folian=" + word}, "notes.txt");
    ASSERT_GT(job, 0) << word;
    ASSERT_TRUE(cups.settled(job)) << word << dir.read("log/error_log");
    const std::string state = cups.jobState(job);
    EXPECT_NE(state.find("job-state (enum) = processing-stopped"), std::string::npos)
        << word << "\n"
        << state;
    EXPECT_NE(state.find("Print job option " + word + " refused: "), std::string::npos)
        << word << "\n"
        << state;
  }
  EXPECT_EQ(dir.read("listing.prn"), "");
  EXPECT_FALSE(dir.exists("stolen.pcl"));
  cups.stop();
}

}  // namespace
