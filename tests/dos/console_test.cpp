// The keyboard: a key wait and line input read standard input, whatever it
// is, and never wait at its end (a closed or empty standard input).

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "dos/dos.h"
#include "gtest/gtest.h"

namespace {

// Puts `input` (a pipe holding these bytes, then its end) on standard
// input for the life of the object; `closed` leaves standard input closed.
class StandardInput {
 public:
  explicit StandardInput(const std::string& input, bool closed = false) {
    saved_ = dup(STDIN_FILENO);
    close(STDIN_FILENO);
    if (closed) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return;
    close(fds[1]);
    if (fds[0] != STDIN_FILENO) {
      dup2(fds[0], STDIN_FILENO);
      close(fds[0]);
    }
  }
  ~StandardInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(ConsoleTest, KeyWaitReadsOneByteAndEndsAtTheEndOfInput) {
  {
    StandardInput input("y\n\xff");
    EXPECT_EQ(dosWaitKey(), 'y');
    EXPECT_EQ(dosWaitKey(), '\n');
    EXPECT_EQ(dosWaitKey(), 0xFF);
    EXPECT_EQ(dosWaitKey(), -1);
    EXPECT_EQ(dosWaitKey(), -1);
  }
  {
    StandardInput input("", true);
    EXPECT_EQ(dosWaitKey(), -1);
  }
  {
    StandardInput input("");
    EXPECT_EQ(dosWaitKey(), -1);
  }
}

TEST(ConsoleTest, LineInputDropsLineEndsAndTheRestOfLongLines) {
  StandardInput input("341\r\n\nY\n" + std::string(300, 'a') + "b\nkeep\rme\nlast");
  char line[256];
  EXPECT_EQ(dosReadLine(line, sizeof line), 3);
  EXPECT_STREQ(line, "341");
  EXPECT_EQ(dosReadLine(line, sizeof line), 0);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(dosReadLine(line, sizeof line), 1);
  EXPECT_STREQ(line, "Y");
  EXPECT_EQ(dosReadLine(line, sizeof line), 255);  // 255 kept, the rest skipped
  EXPECT_EQ(std::string(line), std::string(255, 'a'));
  EXPECT_EQ(dosReadLine(line, sizeof line), 7);
  EXPECT_STREQ(line, "keep\rme");
  char small[4];
  EXPECT_EQ(dosReadLine(small, sizeof small), 3);  // a last line without "\n"
  EXPECT_STREQ(small, "las");
  EXPECT_EQ(dosReadLine(line, sizeof line), -1);
  EXPECT_EQ(dosReadLine(line, sizeof line), -1);
}

TEST(ConsoleTest, LineInputOnClosedOrEmptyInputEndsAtOnce) {
  char line[16];
  {
    StandardInput input("", true);
    EXPECT_EQ(dosReadLine(line, sizeof line), -1);
  }
  {
    StandardInput input("");
    EXPECT_EQ(dosReadLine(line, sizeof line), -1);
  }
  // A key wait after line input gets the bytes that follow the line.
  StandardInput input("Y\nN");
  EXPECT_EQ(dosReadLine(line, sizeof line), 1);
  EXPECT_EQ(dosWaitKey(), 'N');
  EXPECT_EQ(dosWaitKey(), -1);
}

TEST(ConsoleTest, KeyWaitOnATerminalTakesOneKeyWithoutEchoOrEnter) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal";
  }
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  int saved = dup(STDIN_FILENO);
  dup2(slave, STDIN_FILENO);
  // The key comes once the wait has switched the terminal over, so that an
  // echo would show; one key and no line end: canonical input would wait
  // here for ever.
  std::thread typist([master, slave] {
    struct termios now;
    while (tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON)) usleep(1000);
    EXPECT_EQ(write(master, "k", 1), 1);
  });
  EXPECT_EQ(dosWaitKey(), 'k');
  typist.join();
  struct termios settings;
  ASSERT_EQ(tcgetattr(STDIN_FILENO, &settings), 0);
  EXPECT_NE(settings.c_lflag & ICANON, 0u);  // put back
  EXPECT_NE(settings.c_lflag & ECHO, 0u);
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(slave);
  // Nothing was echoed back to the terminal.
  fcntl(master, F_SETFL, O_NONBLOCK);
  char echo[8];
  EXPECT_LE(read(master, echo, sizeof echo), 0);
  close(master);
}

}  // namespace
