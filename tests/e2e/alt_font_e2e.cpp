// End to end: the alternate-font record inside the built FOLIAN.EXE, and a
// copy of the program whose record is patched as TYPSEL would, run with /A
// and without arguments.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pcl_expect.h"
#include "support/run.h"

namespace {

constexpr size_t kSearchStart = 40000;
const std::string kKey = "AltSymset";

// The record as delivered: 106 bytes.
std::string deliveredRecord() {
  auto slot = [](const std::string& text, size_t width) {
    std::string s = text;
    s.resize(width, '\0');
    return s;
  };
  return slot("AltSymset", 10) + slot("341 ", 6) + slot("AltPitch", 10) + slot("16.66", 6) +
         slot("AltPoint", 10) + slot("8.50 ", 6) + slot("AltStyle", 10) + slot("0  ", 4) +
         slot("AltWeight", 10) + slot("0 ", 4) + slot("AltFace", 8) + slot("0   ", 6) +
         slot("vErSiOn ", 10) + slot("3.00", 6);
}

TEST(AltFontEndToEnd, RecordLiesInTheExecutableAfterOffset40000) {
  const std::string exe = readFile(folianExe());
  ASSERT_GT(exe.size(), kSearchStart);
  const size_t at = exe.find(kKey, kSearchStart);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(exe.substr(at, 106), deliveredRecord());
  // Only one record after the start of the search.
  EXPECT_EQ(exe.find(kKey, at + 1), std::string::npos);
}

using Patch = AltFontValues;

std::string patchedCopy(const ScratchDir& dir, const Patch& p) { return folianWithAltFont(dir, p); }

TEST(AltFontEndToEnd, PatchedRecordSelectsItsFont) {
  struct Case {
    Patch patch;
    std::string font;   // the font of the job header with /A
    std::string usage;  // the /A line of the usage screen
  } cases[] = {
      {{"277", "12.00", "10.00", "1", "3", "4101"},
       "\x1b"
       "E\x1b&ll1h1o0s6.1453c62f4E\x1b(8U\x1b(s12.00h10.00v1s3b4101T\x1b&k10.0000H",
       "(277 12.00 10.00 1 3 4101)"},
      {{"369", "8.00", "24.00", "0", "-7", "0"},
       "\x1b(11Q\x1b(s8.00h24.00v0s-7b0T",
       "(369 8.00 24.00 0 -7 0)"},
      // Three-digit symbol-set numbers are printed whole.
      {{"65526", "16.66", "8.50", "0", "0", "99999"},
       "\x1b(2047V\x1b(s16.66h8.50v0s0b-31073T",
       "(65526 16.66 8.50 0 0 -31073)"},
      {{"3201", "16.66", "8.50", "0", "0", "0"}, "\x1b(100A\x1b(s16.66h", "(3201 16.66"},
      // An invalid symbol set falls back to 10U without a message.
      {{"64", "16.66", "8.50", "0", "0", "0"}, "\x1b(10U\x1b(s16.66h", "(64 16.66"},
      {{"65527", "16.66", "8.50", "0", "0", "0"}, "\x1b(10U\x1b(s16.66h", "(65527 16.66"},
      // Pitch and point outside TYPSEL's ranges give the built-in font.
      {{"341", "0", "0", "0", "0", "0"},
       "5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H",
       "(341 0.00 0.00 0 0 0)"},
      {{"341", "99.00", "1.00", "0", "0", "0"}, "\x1b(10U\x1b(s16.67h8.50v", "(341 99.00 1.00"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string exe = patchedCopy(dir, c.patch);
    ASSERT_FALSE(exe.empty());
    dir.write("A.TXT", "text\r\n");
    CommandResult r = runCommand(exe, {"/A", "/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << c.patch.symset << r.out;
    const std::string pcl = dir.read("OUT.PCL");
    EXPECT_NE(pcl.substr(0, 90).find(c.font), std::string::npos) << c.patch.symset << pcl;

    r = runCommand(exe, {}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("   /A     alternate font; " + c.usage), std::string::npos)
        << c.patch.symset << r.out;
  }
}

TEST(AltFontEndToEnd, WithoutSlashAThePatchedRecordIsNotUsed) {
  ScratchDir dir;
  const std::string exe = patchedCopy(dir, {"277", "12.00", "10.00", "1", "3", "4101"});
  dir.write("A.TXT", "text\r\n");
  CommandResult r = runCommand(exe, {"/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(dir.read("OUT.PCL").find("\x1b(10U\x1b(s16.67h8.50v0s0b0T"), std::string::npos);
}

}  // namespace
