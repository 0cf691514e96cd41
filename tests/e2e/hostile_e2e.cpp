// End to end: hostile inputs. Binary files, NUL bytes, huge lines, runs of
// control bytes, files that shrink or vanish while the run goes on, binary
// header files and quote-ridden FOLIAN variables must all end normally,
// within the time limit, with a true report for every file and with the
// same peak memory for a 1 MB and a 100 MB line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/run.h"

namespace {

// The start of a console text, for failure messages (the page counter
// makes the text of a long run very long).
std::string head(const std::string& text) { return text.substr(0, 3000); }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Deterministic bytes of every value (a linear congruential generator).
std::string pseudoRandomBytes(size_t count, uint32_t state) {
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The run ended normally and reported `name` (the last part of its
// path): its "Printing" line, then its report on the next line.
void expectReported(const CommandResult& r, const std::string& name) {
  ASSERT_FALSE(r.timedOut) << name;
  EXPECT_EQ(r.status, 0) << name << "\n" << head(r.out) << r.err;
  const std::string lead = "\nPrinting C:\\";
  for (size_t at = r.out.find(lead); at != std::string::npos; at = r.out.find(lead, at + 1)) {
    size_t lineEnd = r.out.find('\n', at + 1);
    if (lineEnd == std::string::npos) break;
    // "Printing " and the full path, whose last part is the name.
    std::string line = r.out.substr(at + 1, lineEnd - at - 1);
    if (line.size() < lead.size() - 1 + name.size() ||
        line.compare(line.size() - name.size(), std::string::npos, name) != 0) {
      continue;
    }
    char before = line[line.size() - name.size() - 1];
    if (before != '\\') continue;
    size_t reportEnd = r.out.find('\n', lineEnd + 1);
    ASSERT_NE(reportEnd, std::string::npos) << "no report for " << name << ":\n" << head(r.out);
    std::string report = r.out.substr(lineEnd + 1, reportEnd - lineEnd - 1);
    EXPECT_NE(report.find(" Printed"), std::string::npos)
        << "report of " << name << ": " << head(report);
    return;
  }
  ADD_FAILURE() << "no Printing line for " << name << ":\n" << head(r.out);
}

// The PCL stream of a completed run: the job header first, the closing
// reset last.
void expectWholeStream(const std::string& pcl) {
  ASSERT_GE(pcl.size(), 4u);
  EXPECT_EQ(pcl.compare(0, 4,
                        "\x1b"
                        "E\x1b&"),
            0);
  EXPECT_EQ(pcl.compare(pcl.size() - 2, 2,
                        "\x1b"
                        "E"),
            0);
}

// The sheets of the run totals ("... On %d Sheet%s Of Paper"), -1 when the
// totals are missing.
long totalSheets(const std::string& out) {
  size_t totals = out.rfind(" Printed In ");
  if (totals == std::string::npos) return -1;
  size_t on = out.find(" On ", totals);
  if (on == std::string::npos) return -1;
  return std::strtol(out.c_str() + on + 4, nullptr, 10);
}

// Runs FOLIAN in a forked copy of this process, so that the peak resident
// size of its children is that of this one run alone. Returns the peak in
// KiB (0 when it could not be measured) and the run's result.
long runMeasured(const std::vector<std::string>& args, const CommandOptions& options,
                 CommandResult* result) {
  // A forked process starts with the resident size its parent has at that
  // moment, and the program started from it inherits that as its peak:
  // give the memory earlier tests freed back first.
  malloc_trim(0);
  int channel[2];
  if (pipe(channel) != 0) return 0;
  pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    close(channel[0]);
    CommandResult r = runCommand(folianExe(), args, options);
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    long head[3] = {r.status, r.timedOut ? 1 : 0, usage.ru_maxrss};
    std::string message(reinterpret_cast<const char*>(head), sizeof head);
    message += r.out;
    size_t done = 0;
    while (done < message.size()) {
      ssize_t n = write(channel[1], message.data() + done, message.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string message;
  char buffer[65536];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
    message.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  waitpid(pid, nullptr, 0);
  long head[3] = {-1, 0, 0};
  if (message.size() < sizeof head) return 0;
  std::memcpy(head, message.data(), sizeof head);
  result->status = static_cast<int>(head[0]);
  result->timedOut = head[1] != 0;
  result->out = message.substr(sizeof head);
  return head[2];
}

// Contents ---------------------------------------------------------------------

struct HostileFile {
  const char* name;
  std::string content;
};

std::vector<HostileFile> hostileFiles() {
  std::string controls;
  for (int i = 0; i < 2000; ++i) controls += static_cast<char>(i % 32);
  return {
      {"BINARY.DAT", pseudoRandomBytes(256 * 1024, 7)},
      {"NULS.DAT", std::string(64 * 1024, '\0')},
      {"FORMFEED.TXT", std::string(20000, '\f')},
      {"BACKSP.TXT", "start" + std::string(100000, '\b') + "end\r\n"},
      {"ESCAPES.TXT", std::string(100000, '\x1b') + "E\r\n"},
      {"TABS.TXT", std::string(100000, '\t') + "x\r\n" + std::string(5000, '\t')},
      {"CONTROLS.TXT", controls},
      {"CRONLY.TXT", std::string(50000, '\r')},
      {"%S%N%S.TXT", "a name that is a format\r\n"},
      {"EMPTY.TXT", ""},
  };
}

TEST(HostileEndToEnd, BinaryAndControlBytesUnderEveryLayout) {
  ScratchDir dir;
  std::vector<HostileFile> files = hostileFiles();
  for (const HostileFile& f : files) dir.write(f.name, f.content);
  const std::vector<std::vector<std::string>> layouts = {
      {},
      {"/C5", "/W"},
      {"/C1", "/F3", "/N", "/E4"},
      {"/FP", "/D", "/W40"},
      {"/C3", "/DS"},
      {"/DM", "/F0"},
      {"/F2", "/F1", "/S1", "/T"},
      {"/RL3-5", "/N0"},
      {"/RP2-3", "/C4"},
      {"/K", "/C2", "/RC5-20"},
  };
  for (const std::vector<std::string>& layout : layouts) {
    std::string label;
    bool range = false;
    for (const std::string& o : layout) {
      label += o + " ";
      range = range || o.compare(0, 2, "/R") == 0;
    }
    SCOPED_TRACE("options: " + label);
    // A range is refused with more than one file: one run per file then.
    std::vector<std::vector<const HostileFile*>> runs(1);
    for (const HostileFile& f : files) {
      if (range && !runs.back().empty()) runs.emplace_back();
      runs.back().push_back(&f);
    }
    for (const std::vector<const HostileFile*>& run : runs) {
      std::vector<std::string> args = layout;
      args.push_back("/OOUT.PCL");
      for (const HostileFile* f : run) args.push_back(f->name);
      CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path(), .timeoutSeconds = 120});
      for (const HostileFile* f : run) expectReported(r, f->name);
      const std::string total = "\n" + std::to_string(run.size()) + " File";
      EXPECT_NE(r.out.find(total + (run.size() == 1 ? " Printed " : "s Printed ")),
                std::string::npos)
          << head(r.out);
      std::string pcl = dir.read("OUT.PCL");
      expectWholeStream(pcl);
      // Every side ends with the one form feed the text never passes on:
      // the sheets reported are the sides written, or half of them in
      // printer duplex.
      const bool duplex =
          label.find("/D ") != std::string::npos || label.find("/DS ") != std::string::npos;
      if (!range && label.find("/DM") == std::string::npos &&
          label.find("/K") == std::string::npos) {
        long sides = static_cast<long>(std::count(pcl.begin(), pcl.end(), '\f'));
        EXPECT_EQ(totalSheets(r.out), duplex ? (sides + 1) / 2 : sides) << head(r.out);
      }
    }
  }
}

TEST(HostileEndToEnd, BinaryHeaderFileAndFormatTexts) {
  ScratchDir dir;
  dir.write("A.TXT", "one\r\ntwo\r\n");
  // Many line ends, template codes and printf conversions among the bytes.
  std::string header = pseudoRandomBytes(6000, 11);
  for (size_t i = 0; i < header.size(); i += 37) header[i] = '\r';
  for (size_t i = 5; i + 3 < header.size(); i += 101) header.replace(i, 3, "$FN");
  for (size_t i = 9; i + 2 < header.size(); i += 53) header.replace(i, 2, "%n");
  dir.write("HDR.BIN", header);
  dir.write("EMPTY.HDR", "");
  dir.write("NOEND.HDR", std::string(5000, '$'));
  struct Case {
    std::vector<std::string> options;
  } cases[] = {
      {{"/H@HDR.BIN"}},         {{"/H@HDR.BIN", "/FP", "/C5"}},   {{"/H@EMPTY.HDR"}},
      {{"/H@NOEND.HDR", "/N"}}, {{"/H%s%n%s$FN$MC$PN~%d~$$$~$"}}, {{"/T%s%n$FN$MC%99999d$PN$X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    std::vector<std::string> args = c.options;
    args.push_back("/OOUT.PCL");
    args.push_back("A.TXT");
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path()});
    expectReported(r, "A.TXT");
    expectWholeStream(dir.read("OUT.PCL"));
  }
}

TEST(HostileEndToEnd, EnvironmentFullOfQuotes) {
  ScratchDir dir;
  dir.write("A.TXT", "text\r\n");
  // Each value is shorter than 128 characters and made only of options.
  const std::string values[] = {
      "/T\"''''''''''''\" /H'\"\"\"\"\"\"\"\"' /C2",
      "/T\"$FN'$PN'\"",
      "/T\"never closed /C2 /X2",
      "/T'",
      "/T\"",
      "/H\"\"",
      "/T\"" + std::string(123, '\'') + "\"",
      "/H'" + std::string(60, '"') + "' /T'" + std::string(56, '"'),
      "\t/T'\"'\n/C3\r",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    ASSERT_LT(value.size(), 128u);
    CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"},
                                 {.cwd = dir.path(), .env = {"FOLIAN=" + value}});
    EXPECT_NE(r.out.find("\nUsing FOLIAN Environment Variable Options: "), std::string::npos)
        << head(r.out);
    expectReported(r, "A.TXT");
  }
  // Quotes that do not begin an option are refused through the usage
  // screen, without waiting on the closed standard input.
  for (const std::string value : {"\"\"\"\"\"\"", "'/T'", "/T\"x\"\"y\""}) {
    SCOPED_TRACE(value);
    CommandResult r =
        runCommand(folianExe(), {"A.TXT"}, {.cwd = dir.path(), .env = {"FOLIAN=" + value}});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 255) << head(r.out);
    EXPECT_NE(r.out.find("\nInvalid Option Found In FOLIAN Environment String\n"),
              std::string::npos)
        << head(r.out);
  }
}

// Files that change under the run ------------------------------------------------

TEST(HostileEndToEnd, CountsPastSixteenBitsStayTrue) {
  // 70,000 pages of one line each: the column, side and page counts pass
  // 65535, and a page range to the end runs on past page 65520.
  ScratchDir dir;
  std::string pages;
  for (int i = 0; i < 70000; ++i) pages += "x\r\n\f";
  dir.write("PAGES.TXT", pages);
  struct Case {
    const char* range;
    const char* totals;
  } cases[] = {
      {nullptr, "\n1 File Printed In 70000 Columns On 35000 Sheets Of Paper\n"},
      {"/RP65519-", "\n1 File Printed In 4482 Columns On 2241 Sheets Of Paper\n"},
      {"/RP65501-65504", "\n1 File Printed In 4 Columns On 2 Sheets Of Paper\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/C2", "/OOUT.PCL", "PAGES.TXT"};
    if (c.range) args.insert(args.begin(), c.range);
    CommandResult r = runCommand(folianExe(), args, {.cwd = dir.path(), .timeoutSeconds = 120});
    expectReported(r, "PAGES.TXT");
    EXPECT_NE(r.out.find(c.totals), std::string::npos) << (c.range ? c.range : "no range") << "\n"
                                                       << r.out.substr(r.out.size() - 300);
  }
}

TEST(HostileEndToEnd, FileTruncatedAndAnotherRemovedWhilePrinting) {
  ScratchDir dir;
  std::string big;
  for (int i = 0; big.size() < 40u * 1024 * 1024; ++i) {
    big += "\tline " + std::to_string(i) + " of a file that is cut short while it prints\r\n";
  }
  dir.write("BIG.TXT", big);
  dir.write("LAST.TXT", "the last file\r\n");
  // As soon as output flows, the file being printed shrinks to 1000 bytes
  // and the next one disappears.
  std::atomic<bool> done{false};
  std::thread saboteur([&] {
    const std::string out = dir.at("OUT.PCL");
    while (!done) {
      struct stat st;
      if (stat(out.c_str(), &st) == 0 && st.st_size >= 256 * 1024) {
        if (truncate(dir.at("BIG.TXT").c_str(), 1000) != 0) ADD_FAILURE() << "truncate";
        unlink(dir.at("LAST.TXT").c_str());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "BIG.TXT", "LAST.TXT"},
                               {.cwd = dir.path(), .timeoutSeconds = 120});
  done = true;
  saboteur.join();
  expectReported(r, "BIG.TXT");
  // The last file is either gone when its turn comes, or was opened first.
  if (r.out.find("\\LAST.TXT - Not Printed\n") == std::string::npos) {
    expectReported(r, "LAST.TXT");
  } else {
    EXPECT_NE(r.out.find("\nCannot Open C:\\"), std::string::npos) << head(r.out);
  }
  expectWholeStream(dir.read("OUT.PCL"));
}

TEST(HostileEndToEnd, HeaderFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
  // A FIFO no one writes would hold the run for ever; a device would feed
  // it without end. Neither is read: the run ends at once, nothing written.
  ScratchDir dir;
  dir.write("A.TXT", "text\r\n");
  ASSERT_EQ(mkfifo(dir.at("HDR.FIFO").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.at("HDR.DEV").c_str()), 0);
  for (const char* name : {"HDR.FIFO", "HDR.DEV"}) {
    CommandResult r = runCommand(folianExe(), {std::string("/H@") + name, "/OOUT.PCL", "A.TXT"},
                                 {.cwd = dir.path(), .timeoutSeconds = 20});
    ASSERT_FALSE(r.timedOut) << name;
    EXPECT_EQ(r.status, 255) << name << "\n" << head(r.out);
    EXPECT_NE(r.out.find(std::string("\nHeader File ") + name + " Is Not A Regular File\n"),
              std::string::npos)
        << head(r.out);
    EXPECT_FALSE(dir.exists("OUT.PCL")) << name;
  }
}

// A FIFO named exactly waits a few seconds for a writer, then counts as
// empty (it has none here, so it prints nothing); a pattern never finds it,
// and a directory is never printed.
TEST(HostileEndToEnd, PipesWithoutWriterDoNotHoldTheRunAndDirectoriesNeverPrint) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.at("PIPE.TXT").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.at("DIR.TXT").c_str(), 0700), 0);
  dir.write("REAL.TXT", "text\r\n");
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "PIPE.TXT", "DIR.TXT", "*.TXT"},
                               {.cwd = dir.path(), .timeoutSeconds = 30});
  ASSERT_FALSE(r.timedOut);
  expectReported(r, "REAL.TXT");
  EXPECT_NE(r.out.find("\nPrinting C:\\"), std::string::npos) << head(r.out);
  EXPECT_NE(r.out.find("\\PIPE.TXT\n"), std::string::npos) << head(r.out);
  EXPECT_NE(r.out.find("     0 Columns Printed On 0 Sheets"), std::string::npos) << head(r.out);
  EXPECT_NE(r.out.find("\nNo Files Match C:\\"), std::string::npos) << head(r.out);
  EXPECT_NE(r.out.find("\\DIR.TXT\n\n"), std::string::npos) << head(r.out);
  EXPECT_NE(r.out.find("\n2 Files Printed In 1 Column "), std::string::npos) << head(r.out);
}

// One long line ------------------------------------------------------------------

// A line without a line end, of `size` bytes, in `name`.
void writeSingleLine(const ScratchDir& dir, const char* name, size_t size) {
  std::string line;
  line.reserve(size);
  const std::string word = "identifier_with_some_length(argument, 0x1F) + ";
  while (line.size() + word.size() <= size) line += word;
  line.append(size - line.size(), 'x');
  dir.write(name, line);
}

TEST(HostileEndToEnd, SingleLineOf100MegabytesWithFlatMemory) {
  ScratchDir dir;
  // Under the sanitizers the run is slower and the allocator keeps freed
  // memory in quarantine: the huge line is still printed, smaller, and the
  // peak memory is only compared in a plain build.
  const size_t bigSize = kSanitized ? 20u * 1024 * 1024 : 100u * 1024 * 1024;
  writeSingleLine(dir, "SMALL.TXT", 1024 * 1024);
  writeSingleLine(dir, "HUGE.TXT", bigSize);
  const CommandOptions options{.cwd = dir.path(), .timeoutSeconds = 240};

  CommandResult small, huge;
  long smallPeak = runMeasured({"/OSMALL.PCL", "SMALL.TXT"}, options, &small);
  expectReported(small, "SMALL.TXT");
  long hugePeak = runMeasured({"/OHUGE.PCL", "HUGE.TXT"}, options, &huge);
  expectReported(huge, "HUGE.TXT");
  expectWholeStream(dir.read("HUGE.PCL").substr(0, 64) +
                    "\x1b"
                    "E");
  std::printf("peak resident KiB: %ld for a 1 MB line, %ld for a %zu MB line\n", smallPeak,
              hugePeak, bigSize >> 20);
  if (!kSanitized) {
    ASSERT_GT(smallPeak, 0);
    ASSERT_GT(hugePeak, 0);
    EXPECT_LT(hugePeak - smallPeak, 8 * 1024)
        << "peak KiB: 1 MB line " << smallPeak << ", big line " << hugePeak;
  }
  // Truncated instead of wrapped: the rest of the line is read and dropped.
  CommandResult cut = runCommand(folianExe(), {"/W", "/OCUT.PCL", "HUGE.TXT"}, options);
  expectReported(cut, "HUGE.TXT");
  EXPECT_LT(dir.read("CUT.PCL").size(), 64u * 1024);
}

}  // namespace
