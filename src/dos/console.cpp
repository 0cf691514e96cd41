// DOS service layer: the keyboard. A key wait reads one key from a
// terminal (no echo, no Enter needed) or one byte of other input; line
// input reads standard input a line at a time. Neither waits at the end of
// the input.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

// Bytes of standard input read ahead by line input and not yet used.
char inputAhead[4096];
size_t aheadStart = 0;
size_t aheadEnd = 0;

// Where keys come from: standard input, or the terminal once standard
// input was taken as the text to print (-1: there is none).
int keyInput = STDIN_FILENO;
bool keysFromTerminal = false;

// One read of `fd` into `buffer`; the bytes read, 0 at the end of the
// input or on an error (a closed input included).
size_t readFrom(int fd, char* buffer, size_t size) {
  if (fd < 0) return 0;
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

size_t readInput(char* buffer, size_t size) { return readFrom(STDIN_FILENO, buffer, size); }

// The next byte of standard input through the read-ahead, or -1.
int nextInputByte() {
  if (aheadStart == aheadEnd) {
    aheadStart = 0;
    aheadEnd = readInput(inputAhead, sizeof inputAhead);
    if (aheadEnd == 0) return -1;
  }
  return static_cast<unsigned char>(inputAhead[aheadStart++]);
}

// The terminal settings in force before a key wait, put back by the
// signal handlers too, so that an interrupted wait leaves echo on.
struct termios keyWaitSaved;
const int kKeyWaitSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction previousActions[4];

void restoreTerminalAndRaise(int number) {
  tcsetattr(keyInput, TCSANOW, &keyWaitSaved);
  for (int i = 0; i < 4; ++i) {
    if (kKeyWaitSignals[i] == number) sigaction(number, &previousActions[i], nullptr);
  }
  raise(number);
}

int readTerminalKey() {
  if (tcgetattr(keyInput, &keyWaitSaved) != 0) {
    char byte;
    return readFrom(keyInput, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
  }
  struct sigaction action {};
  action.sa_handler = restoreTerminalAndRaise;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 4; ++i) sigaction(kKeyWaitSignals[i], &action, &previousActions[i]);

  struct termios raw = keyWaitSaved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(keyInput, TCSANOW, &raw);
  char byte;
  size_t n = readFrom(keyInput, &byte, 1);
  tcsetattr(keyInput, TCSANOW, &keyWaitSaved);

  for (int i = 0; i < 4; ++i) sigaction(kKeyWaitSignals[i], &previousActions[i], nullptr);
  return n == 1 ? static_cast<unsigned char>(byte) : -1;
}

}  // namespace

int dosWaitKey() {
  std::fflush(stdout);
  // The printer gets every byte of the pages before the user is asked to
  // act on them.
  flushAllHandles();
  if (keysFromTerminal) {
    if (keyInput < 0) return -1;  // no terminal: as at the end of the input
    return readTerminalKey();
  }
  if (aheadStart < aheadEnd) return static_cast<unsigned char>(inputAhead[aheadStart++]);
  if (isatty(STDIN_FILENO)) return readTerminalKey();
  char byte;
  return readInput(&byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
}

int dosReadLine(char* line, size_t size) {
  std::fflush(stdout);
  flushAllHandles();
  size_t length = 0;
  bool any = false;
  bool carriageReturn = false;  // a "\r" held back: dropped before "\n"
  auto keep = [&](char c) {
    if (length + 1 < size) line[length++] = c;
  };
  for (;;) {
    int c = nextInputByte();
    if (c < 0) break;
    any = true;
    if (c == '\n') break;
    if (carriageReturn) keep('\r');
    carriageReturn = c == '\r';
    if (!carriageReturn) keep(static_cast<char>(c));
  }
  if (size > 0) line[length] = '\0';
  return any ? static_cast<int>(length) : -1;
}

void dosKeysFromTerminal() {
  if (keysFromTerminal) return;
  keysFromTerminal = true;
  keyInput = aboveStandard(open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC));
}

namespace {
int consoleTerminal = -1;  // unknown until asked
}  // namespace

bool dosConsoleIsTerminal() {
  // Asked once the console has its final place (after /O- moved it).
  if (consoleTerminal < 0) consoleTerminal = isatty(STDOUT_FILENO) != 0 ? 1 : 0;
  return consoleTerminal != 0;
}

void dosSetConsoleTerminal(int terminal) { consoleTerminal = terminal; }
