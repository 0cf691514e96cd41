// DOS service layer: text that is not a file on disk. Standard input, and
// a FIFO or device named on the command line, are copied into the run's
// private directory before printing, so that copies, ranges and both
// passes of manual duplex read the same text again.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

// A byte of standard input read to see whether there is any text; it
// starts the copy.
int peekedByte = -1;
bool inputLooked = false;
bool inputHasText = false;
int copiesMade = 0;

// How long a FIFO named on the command line may take to get its writer.
constexpr int kWriterWaitMilliseconds = 5000;

size_t readSome(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

// Copies `from` to a new file of the private directory. Returns the copy's
// host path, or an empty text when it could not be made or written (a
// partial copy is removed).
std::string copyToPrivate(int from, int firstByte, bool waitForWriter = false) {
  const std::string& dir = dosPrivateDir();
  if (dir.empty()) return "";
  const std::string name = "INPUT" + std::to_string(++copiesMade);
  // Made through the private directory's own descriptor: a directory
  // swapped in behind the run is never written.
  int16_t to = dosCreatePrivate(name.c_str());
  if (to < 0) return "";
  bool ok = true;
  if (firstByte >= 0) {
    char byte = static_cast<char>(firstByte);
    ok = dosWrite(to, &byte, 1) == 1;
  }
  char buffer[32768];
  // A FIFO read without waiting ends at once while it has no writer; its
  // writer may still be starting, and gets a few seconds to open it. Once
  // text came, the input is read to its end.
  int wait = waitForWriter ? kWriterWaitMilliseconds : -1;
  while (ok) {
    if (wait >= 0) {
      struct pollfd p = {from, POLLIN, 0};
      int ready;
      while ((ready = poll(&p, 1, wait)) < 0 && errno == EINTR) {
      }
      if (ready <= 0) break;
      wait = -1;
    }
    size_t n = readSome(from, buffer, sizeof buffer);
    if (n == 0) break;
    ok = dosWrite(to, buffer, static_cast<uint16_t>(n)) == static_cast<int32_t>(n);
  }
  if (dosClose(to) != 0) ok = false;
  if (!ok) {
    dosDeletePrivate(name.c_str());
    return "";
  }
  return joinPath(dir, name, '\\');
}

void stampNow(uint16_t* date, uint16_t* time) {
  packDosDateTime(static_cast<int64_t>(::time(nullptr)), date, time);
}

}  // namespace

bool dosStandardInputHasText() {
  if (inputLooked) return inputHasText;
  inputLooked = true;
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0 || isatty(STDIN_FILENO)) return false;
  if (S_ISREG(st.st_mode)) {
    off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
    inputHasText = st.st_size > (at > 0 ? at : 0);
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    char byte;
    if (readSome(STDIN_FILENO, &byte, 1) == 1) {
      peekedByte = static_cast<unsigned char>(byte);
      inputHasText = true;
    }
  }
  return inputHasText;
}

bool dosIsSpecialFile(const char* path) {
  std::string host;
  if (portNumber(path) != 0 || !dosHostPath(path, &host)) return false;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string dosFileProblem(const char* path) {
  std::string host;
  if (portNumber(path) != 0) return "";
  if (!dosHostPath(path, &host)) return std::strerror(ENOENT);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  // Opened as a file to print is opened: without waiting on a FIFO.
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return S_ISREG(st.st_mode) ? "" : "not a regular file";
}

int16_t dosCopyInput(const char* path, std::string* copyPath, uint16_t* date, uint16_t* time) {
  std::string copy;
  if (path == nullptr) {
    // The text is taken from standard input; a key wait reads the
    // terminal from now on.
    dosStandardInputHasText();
    copy = copyToPrivate(STDIN_FILENO, peekedByte);
    peekedByte = -1;
    dosKeysFromTerminal();
  } else {
    std::string host;
    if (!dosHostPath(path, &host)) return kDosPathNotFound;
    // A FIFO without a writer must not hold the run: it is opened without
    // waiting, then read as usual.
    int from = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from < 0) return errno == ENOENT ? kDosFileNotFound : kDosAccessDenied;
    struct stat st;
    if (fstat(from, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(from);
      return kDosAccessDenied;
    }
    fcntl(from, F_SETFL, fcntl(from, F_GETFL) & ~O_NONBLOCK);
    copy = copyToPrivate(from, -1, S_ISFIFO(st.st_mode));
    close(from);
  }
  if (copy.empty()) return kDosAccessDenied;
  *copyPath = copy;
  stampNow(date, time);
  return 0;
}

bool dosIsHostFileSpec(const char* argument) {
  // "/" alone stays the option without a letter.
  if (argument == nullptr || argument[0] != '/' || argument[1] == '\0') return false;
  struct stat st;
  if (stat(argument, &st) == 0) return true;
  std::string text = argument;
  size_t slash = text.rfind('/');
  if (text.find_first_of("*?", slash) == std::string::npos) return false;
  // A pattern: its directory must exist, and be more than the root, so
  // that an option such as /T* stays an option.
  if (slash == 0) return false;
  std::string dir = text.substr(0, slash);
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
