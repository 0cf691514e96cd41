// Finding the alternate-font record in synthetic files, and reading and
// writing its value slots.

#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "support/run.h"
#include "typsel/typsel.h"

namespace {

// The record as FOLIAN.EXE carries it (106 bytes).
std::string deliveredRecord(const std::string& version = std::string("3.00\0\0", 6)) {
  using namespace std::string_literals;
  // The record is six key names, each followed by its value slot, with the values at offsets 10,
  // 26, 42, 58, 72 and 84, then the marker "vErSiOn " at 90 and the version text at 100; the s
  // literals keep the embedded NUL bytes.
  return "AltSymset\0"s + "341 \0\0"s + "AltPitch\0\0"s + "16.66\0"s + "AltPoint\0\0"s +
         "8.50 \0"s + "AltStyle\0\0"s + "0  \0"s + "AltWeight\0"s + "0 \0\0"s + "AltFace\0"s +
         "0   \0\0"s + "vErSiOn \0\0"s + version;
}

// Filler holds no 'A' or 'v', so it can never begin a match of a key or marker.
std::string filler(size_t size) { return std::string(size, 'x'); }

class RecordFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (handle_ >= 0) dosClose(handle_);
  }

  // Writes `content` as the file and looks for the record in it.
  RecordSearch find(const std::string& content, int32_t* offset) {
    // Closing first lets one test call find repeatedly, as the case loops do, without leaving
    // handles open.
    if (handle_ >= 0) dosClose(handle_);
    dir_.write("FOLIAN.EXE", content);
    handle_ = dosOpen(dir_.at("FOLIAN.EXE").c_str(), kDosReadWrite);
    EXPECT_GE(handle_, 0);
    *offset = -1;
    // The offset starts at -1; callers read it only when the search reports Found.
    return findAltRecord(handle_, offset);
  }

  ScratchDir dir_;
  int16_t handle_ = -1;
};

// Straddling case: the first key begins at 39995 and is skipped, and the second begins at 39995 +
// 106 + 100 = 40201. "But found later": the stray 'A' spoils the first record, so the match is the
// second one, at 40000 + 1 + 106 = 40107.
TEST_F(RecordFileTest, FindsTheFirstKeyAtOrAfter40000) {
  struct Case {
    const char* what;
    std::string content;
    int32_t offset;  // -1: not found
  } cases[] = {
      {"record at 45000", filler(45000) + deliveredRecord() + filler(5000), 45000},
      {"record at 40000", filler(40000) + deliveredRecord(), 40000},
      {"record ending the file", filler(41000) + deliveredRecord(), 41000},
      {"key straddling 40000 is skipped",
       filler(39995) + deliveredRecord() + filler(100) + deliveredRecord(), 40201},
      {"record before 40000 only", filler(30000) + deliveredRecord() + filler(20000), -1},
      {"file shorter than 40000", deliveredRecord(), -1},
      {"file of exactly 40000", filler(40000), -1},
      {"no record", filler(60000), -1},
      {"empty file", "", -1},
      // A partial match is abandoned at the byte that differs, and that byte
      // is not tried again as a first "A".
      {"AAltSymset is missed", filler(40000) + "A" + deliveredRecord(), -1},
      {"AltSymseAltSymset is missed", filler(40000) + "AltSymse" + deliveredRecord(), -1},
      {"but found later", filler(40000) + "A" + deliveredRecord() + deliveredRecord(), 40107},
      {"key without marker", filler(40000) + deliveredRecord().substr(0, 90), -1},
      {"vvErSiOn is missed",
       filler(40000) + deliveredRecord().substr(0, 90) + "v" + deliveredRecord().substr(90), -1},
  };
  for (const Case& c : cases) {
    int32_t offset;
    RecordSearch r = find(c.content, &offset);
    if (c.offset < 0) {
      EXPECT_EQ(r, RecordSearch::NotFound) << c.what;
    } else {
      EXPECT_EQ(r, RecordSearch::Found) << c.what;
      EXPECT_EQ(offset, c.offset) << c.what;
    }
  }
}

// Each file has the record's first 100 bytes, up to and including the marker's two NUL bytes,
// followed by the case's bytes; further NUL bytes are skipped before the version text is compared.
TEST_F(RecordFileTest, ComparesTheVersionAfterTheNulBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string version;  // what follows the marker
    bool found;
  } cases[] = {
      {"3.00\0\0"s, true},
      {"\0\0\0\0\0\0\0\0\0\0\0\0"s
       "3.00"s,
       true},
      {"3.10"s, true},
      {"4.00"s, true},
      {"3.001"s, true},
      {"2.99\0\0"s, false},
      {"10.0\0\0"s, false},
      {"3.0\0\0\0"s, false},
      {"3.0"s, false},                       // the file ends inside the version text
      {"\0\0\0\0\0\0\0\0\0\0\0\0"s, false},  // NUL bytes up to the end: no hang
      {""s, false},
  };
  for (const Case& c : cases) {
    int32_t offset;
    std::string file = filler(40000) + deliveredRecord().substr(0, 100) + c.version;
    EXPECT_EQ(find(file, &offset), c.found ? RecordSearch::Found : RecordSearch::NotFound)
        << c.version.size() << " bytes: " << c.version.c_str();
  }
}

// The first key found decides the result: its version is 2.99, and the later, usable record is
// never reached.
TEST_F(RecordFileTest, OnlyTheFirstRecordIsTried) {
  std::string old = deliveredRecord(std::string("2.99\0\0", 6));
  int32_t offset;
  EXPECT_EQ(find(filler(40000) + old + deliveredRecord(), &offset), RecordSearch::NotFound);
}

// The first four characters are compared with "3.00" as unsigned bytes: '9' beats '3', '1' loses,
// and in "3.0" the ending NUL sorts below '0'.
TEST(VersionUsable, ComparesCharactersNotNumbers) {
  EXPECT_TRUE(versionUsable("3.00"));
  EXPECT_TRUE(versionUsable("3.10"));
  EXPECT_TRUE(versionUsable("9"));
  EXPECT_FALSE(versionUsable("2.99"));
  EXPECT_FALSE(versionUsable("10.0"));
  EXPECT_FALSE(versionUsable("3.0"));
  EXPECT_TRUE(versionUsable("3.00x"));    // only four characters count
  EXPECT_TRUE(versionUsable("\xB3.00"));  // unsigned comparison
}

// Slot texts run to their first NUL, so the trailing spaces of the delivered values are kept.
TEST_F(RecordFileTest, ReadsTheSlotsOfTheDeliveredRecord) {
  int32_t offset;
  ASSERT_EQ(find(filler(45000) + deliveredRecord() + filler(100), &offset), RecordSearch::Found);
  AltSlots slots;
  ASSERT_TRUE(readAltSlots(handle_, offset, &slots));
  const char* expected[kAltFieldCount] = {"341 ", "16.66", "8.50 ", "0  ", "0 ", "0   "};
  for (int i = 0; i < kAltFieldCount; ++i) EXPECT_STREQ(slots.text[i], expected[i]) << i;
}

// The marker and version lie 29 bytes in, so the search succeeds, but the file stops 81 bytes
// after the key, short of the face slot at 84.
TEST_F(RecordFileTest, ReadingARecordCutShortFails) {
  // A marker and version inside the slots, the file ending before the face.
  std::string cut = "AltSymset" + std::string(20, '\0') + "vErSiOn 3.00" + std::string(40, '\0');
  int32_t offset;
  ASSERT_EQ(find(filler(40000) + cut, &offset), RecordSearch::Found);
  AltSlots slots;
  EXPECT_FALSE(readAltSlots(handle_, offset, &slots));
}

// Filling every slot with 'Z', with no NUL, makes any byte written outside a slot's count show up
// in the comparison below.
TEST_F(RecordFileTest, WritesOnlyTheSlotBytes) {
  const std::string before = filler(45000) + deliveredRecord() + filler(100);
  int32_t offset;
  ASSERT_EQ(find(before, &offset), RecordSearch::Found);
  AltSlots slots;
  for (auto& text : slots.text) std::fill(std::begin(text), std::end(text), 'Z');
  ASSERT_TRUE(writeAltSlots(handle_, offset, slots));
  // Closing here and clearing handle_ keeps TearDown from closing the handle a second time before
  // the file is read back.
  ASSERT_EQ(dosClose(handle_), 0);
  handle_ = -1;

  // Bytes written: 6, 6, 6, 4, 4 and 5 at 10, 26, 42, 58, 72 and 84.
  std::string expected = before;
  // The face slot is six bytes long, but only five of them are written, so its last NUL stays.
  const int at[] = {10, 26, 42, 58, 72, 84}, count[] = {6, 6, 6, 4, 4, 5};
  for (int i = 0; i < 6; ++i) expected.replace(45000 + at[i], count[i], count[i], 'Z');
  std::string after = dir_.read("FOLIAN.EXE");
  ASSERT_EQ(after.size(), expected.size());
  for (size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(after[i], expected[i]) << "at byte " << i;
  }
}

TEST_F(RecordFileTest, FailedReadsAndWritesAreReported) {
  const std::string file = filler(45000) + deliveredRecord();
  int32_t offset;
  ASSERT_EQ(find(file, &offset), RecordSearch::Found);
  ASSERT_EQ(dosClose(handle_), 0);

  // Read-only: the slots cannot be written back.
  handle_ = dosOpen(dir_.at("FOLIAN.EXE").c_str(), kDosRead);
  ASSERT_GE(handle_, 0);
  AltSlots slots;
  ASSERT_TRUE(readAltSlots(handle_, offset, &slots));
  // The failure may be reported by the write or by the close; the check passes either way.
  EXPECT_FALSE(writeAltSlots(handle_, offset, slots) && dosClose(handle_) == 0);
  dosClose(handle_);

  // Write-only: neither the search nor the slots can be read.
  handle_ = dosOpen(dir_.at("FOLIAN.EXE").c_str(), kDosWrite);
  ASSERT_GE(handle_, 0);
  int32_t unused = -1;
  // On a handle that cannot be read, the search reports ReadError rather than NotFound.
  EXPECT_EQ(findAltRecord(handle_, &unused), RecordSearch::ReadError);
  EXPECT_FALSE(readAltSlots(handle_, offset, &slots));
  // Neither failed attempt altered the file.
  EXPECT_EQ(dir_.read("FOLIAN.EXE"), file);
}

}  // namespace
