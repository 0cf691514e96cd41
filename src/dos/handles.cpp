// DOS service layer: file handles over host descriptors. Handles are small
// numbers from 5 up (0 to 4 are DOS's standard devices); writes are
// gathered per handle so that the many small writes of a printed line cost
// one system call, and every write error reaches the caller.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

constexpr int16_t kFirstHandle = 5;
constexpr size_t kBufferSize = 65536;
constexpr size_t kReadAheadSize = 65536;
// One DOS read or write (at most 65535 bytes) always fits: a write goes
// into the buffer once it is flushed, a read into the read-ahead.
static_assert(kBufferSize > UINT16_MAX && kReadAheadSize > UINT16_MAX,
              "a DOS transfer must fit the handle's buffers");

// The open handles, indexed by handle - kFirstHandle; null for a free
// slot. Kept on the heap for the whole run so that the exit hook can still
// reach it after static objects are gone.
std::vector<std::unique_ptr<HostHandle>>& handleTable() {
  static auto* table = new std::vector<std::unique_ptr<HostHandle>>;
  return *table;
}

HostHandle* lookup(int16_t handle) {
  std::vector<std::unique_ptr<HostHandle>>& table = handleTable();
  if (handle < kFirstHandle) return nullptr;
  size_t index = static_cast<size_t>(handle - kFirstHandle);
  return index < table.size() ? table[index].get() : nullptr;
}

void closeAllAtExit() {
  std::vector<std::unique_ptr<HostHandle>>& table = handleTable();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i]) dosClose(static_cast<int16_t>(i + kFirstHandle));
  }
}

// Files the handle in the first free slot. Returns the handle, or -1 (with
// the descriptor closed) when every 16-bit handle is taken.
int16_t addHandle(std::unique_ptr<HostHandle> handle) {
  static bool exitHookSet = false;
  if (!exitHookSet) {
    // DOS closes a program's handles when it ends; here that also flushes
    // what is still gathered and ends print commands and connections.
    std::atexit(closeAllAtExit);
    exitHookSet = true;
  }
  std::vector<std::unique_ptr<HostHandle>>& table = handleTable();
  size_t index = 0;
  while (index < table.size() && table[index]) ++index;
  if (index + kFirstHandle > INT16_MAX) {
    close(handle->fd);
    return -1;
  }
  if (index == table.size()) table.emplace_back();
  table[index] = std::move(handle);
  return static_cast<int16_t>(index + kFirstHandle);
}

// Gives back what was read ahead and not taken: the descriptor goes back
// to the handle's position, so that a write or a seek lands where the
// program expects. Returns false when the position cannot be restored.
bool dropReadAhead(HostHandle* handle) {
  size_t unread = handle->readAheadFill - handle->readAheadPos;
  handle->readAheadFill = 0;
  handle->readAheadPos = 0;
  if (unread == 0) return true;
  return lseek(handle->fd, -static_cast<off_t>(unread), SEEK_CUR) >= 0;
}

// Writes the gathered bytes, to the host or to the handle's device.
// Returns false, marks the handle failed and drops the bytes when they are
// not all taken. A failed device takes nothing more.
bool flushHandle(HostHandle* handle) {
  if (handle->bufferFill == 0) return true;
  bool complete;
  if (handle->device) {
    complete = !handle->failed && handle->device->write(handle->buffer.get(), handle->bufferFill);
  } else {
    complete = writeToHost(handle->fd, handle->regularFile, handle->buffer.get(),
                           handle->bufferFill, "write") == handle->bufferFill;
  }
  handle->bufferFill = 0;
  if (!complete) handle->failed = true;
  return complete;
}

// Opens a host file and files it as a handle; -1 on failure. A file opened
// only for reading is opened without waiting (a FIFO without a writer
// would hold the open for ever), then read as usual. `dirFd` is the
// directory `host` is relative to (AT_FDCWD: the working directory); a
// file of the private directory is never reached through a link.
int16_t openHostFile(int dirFd, const std::string& host, int flags, mode_t mode, bool canRead,
                     bool canWrite) {
  bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
  if (dirFd != AT_FDCWD) flags |= O_NOFOLLOW;
  int fd =
      openat(dirFd, host.c_str(), flags | O_CLOEXEC | O_NOCTTY | (readOnly ? O_NONBLOCK : 0), mode);
  if (fd >= 0 && readOnly && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return handleForDescriptor(aboveStandard(fd), canRead, canWrite);
}

// A handle with a host descriptor of its own (also one whose writes go to
// a device through that descriptor).
HostHandle* lookupFile(int16_t handle) {
  HostHandle* h = lookup(handle);
  return h && h->fd >= 0 ? h : nullptr;
}

bool idOfDescriptor(int fd, DosFileId* id) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

// Reads the target of the symbolic link `name` in `dirFd` when the link
// may be followed for writing: it belongs to this user or to root. Owner
// and target are read through one descriptor of the link itself, so that
// a link swapped in between cannot lend its target to another's owner.
// Returns false (errno set) for a link of another user or on failure.
bool followableLink(int dirFd, const char* name, std::string* target) {
  int linkFd = openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (linkFd < 0) return false;
  struct stat st;
  bool ok = fstat(linkFd, &st) == 0 && S_ISLNK(st.st_mode);
  if (ok && st.st_uid != geteuid() && st.st_uid != 0) {
    errno = EACCES;
    ok = false;
  }
  if (ok) {
    std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = readlinkat(linkFd, "", text.data(), text.size());
    ok = n > 0 && static_cast<size_t>(n) < text.size();
    if (ok) target->assign(text.data(), static_cast<size_t>(n));
  }
  int saved = errno;
  close(linkFd);
  errno = saved;
  return ok;
}

}  // namespace

int openForWriting(const std::string& hostPath, int flags, mode_t mode) {
  size_t slash = hostPath.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  if (name.empty()) return -1;
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return -1;
  const int common = O_CLOEXEC | O_NOCTTY;
  int fd = openat(dirFd, name.c_str(), flags | common | O_NOFOLLOW, mode);
  if (fd < 0 && errno == ELOOP) {
    // A link: followed only when its owner may be trusted. Links further
    // on are the kernel's to judge, as for every other open.
    std::string target;
    if (followableLink(dirFd, name.c_str(), &target)) {
      fd = openat(dirFd, target.c_str(), flags | common, mode);
    }
  }
  close(dirFd);
  fd = aboveStandard(fd);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  if (S_ISREG(st.st_mode)) {
    // One run at a time writes a file: a second one waits here for the
    // first to close it, rather than mixing its pages into the first's.
    int locked;
    while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

int16_t handleForDescriptor(int fd, bool canRead, bool canWrite) {
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  auto handle = std::make_unique<HostHandle>();
  handle->fd = fd;
  handle->regularFile = S_ISREG(st.st_mode);
  handle->canRead = canRead;
  handle->canWrite = canWrite;
  return addHandle(std::move(handle));
}

namespace {

// The standard output the program was started with, kept aside once the
// console moved to standard error; -1 before.
int savedStandardOutput = -1;

}  // namespace

bool dosConsoleToStandardError() {
  if (savedStandardOutput >= 0) return true;
  std::fflush(stdout);
  int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (kept < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    if (kept >= 0) close(kept);
    return false;
  }
  savedStandardOutput = kept;
  return true;
}

int16_t dosOpenStandardOutput() {
  if (savedStandardOutput < 0) return -1;
  int fd = fcntl(savedStandardOutput, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  return handleForDescriptor(fd, false, true);
}

int16_t dosOpenRegular(const char* path) {
  int16_t handle = dosOpen(path, kDosRead);
  if (handle < 0) return -1;
  HostHandle* h = lookup(handle);
  if (!h->regularFile) {
    dosClose(handle);
    return kDosNotRegular;
  }
  return handle;
}

int16_t dosOpenOutput(const char* path) {
  if (!path) return -1;
  const char* rest;
  if (!skipDrive(path, &rest)) return -1;
  const char* lastSeparator = nullptr;
  for (const char* p = rest; *p; ++p) {
    if (isSeparator(*p)) lastSeparator = p;
  }
  const char* name = lastSeparator ? lastSeparator + 1 : rest;
  if (*name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return -1;
  std::string host;
  if (lastSeparator) {
    std::string dir(rest, static_cast<size_t>(lastSeparator - rest + 1));
    if (!dosHostPath(dir.c_str(), &host)) {
      noteHostError(std::string(rest, static_cast<size_t>(lastSeparator - rest)), ENOENT);
      return -1;
    }
    host = joinPath(host, name, '/');
  } else {
    host = name;
  }
  int fd = openForWriting(host, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) noteHostError(host, errno);
  return handleForDescriptor(fd, false, true);
}

int16_t dosOpenHostOutput(const std::string& hostPath, bool append, bool create) {
  int flags = O_WRONLY | (append ? O_APPEND : 0) | (create ? O_CREAT : 0);
  int fd = openForWriting(hostPath, flags, 0666);
  if (fd < 0) noteHostError(hostPath, errno);
  return handleForDescriptor(fd, false, true);
}

int16_t dosEmptyFile(int16_t handle) {
  HostHandle* h = lookupFile(handle);
  if (!h || h->device || !flushHandle(h) || !dropReadAhead(h)) return -1;
  if (!h->regularFile) return 0;  // a device or FIFO has nothing to empty
  if (ftruncate(h->fd, 0) != 0 || lseek(h->fd, 0, SEEK_SET) != 0) return -1;
  return 0;
}

bool dosHandleId(int16_t handle, DosFileId* id) {
  HostHandle* h = lookupFile(handle);
  return h && id && idOfDescriptor(h->fd, id);
}

bool dosPathId(const char* path, DosFileId* id) {
  if (!path || !id || portNumber(path) != 0) return false;
  struct stat st;
  std::string name;
  if (int dirFd = privateDirectoryFile(path, &name); dirFd >= 0) {
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  } else {
    std::string host;
    if (!dosHostPath(path, &host) || stat(host.c_str(), &st) != 0) return false;
  }
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

int aboveStandard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

size_t writeToHost(int fd, bool regularFile, const char* bytes, size_t count,
                   const std::string& what) {
  // A print command or a pipe reader that has gone away must not end the
  // program with SIGPIPE: the signal is held while the descriptor is
  // written, and one it raised is taken back before it is let through.
  sigset_t pipeSignal;
  sigset_t previousMask;
  bool holdSignal = !regularFile;
  bool pipeBroken = false;
  if (holdSignal) {
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSignal, &previousMask);
  }
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      pipeBroken = n < 0 && errno == EPIPE;
      noteHostError(what, n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (holdSignal) {
    if (pipeBroken && !sigismember(&previousMask, SIGPIPE)) {
      struct timespec none = {0, 0};
      while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  }
  return done;
}

void flushAllHandles() {
  for (std::unique_ptr<HostHandle>& handle : handleTable()) {
    if (handle) flushHandle(handle.get());
  }
}

int16_t dosOpen(const char* path, int16_t access) {
  if (!path) return -1;
  // Only the low byte reaches DOS; its sharing bits mean nothing here.
  int mode = access & 7;
  if (mode > kDosReadWrite) return -1;
  // A port is a device of the printers room: never a file of that name.
  if (portNumber(path) != 0) return -1;
  int flags = mode == kDosRead ? O_RDONLY : mode == kDosWrite ? O_WRONLY : O_RDWR;
  // A file of the private directory is reached through its descriptor, so
  // that a directory swapped in behind the run is never read.
  std::string name;
  if (int dirFd = privateDirectoryFile(path, &name); dirFd >= 0) {
    return openHostFile(dirFd, name, flags, 0, mode != kDosWrite, mode != kDosRead);
  }
  std::string host;
  if (!dosHostPath(path, &host)) return -1;
  return openHostFile(AT_FDCWD, host, flags, 0, mode != kDosWrite, mode != kDosRead);
}

int16_t dosCreate(const char* path, uint16_t attributes) {
  if (!path || portNumber(path) != 0) return -1;
  mode_t mode = (attributes & 1) ? 0444 : 0666;  // attribute bit 0: read-only
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  std::string name;
  if (int dirFd = privateDirectoryFile(path, &name); dirFd >= 0) {
    return openHostFile(dirFd, name, flags, mode & 0600, false, true);
  }
  std::string host;
  if (!dosHostPath(path, &host)) return -1;
  return openHostFile(AT_FDCWD, host, flags, mode, false, true);
}

int16_t dosFlush(int16_t handle) {
  HostHandle* h = lookup(handle);
  if (!h) return -1;
  return flushHandle(h) && !h->failed ? 0 : -1;
}

int16_t dosClose(int16_t handle) {
  HostHandle* h = lookup(handle);
  if (!h) return -1;
  bool ok = flushHandle(h) && !h->failed;
  if (h->termiosSaved) tcsetattr(h->fd, TCSANOW, &h->savedTermios);
  // The device ends first: it may still write through the descriptor,
  // which keeps the file's lock until the last byte is out.
  if (h->device && !h->device->finish(h->failed)) ok = false;
  // Linux releases the descriptor even when close reports an error, so
  // it is never retried; the error still means lost data.
  if (h->fd >= 0 && close(h->fd) != 0 && errno != EINTR) ok = false;
  handleTable()[static_cast<size_t>(handle - kFirstHandle)].reset();
  return ok ? 0 : -1;
}

void dosAbandon(int16_t handle) {
  HostHandle* h = lookup(handle);
  if (!h) return;
  h->bufferFill = 0;
  h->failed = true;
  dosClose(handle);
}

int32_t dosRead(int16_t handle, void* buffer, uint16_t count) {
  HostHandle* h = lookup(handle);
  if (!h || !h->canRead || !buffer) return -1;
  // What was written through this handle must be in the file before it is
  // read back.
  flushHandle(h);
  char* to = static_cast<char*>(buffer);
  size_t ready = h->readAheadFill - h->readAheadPos;
  if (ready == 0 && h->regularFile) {
    if (!h->readAhead) h->readAhead = std::make_unique_for_overwrite<char[]>(kReadAheadSize);
    ssize_t n;
    while ((n = read(h->fd, h->readAhead.get(), kReadAheadSize)) < 0 && errno == EINTR) {
    }
    if (n < 0) return -1;
    h->readAheadFill = static_cast<size_t>(n);
    h->readAheadPos = 0;
    ready = h->readAheadFill;
  }
  if (ready > 0) {
    // A file read ahead answers from what it holds; a short answer is its
    // end, as it would be from the host.
    size_t n = ready < count ? ready : count;
    std::memcpy(to, h->readAhead.get() + h->readAheadPos, n);
    h->readAheadPos += n;
    if (n == count) return static_cast<int32_t>(n);
    ssize_t more;
    while ((more = read(h->fd, to + n, count - n)) < 0 && errno == EINTR) {
    }
    return static_cast<int32_t>(more > 0 ? n + static_cast<size_t>(more) : n);
  }
  for (;;) {
    ssize_t n = read(h->fd, to, count);
    if (n >= 0) return static_cast<int32_t>(n);
    if (errno != EINTR) return -1;
  }
}

int32_t dosWrite(int16_t handle, const void* buffer, uint16_t count) {
  HostHandle* h = lookup(handle);
  if (!h || !h->canWrite || (!buffer && count > 0)) return -1;
  // Once bytes were lost, nothing more is taken: what follows would land
  // in the wrong place.
  if (h->failed) return -1;
  if (h->readAheadFill != 0 && !dropReadAhead(h)) return -1;
  const char* bytes = static_cast<const char*>(buffer);
  if (h->bufferFill + count > kBufferSize && !flushHandle(h)) return -1;
  if (!h->buffer) h->buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  if (count > 0) std::memcpy(h->buffer.get() + h->bufferFill, bytes, count);
  h->bufferFill += count;
  return count;
}

int32_t dosSeek(int16_t handle, int32_t offset, int16_t origin) {
  HostHandle* h = lookup(handle);
  if (!h || origin < 0 || origin > 2) return -1;
  // Gathered bytes belong at the old position; bytes read ahead are not
  // yet behind it.
  flushHandle(h);
  if (!dropReadAhead(h)) return -1;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  off_t position = lseek(h->fd, offset, whence);
  if (position < 0 || position > INT32_MAX) return -1;
  return static_cast<int32_t>(position);
}

int16_t dosGetFileTime(int16_t handle, uint16_t* date, uint16_t* time) {
  HostHandle* h = lookup(handle);
  if (!h) return -1;
  flushHandle(h);
  struct stat st;
  if (fstat(h->fd, &st) != 0) return -1;
  uint16_t packedDate;
  uint16_t packedTime;
  packDosDateTime(st.st_mtime, &packedDate, &packedTime);
  if (date) *date = packedDate;
  if (time) *time = packedTime;
  return 0;
}

int16_t dosSetFileTime(int16_t handle, uint16_t date, uint16_t time) {
  HostHandle* h = lookup(handle);
  if (!h) return -1;
  // A write after the time is set would move it again.
  if (!flushHandle(h)) return -1;
  time_t host;
  if (!hostTimeOfDos(date, time, &host)) return -1;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = host;
  times[1].tv_nsec = 0;
  return futimens(h->fd, times) == 0 ? 0 : -1;
}

int16_t dosSetDeviceInfo(int16_t handle, uint16_t info) {
  HostHandle* h = lookup(handle);
  if (!h) return -1;
  if ((info & 0x20) && isatty(h->fd)) {
    // Raw mode on a terminal: bytes go out as they are, "\n" is not turned
    // into "\r\n". The setting is put back when the handle is closed.
    struct termios settings;
    if (tcgetattr(h->fd, &settings) == 0) {
      if (!h->termiosSaved) {
        h->savedTermios = settings;
        h->termiosSaved = true;
      }
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(h->fd, TCSANOW, &settings);
    }
  }
  return 0;
}

int16_t dosCommitFile(int16_t handle) {
  HostHandle* h = lookup(handle);
  if (!h || !flushHandle(h) || h->failed) return -1;
  return fsync(h->fd) == 0 ? 0 : -1;
}

namespace {
std::string& lastHostError() {
  static auto* text = new std::string;
  return *text;
}
}  // namespace

void noteHostError(const std::string& what, int error) {
  lastHostError() = error != 0 ? what + ": " + std::strerror(error) : what;
}

void dosNoteHostError(const std::string& what, int error) { noteHostError(what, error); }

const std::string& dosLastHostError() { return lastHostError(); }

// Devices --------------------------------------------------------------------

int16_t dosOpenDevice(std::unique_ptr<DosDevice> device) {
  if (!device) return -1;
  auto handle = std::make_unique<HostHandle>();
  handle->canWrite = true;
  handle->device = std::move(device);
  int16_t number = addHandle(std::move(handle));
  // A device's code may keep objects of its own whose destructors run at
  // exit (fonts, for one); a hook set now runs before them.
  if (number >= 0) std::atexit(closeAllAtExit);
  return number;
}

bool dosAttachDevice(int16_t handle, std::unique_ptr<DosDevice> device) {
  HostHandle* h = lookupFile(handle);
  if (!h || !device || h->device || !h->canWrite || !flushHandle(h)) return false;
  h->device = std::move(device);
  std::atexit(closeAllAtExit);
  return true;
}

bool dosNavigate(int16_t handle, const DosNavigation& navigation) {
  HostHandle* h = lookup(handle);
  // The device has every byte written before the navigation.
  if (!h || !h->device || h->failed || !flushHandle(h)) return false;
  return h->device->navigate(navigation);
}

int dosDuplicateDescriptor(int16_t handle) {
  HostHandle* h = lookupFile(handle);
  if (!h) return -1;
  return fcntl(h->fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

size_t dosWriteDescriptor(int fd, const char* bytes, size_t count, const std::string& what) {
  return writeToHost(fd, false, bytes, count, what);
}

bool dosHandleHostPath(int16_t handle, std::string* hostPath) {
  HostHandle* h = lookup(handle);
  if (!h || !hostPath) return false;
  std::vector<char> buffer(4096);
  std::string link = "/proc/self/fd/" + std::to_string(h->fd);
  ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size() - 1 || buffer[0] != '/') return false;
  hostPath->assign(buffer.data(), static_cast<size_t>(n));
  return true;
}
