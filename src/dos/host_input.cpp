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

#include <cstdlib>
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

constexpr char kInputLimitVariable[] = "FOLIAN_MAX_INPUT";
uint64_t inputLimitSet = 0;  // by dosSetInputLimit; 0: not set

// Reads up to `size` bytes. Returns the count, 0 at the end, -1 on failure.
ssize_t readSome(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The host's words for the last failure, without what it was about.
std::string hostReason() {
  const std::string& text = dosLastHostError();
  size_t colon = text.rfind(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

// Copies `from` to a new file of the private directory, at most `limit`
// bytes and at most what its file system has free. Returns 0 with the
// copy's DOS path in `*copy`, kDosCannotKeep (the reason noted) when the
// text could not be kept whole, or kDosAccessDenied when no copy could be
// begun. A partial copy is removed.
int16_t copyToPrivate(int from, int firstByte, uint64_t limit, std::string* copy,
                      bool waitForWriter = false) {
  const std::string& dir = dosPrivateDir();
  if (dir.empty()) return kDosAccessDenied;
  const std::string name = "INPUT" + std::to_string(++copiesMade);
  // Made through the private directory's own descriptor: a directory
  // swapped in behind the run is never written.
  int16_t to = dosCreatePrivate(name.c_str());
  if (to < 0) return kDosAccessDenied;
  // The copy stops short of filling the file system: the room for it is
  // what an ordinary user may still write there.
  uint64_t room = limit;
  bool roomIsFreeSpace = false;
  if (uint64_t free = 0; privateDirectoryFreeBytes(&free) && free < room) {
    room = free;
    roomIsFreeSpace = true;
  }
  std::string reason;
  uint64_t kept = 0;
  auto keep = [&](const char* bytes, size_t count) {
    if (count > room - kept) {
      reason = roomIsFreeSpace
                   ? "larger than the " + std::to_string(room) +
                         " bytes free for the run's temporary files"
                   : "larger than the input limit of " + std::to_string(room) + " bytes" +
                         (inputLimitSet != 0 ? std::string()
                                             : std::string(" (") + kInputLimitVariable + ")");
      return false;
    }
    kept += count;
    if (dosWrite(to, bytes, static_cast<uint16_t>(count)) == static_cast<int32_t>(count)) {
      return true;
    }
    reason = "cannot keep a copy: " + hostReason();
    return false;
  };
  bool ok = true;
  if (firstByte >= 0) {
    char byte = static_cast<char>(firstByte);
    ok = keep(&byte, 1);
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
    ssize_t n = readSome(from, buffer, sizeof buffer);
    if (n < 0) {
      reason = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    ok = keep(buffer, static_cast<size_t>(n));
  }
  if (dosClose(to) != 0 && ok) {
    reason = "cannot keep a copy: " + hostReason();
    ok = false;
  }
  if (!ok) {
    dosDeletePrivate(name.c_str());
    noteHostError(reason, 0);
    return kDosCannotKeep;
  }
  *copy = joinPath(dir, name, '\\');
  return 0;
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
  uint64_t limit = 0;
  if (!dosInputLimit(&limit)) return kDosCannotKeep;
  int16_t result;
  if (path == nullptr) {
    // The text is taken from standard input; a key wait reads the
    // terminal from now on.
    dosStandardInputHasText();
    result = copyToPrivate(STDIN_FILENO, peekedByte, limit, &copy);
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
    result = copyToPrivate(from, -1, limit, &copy, S_ISFIFO(st.st_mode));
    close(from);
  }
  if (result != 0) return result;
  *copyPath = copy;
  stampNow(date, time);
  return 0;
}

bool dosParseSize(const char* text, uint64_t* bytes) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  constexpr uint64_t kLargest = uint64_t{1} << 62;
  uint64_t value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > kLargest) return false;
  }
  int shift = 0;
  switch (upperAscii(*p)) {
    case '\0':
      break;
    case 'K':
      shift = 10;
      break;
    case 'M':
      shift = 20;
      break;
    case 'G':
      shift = 30;
      break;
    default:
      return false;
  }
  if (*p != '\0' && p[1] != '\0') return false;
  if (value == 0 || value > (kLargest >> shift)) return false;
  *bytes = value << shift;
  return true;
}

void dosSetInputLimit(uint64_t bytes) { inputLimitSet = bytes; }

bool dosInputLimit(uint64_t* bytes) {
  if (inputLimitSet != 0) {
    *bytes = inputLimitSet;
    return true;
  }
  const char* value = std::getenv(kInputLimitVariable);
  if (value == nullptr || *value == '\0') {
    *bytes = kDosDefaultInputLimit;
    return true;
  }
  if (dosParseSize(value, bytes)) return true;
  // The value is not repeated: it could hold anything.
  noteHostError(std::string(kInputLimitVariable) +
                    " is not a size (a number of bytes, or of KiB, MiB or GiB with K, M or G)",
                0);
  return false;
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
