// Text that is not a file on disk: standard input and devices copied into
// the private directory, within the input limit and the room there is.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "dos_fixture.h"

namespace {

TEST(InputLimitTest, SizesInBytesKibMibAndGib) {
  struct Case {
    const char* text;
    bool valid;
    uint64_t bytes;
  } cases[] = {
      {"1", true, 1},
      {"4096", true, 4096},
      {"10K", true, 10240},
      {"10k", true, 10240},
      {"3M", true, uint64_t{3} << 20},
      {"2G", true, uint64_t{2} << 30},
      {"4194304G", true, uint64_t{1} << 52},
      {"0", false, 0},
      {"0K", false, 0},
      {"", false, 0},
      {"K", false, 0},
      {"-1", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"5KB", false, 0},
      {"5T", false, 0},
      {"1.5M", false, 0},
      {"4294967296G", true, uint64_t{1} << 62},
      {"4294967297G", false, 0},  // past 2^62 bytes
      {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t bytes = 0;
    EXPECT_EQ(dosParseSize(c.text, &bytes), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

class CopyInputTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    dosRemovePrivateDir();
    const char* tmp = std::getenv("TMPDIR");
    savedTmp_ = tmp ? tmp : "";
    setenv("TMPDIR", scratch_.path().c_str(), 1);
    unsetenv("FOLIAN_MAX_INPUT");
  }
  void TearDown() override {
    dosRemovePrivateDir();
    dosSetInputLimit(0);
    unsetenv("FOLIAN_MAX_INPUT");
    if (savedTmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    }
    DosTest::TearDown();
  }
  // The private directory's own name.
  static std::string privateName() {
    const std::string& dir = dosPrivateDir();
    return dir.substr(dir.rfind('\\') + 1);
  }
  // The files in the private directory.
  size_t filesKept() {
    size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(scratch_.at(privateName()), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      ++count;
    }
    return count;
  }
  std::string savedTmp_;
};

TEST_F(CopyInputTest, TheLimitComesFromTheOptionTheEnvironmentOrTheDefault) {
  uint64_t limit = 0;
  ASSERT_TRUE(dosInputLimit(&limit));
  EXPECT_EQ(limit, uint64_t{2} << 30);
  setenv("FOLIAN_MAX_INPUT", "64K", 1);
  ASSERT_TRUE(dosInputLimit(&limit));
  EXPECT_EQ(limit, 65536u);
  dosSetInputLimit(1000);  // the command line's option wins
  ASSERT_TRUE(dosInputLimit(&limit));
  EXPECT_EQ(limit, 1000u);
  dosSetInputLimit(0);
  setenv("FOLIAN_MAX_INPUT", "lots\x1b[2J", 1);
  EXPECT_FALSE(dosInputLimit(&limit));
  // The reason does not repeat the value, which could hold anything.
  EXPECT_EQ(dosLastHostError().find("lots"), std::string::npos) << dosLastHostError();
  EXPECT_NE(dosLastHostError().find("FOLIAN_MAX_INPUT"), std::string::npos);
}

// A device without end (/dev/zero) stops at the limit: an error that says
// why, and no copy left behind. Within the limit the copy is whole.
TEST_F(CopyInputTest, DeviceWithoutEndStopsAtTheLimit) {
  setenv("FOLIAN_MAX_INPUT", "100K", 1);
  std::string copy;
  uint16_t date = 0;
  uint16_t time = 0;
  EXPECT_EQ(dosCopyInput("/dev/zero", &copy, &date, &time), kDosCannotKeep);
  EXPECT_EQ(dosLastHostError(), "larger than the input limit of 102400 bytes (FOLIAN_MAX_INPUT)");
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(filesKept(), 0u);

  setenv("FOLIAN_MAX_INPUT", "junk", 1);
  EXPECT_EQ(dosCopyInput("/dev/zero", &copy, &date, &time), kDosCannotKeep);
  EXPECT_EQ(filesKept(), 0u);

  // Exactly the limit is kept.
  scratch_.write("fifo.src", std::string(4096, 'x'));
  ASSERT_EQ(mkfifo(scratch_.at("pipe").c_str(), 0600), 0);
  setenv("FOLIAN_MAX_INPUT", "4K", 1);
  std::thread writer([&] {
    FILE* f = std::fopen(scratch_.at("pipe").c_str(), "w");
    if (f == nullptr) return;
    std::fputs(std::string(4096, 'x').c_str(), f);
    std::fclose(f);
  });
  int16_t result = dosCopyInput(dosAt("pipe").c_str(), &copy, &date, &time);
  writer.join();
  ASSERT_EQ(result, 0) << dosLastHostError();
  EXPECT_EQ(readAll(copy), std::string(4096, 'x'));
}

// The copies are read back through the private directory's descriptor: a
// directory put in its place by another user (TMPDIR writable by all)
// lends none of its files to the run.
TEST_F(CopyInputTest, CopiesAreReadThroughTheDirectoryNotItsPath) {
  ASSERT_EQ(mkfifo(scratch_.at("pipe").c_str(), 0600), 0);
  std::thread writer([&] {
    FILE* f = std::fopen(scratch_.at("pipe").c_str(), "w");
    if (f == nullptr) return;
    std::fputs("the run's own text\n", f);
    std::fclose(f);
  });
  std::string copy;
  uint16_t date = 0;
  uint16_t time = 0;
  int16_t result = dosCopyInput(dosAt("pipe").c_str(), &copy, &date, &time);
  writer.join();
  ASSERT_EQ(result, 0);
  const std::string dir = privateName();
  const std::string name = copy.substr(copy.rfind('\\') + 1);
  ASSERT_TRUE(scratch_.exists(dir + "/" + name));
  // The swap.
  std::filesystem::rename(scratch_.at(dir), scratch_.at("moved"));
  scratch_.write(dir + "/" + name, "the attacker's text\n");
  EXPECT_EQ(readAll(copy), "the run's own text\n");
  DosFileId id;
  DosFileId moved;
  ASSERT_TRUE(dosPathId(copy.c_str(), &id));
  ASSERT_TRUE(dosPathId(dosAt("moved\\" + name).c_str(), &moved));
  EXPECT_EQ(id, moved);
  EXPECT_EQ(dosDelete(copy.c_str()), 0);
  EXPECT_FALSE(scratch_.exists("moved/" + name));
}

}  // namespace
