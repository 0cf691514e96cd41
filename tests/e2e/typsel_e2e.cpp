// End to end: TYPSEL on a copy of the built FOLIAN.EXE, in batch mode and
// in dialogue on standard input.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

using namespace std::string_literals;

const std::string kBanner = "\nTYPSEL - FOLIAN Alternate Font Configuration Utility - v1.4\n";
const std::string kCannotOpen = "Cannot open FOLIAN.EXE with read/write access.\n\x07";
const std::string kNotFound =
    "This version of TYPSEL can only be used with FOLIAN v3.00 or greater.\n\x07";
const std::string kNoChanges = "\nNo changes made to FOLIAN.EXE\n";
const std::string kCompleted = "\nChanges completed to FOLIAN.EXE\n";
const std::string kEndOfInput = "\nEnd of input\n\x07" + kNoChanges;
const std::string kPrompts =
    "new symbol set new pitch      new point      new style      new weight     new face       ";
const std::string kAllOk = "\nAll OK ? [Y/N] ";

// The value display.
std::string values(const std::string& symbolSet, const std::string& name, const std::string& pitch,
                   const std::string& point, const std::string& style, const std::string& weight,
                   const std::string& face) {
  return "\nsymbol set     " + symbolSet + " (" + name + ")\npitch          " + pitch +
         "\npoint          " + point + "\nstyle          " + style + "\nstroke weight  " + weight +
         "\ntypeface       " + face + "\n\n";
}

const std::string kDelivered = values("341 ", "10U", "16.66", "8.50 ", "0  ", "0 ", "0   ");

// Offsets of the six value slots in the record and the bytes written.
const size_t kSlotAt[6] = {10, 26, 42, 58, 72, 84};
const size_t kSlotBytes[6] = {6, 6, 6, 4, 4, 5};

class TypselEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = readFile(folianExe());
    record_ = exe_.find("AltSymset", 40000);
    ASSERT_NE(record_, std::string::npos) << "FOLIAN.EXE carries no record";
    dir_.write("FOLIAN.EXE", exe_);
    // A copy of TYPSEL with no FOLIAN.EXE beside it: where the working
    // directory has none, it must not reach the build's.
    bin_.write("TYPSEL.EXE", readFile(typselExe()));
    std::filesystem::permissions(bin_.at("TYPSEL.EXE"), std::filesystem::perms::owner_all);
  }

  CommandResult run(const std::vector<std::string>& args) {
    return runCommand(bin_.at("TYPSEL.EXE"), args, {.cwd = dir_.path(), .timeoutSeconds = 20});
  }
  CommandResult talk(const std::vector<std::string>& args, const std::string& input) {
    return runCommand(bin_.at("TYPSEL.EXE"), args,
                      {.cwd = dir_.path(), .input = input, .hasInput = true, .timeoutSeconds = 20});
  }

  // The delivered FOLIAN.EXE with the six slots replaced by `slots` (each
  // exactly the bytes TYPSEL writes).
  std::string withSlots(const std::vector<std::string>& slots) const {
    std::string file = exe_;
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(slots[i].size(), kSlotBytes[i]) << "slot " << i;
      file.replace(record_ + kSlotAt[i], kSlotBytes[i], slots[i]);
    }
    return file;
  }

  // Compares FOLIAN.EXE byte by byte with `expected`; names the first
  // difference.
  void expectFile(const std::string& expected, const std::string& what) const {
    std::string now = dir_.read("FOLIAN.EXE");
    ASSERT_EQ(now.size(), expected.size()) << what;
    if (now == expected) return;
    size_t i = 0;
    while (now[i] == expected[i]) ++i;
    ADD_FAILURE() << what << ": byte " << i << " is " << int(now[i]) << ", not " << int(expected[i])
                  << " (record at " << record_ << ")";
  }
  void expectUntouched(const std::string& what) const { expectFile(exe_, what); }

  ScratchDir dir_;
  ScratchDir bin_;
  std::string exe_;
  size_t record_ = 0;
};

// Batch mode -----------------------------------------------------------------

TEST_F(TypselEndToEnd, BatchRunChangesOnlyTheSixValueSlots) {
  CommandResult r = run({"11q", "12", "10", "1", "-3", "4"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + values("369", "11Q", "12.00", "10.00", "1", "-3", "4") + kCompleted);
  // Each new text with its NUL; the bytes after it keep what the slot held.
  expectFile(withSlots({"369\0\0\0"s, "12.00\0"s, "10.00\0"s, "1\0 \0"s, "-3\0\0"s, "4\0  \0"s}),
             "after the batch run");

  // The changed copy prints with the new font under /A and shows it on its
  // usage screen.
  std::error_code ec;
  std::filesystem::permissions(dir_.at("FOLIAN.EXE"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add, ec);
  ASSERT_FALSE(ec);
  dir_.write("A.TXT", "text\r\n");
  r = runCommand(dir_.at("FOLIAN.EXE"), {"/A", "/OOUT.PCL", "A.TXT"}, {.cwd = dir_.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(dir_.read("OUT.PCL").substr(0, 90).find("\x1b(11Q\x1b(s12.00h10.00v1s-3b4T"),
            std::string::npos)
      << dir_.read("OUT.PCL").substr(0, 90);
  r = runCommand(dir_.at("FOLIAN.EXE"), {}, {.cwd = dir_.path()});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("   /A     alternate font; (369 12.00 10.00 1 -3 4).\n"), std::string::npos)
      << r.out;
}

TEST_F(TypselEndToEnd, BatchRunKeepsTheFileDateAndTime) {
  namespace fs = std::filesystem;
  using namespace std::chrono;
  // An even number of seconds: a DOS time counts in steps of two.
  const auto old = file_clock::from_sys(sys_days{2001y / 2 / 3} + 4h + 5min + 6s);
  std::error_code ec;
  fs::last_write_time(dir_.at("FOLIAN.EXE"), old, ec);
  ASSERT_FALSE(ec);
  CommandResult r = run({"10U", "12", "", "", "", ""});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(dir_.read("FOLIAN.EXE"), exe_);
  EXPECT_EQ(fs::last_write_time(dir_.at("FOLIAN.EXE"), ec), old);
}

TEST_F(TypselEndToEnd, BatchRejectionEndsWith99AndWritesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"W", "", "", "", "", ""},
      {"23", "", "", "", "", ""},
      {"12345U", "", "", "", "", ""},
      {"", "100", "", "", "", ""},
      {"", "7.99", "", "", "", ""},
      {"", "", "2.5", "", "", ""},
      {"", "", "", "2", "", ""},
      {"", "", "", "", "8", ""},
      {"", "", "", "", "", "-1"},
      // Values accepted before the rejected one are not written either.
      {"10U", "12", "10", "1", "-3", "-1"},
  };
  for (const auto& args : cases) {
    std::string what = "args";
    for (const std::string& a : args) what += " '" + a + "'";
    CommandResult r = run(args);
    EXPECT_EQ(r.status, 99) << what;
    EXPECT_EQ(r.out, kBanner + "\x07" + kNoChanges) << what;
    expectUntouched(what);
  }
}

TEST_F(TypselEndToEnd, BatchNormalisationDecidesWhatCountsAsAChange) {
  struct Case {
    std::vector<std::string> args;
    std::string display;  // empty: nothing changed
    std::vector<std::string> slots;
  } cases[] = {
      // The stored texts carry trailing blanks, the normalised ones do not.
      {{"10U", "16.664", "", "", "", ""},
       values("341", "10U", "16.66", "8.50 ", "0  ", "0 ", "0   "),
       {"341\0\0\0"s, "16.66\0"s, "8.50 \0"s, "0  \0"s, "0 \0\0"s, "0   \0"s}},
      {{"341 ", "", "", "", "", ""},
       values("341", "10U", "16.66", "8.50 ", "0  ", "0 ", "0   "),
       {"341\0\0\0"s, "16.66\0"s, "8.50 \0"s, "0  \0"s, "0 \0\0"s, "0   \0"s}},
      {{"", "7.996", "8.5", "0", "-7", "abc"},
       values("341 ", "10U", "8.00", "8.50", "0", "-7", "0"),
       {"341 \0\0"s, "8.00\0\0"s, "8.50\0\0"s, "0\0 \0"s, "-7\0\0"s, "0\0  \0"s}},
      {{"2047v", "50", "24", "", "7", "32767"},
       values("65526", "2047V", "50.00", "24.00", "0  ", "7", "32767"),
       {"65526\0"s, "50.00\0"s, "24.00\0"s, "0  \0"s, "7\0\0\0"s, "32767"s}},
      // No change: the pitch 16.664 prints as the stored 16.66.
      {{"", "16.664", "", "", "", ""}, "", {}},
      {{"", "16.66", "", "", "", ""}, "", {}},
      {{"", "", "", "", "", ""}, "", {}},
  };
  for (const Case& c : cases) {
    std::string what = "args";
    for (const std::string& a : c.args) what += " '" + a + "'";
    dir_.write("FOLIAN.EXE", exe_);
    CommandResult r = run(c.args);
    EXPECT_EQ(r.status, 0) << what;
    if (c.display.empty()) {
      EXPECT_EQ(r.out, kBanner + kNoChanges) << what;
      expectUntouched(what);
    } else {
      EXPECT_EQ(r.out, kBanner + c.display + kCompleted) << what;
      expectFile(withSlots(c.slots), what);
    }
  }
}

TEST_F(TypselEndToEnd, FailedWriteIsReportedNotCompleted) {
  // A file size limit below the record makes every write into it fail
  // (SIGXFSZ ignored, so the write itself reports the failure).
  CommandResult r = runCommand(
      "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 20; exec \"$0\" 10U 12 '' '' '' ''", typselExe()},
      {.cwd = dir_.path(), .timeoutSeconds = 20});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, kBanner + values("341", "10U", "12.00", "8.50 ", "0  ", "0 ", "0   ") +
                       "\nError writing FOLIAN.EXE\n\x07");
  expectUntouched("after the failed write");
}

// The record reaches the disk whole: one write of the span from the first
// slot to the end of the last, then a sync of the file, and only then the
// report of success. Seen from outside with strace; skipped without it.
TEST_F(TypselEndToEnd, RecordIsWrittenInOneWriteAndSyncedBeforeSuccess) {
  const char* strace = "/usr/bin/strace";
  if (!std::filesystem::exists(strace)) GTEST_SKIP() << "no strace";
  CommandResult r = runCommand(
      strace,
      {"-f", "-y", "-s", "0", "-o", dir_.at("trace.log"), "-e",
       "trace=write,pwrite64,writev,fsync,fdatasync", typselExe(), "11q", "12", "10", "1", "-3",
       "4"},
      // The leak checker of a sanitizer build cannot work under strace.
      {.cwd = dir_.path(), .env = {"ASAN_OPTIONS=detect_leaks=0"}, .timeoutSeconds = 30});
  if (r.status != 0 && r.out.empty()) GTEST_SKIP() << "strace cannot trace here: " << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kBanner + values("369", "11Q", "12.00", "10.00", "1", "-3", "4") + kCompleted);
  expectFile(withSlots({"369\0\0\0"s, "12.00\0"s, "10.00\0"s, "1\0 \0"s, "-3\0\0"s, "4\0  \0"s}),
             "after the traced run");

  // The calls on FOLIAN.EXE and the write of the success line, in order.
  std::vector<std::string> calls;
  std::string log = dir_.read("trace.log");
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    size_t call = line.find_first_of("abcdefghijklmnopqrstuvwxyz");
    if (call == std::string::npos) continue;
    line = line.substr(call);
    if (line.find("FOLIAN.EXE>") != std::string::npos) {
      calls.push_back(line.substr(0, line.find('(')) + " = " + line.substr(line.rfind('=') + 2));
    } else if (line.rfind("write(1", 0) == 0) {
      calls.push_back("console");
    }
  }
  std::vector<std::string> onFile;
  for (const std::string& c : calls) {
    if (c != "console") onFile.push_back(c);
  }
  const size_t span = kSlotAt[5] + kSlotBytes[5] - kSlotAt[0];
  ASSERT_GE(onFile.size(), 2u) << log;
  EXPECT_EQ(onFile[0], "write = " + std::to_string(span)) << log;
  for (size_t i = 1; i < onFile.size(); ++i) EXPECT_EQ(onFile[i], "fsync = 0") << log;
  // The console's last write (the success line) comes after the sync.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "console") << log;
}

// Dialogue -------------------------------------------------------------------

TEST_F(TypselEndToEnd, OtherArgumentCountsMeanADialogue) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"10U"}, {"10U", "12", "10", "1", "-3"}, {"10U", "12", "10", "1", "-3", "4", "5"}};
  for (const auto& args : cases) {
    CommandResult r = talk(args, "\n\n\n\n\n\n");
    EXPECT_EQ(r.status, 0) << args.size() << " arguments";
    EXPECT_EQ(r.out, kBanner + kDelivered + kPrompts + kNoChanges) << args.size() << " arguments";
    expectUntouched("dialogue");
  }
}

TEST_F(TypselEndToEnd, DialogueAsksAgainAfterARejectedValueAndConfirms) {
  CommandResult r = talk({}, "w\n10u\n16.664\n2.5\n8.5\n\n-7\nabc\nmaybe\n\ny\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kDelivered + "new symbol set \x07new symbol set new pitch      " +
                       "new point      \x07new point      new style      new weight     " +
                       "new face       " + values("341", "10U", "16.66", "8.50", "0  ", "-7", "0") +
                       kAllOk + kAllOk + kAllOk + kCompleted);
  expectFile(withSlots({"341\0\0\0"s, "16.66\0"s, "8.50\0\0"s, "0  \0"s, "-7\0\0"s, "0\0  \0"s}),
             "after the dialogue");
}

TEST_F(TypselEndToEnd, AnswerNStartsANewPassWithTheEditedValues) {
  // The second pass changes nothing, yet the confirmation still comes: the
  // changed flag stays set.
  CommandResult r = talk({}, "12\n\n\n\n\n\nn\n\n\n\n\n\n\nY\n");
  EXPECT_EQ(r.status, 0);
  const std::string edited = values("12", "0L", "16.66", "8.50 ", "0  ", "0 ", "0   ");
  EXPECT_EQ(r.out, kBanner + kDelivered + kPrompts + edited + kAllOk + edited + kPrompts + edited +
                       kAllOk + kCompleted);
  expectFile(withSlots({"12\0 \0\0"s, "16.66\0"s, "8.50 \0"s, "0  \0"s, "0 \0\0"s, "0   \0"s}),
             "after two passes");
}

TEST_F(TypselEndToEnd, EndOfInputInTheDialogueWritesNothing) {
  struct Case {
    const char* what;
    std::string input;
    std::string tail;  // the output after the banner and the first display
  } cases[] = {
      {"no input", "", "new symbol set "},
      {"at the point", "10u\n12\n", "new symbol set new pitch      new point      "},
      {"after a rejection", "W", "new symbol set \x07new symbol set "},
      {"at the confirmation", "10u\n\n\n\n\n\n",
       kPrompts + values("341", "10U", "16.66", "8.50 ", "0  ", "0 ", "0   ") + kAllOk},
      {"after an unclear answer", "10u\n\n\n\n\n\nmaybe",
       kPrompts + values("341", "10U", "16.66", "8.50 ", "0  ", "0 ", "0   ") + kAllOk + kAllOk},
  };
  for (const Case& c : cases) {
    CommandResult r = talk({}, c.input);
    EXPECT_FALSE(r.timedOut) << c.what;
    EXPECT_EQ(r.status, 4) << c.what;
    EXPECT_EQ(r.out, kBanner + kDelivered + c.tail + kEndOfInput) << c.what;
    expectUntouched(c.what);
  }
  // Standard input closed altogether.
  CommandResult r = run({});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, kBanner + kDelivered + "new symbol set " + kEndOfInput);
  expectUntouched("closed input");
}

TEST_F(TypselEndToEnd, LongInputLinesKeepTheirFirst255Characters) {
  // 254 blanks and "10U": only the blanks and the "1" are kept, the rest of
  // the line is dropped, and the next line answers the next prompt.
  CommandResult r = talk({}, std::string(254, ' ') + "10U\n12\n\n\n\n\ny\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, kBanner + kDelivered + kPrompts +
                       values("1", "0A", "12.00", "8.50 ", "0  ", "0 ", "0   ") + kAllOk +
                       kCompleted);
  expectFile(withSlots({"1\0"
                        "1 \0\0"s,
                        "12.00\0"s, "8.50 \0"s, "0  \0"s, "0 \0\0"s, "0   \0"s}),
             "after a long line");
}

// Files without a usable record ---------------------------------------------

TEST_F(TypselEndToEnd, FilesWithoutAUsableRecordEndWith2) {
  std::string old = exe_;
  old.replace(record_ + 100, 4, "2.99");
  std::string marker = exe_.substr(record_, 100);  // ends with the marker's NUL bytes
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"no record", std::string(60000, 'x')},
      {"old version 2.99", old},
      {"shorter than 40000 bytes", exe_.substr(record_ - 1000, 2000)},
      {"record before byte 40000 only",
       exe_.substr(record_ - 1000, 2000) + std::string(60000, 'x')},
      {"NUL bytes to the end after the marker",
       std::string(40000, 'x') + marker + std::string(5000, '\0')},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    dir_.write("FOLIAN.EXE", c.file);
    CommandResult r = run({"10U", "12", "", "", "", ""});
    EXPECT_FALSE(r.timedOut) << c.what;
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.out, kBanner + kNotFound) << c.what;
    EXPECT_EQ(dir_.read("FOLIAN.EXE"), c.file) << c.what;
  }
}

TEST_F(TypselEndToEnd, MissingFolianExeEndsWith1) {
  std::filesystem::remove(dir_.at("FOLIAN.EXE"));
  CommandResult r = run({"10U", "12", "", "", "", ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kCannotOpen);
  EXPECT_FALSE(dir_.exists("FOLIAN.EXE"));
}

}  // namespace
