// DOS service layer, internal: what its topic files share about the host
// (path resolution, the handle table, printer ports). Only src/dos includes it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"

// Paths ---------------------------------------------------------------------

// Splits off a drive letter. Returns false when `path` names a drive other
// than C:; else `*rest` points just after "C:" (or at `path`).
bool skipDrive(const char* path, const char** rest);

// The entry of host directory `hostDir` named `name`: the exact name when
// it exists, else the first entry in byte order equal to it ignoring ASCII
// case. Returns false when there is none.
bool findEntryIgnoringCase(const std::string& hostDir, const std::string& name, std::string* found);

// The entry of host directory `dir` ("." for the working directory) equal
// to `name` ignoring ASCII case, the first in byte order when several are,
// from a listing of the directory kept for the run. The listing is read
// again when the directory changed (another inode or modification time) or
// when it was read so soon after a change that a later change in the same
// clock tick would not show. Returns false when there is none or the
// directory cannot be read.
bool findListedIgnoringCase(const std::string& dir, const std::string& name, std::string* found);

// Every entry of host directory `dir` equal to `name` ignoring ASCII case,
// in byte order, from the same kept listing (an empty list when there is
// none). Returns false when the directory cannot be read.
bool listIgnoringCase(const std::string& dir, const std::string& name,
                      std::vector<std::string>* found);

// Drops every kept listing (tests that rebuild directories call it).
void forgetDirectoryListings();

// Clock ---------------------------------------------------------------------

// The host time of a packed DOS date and time taken as local time. Returns
// false for a field out of range (month 0, day 32, hour 24 ...).
bool hostTimeOfDos(uint16_t date, uint16_t time, time_t* result);

// Printer ports -------------------------------------------------------------

// The port number 1..3 when `path` as a whole is LPT1..LPT3 in any case,
// else 0. A port is a device: no file of that name is opened, made or
// deleted here.
int portNumber(const char* path);

// Stopping on a signal -------------------------------------------------------

// Blocks the stop signals for the life of the object, so that the handler
// never sees the prepared state half written.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// A program started by the run: a stop ends it first (up to 8 at a time).
// forgetChildToStop once it was waited for or let finish.
void noteChildToStop(pid_t child);
void forgetChildToStop(pid_t child);

// The private directory a stop removes (null: none any more): its host
// path and its descriptor, which stays open as long as it is noted.
void noteDirectoryToRemoveOnStop(const char* hostPath, int dirFd);

// Private directory ------------------------------------------------------------

// When the DOS path `path` names a file of the private directory (the
// directory's DOS path as dosPrivateDir gave it, then one plain name),
// stores that name and returns the directory's descriptor; else -1.
int privateDirectoryFile(const char* path, std::string* name);

// What an ordinary user may still write on the private directory's file
// system, in bytes. Returns false when there is no private directory or
// the host cannot tell.
bool privateDirectoryFreeBytes(uint64_t* bytes);

// Handles -------------------------------------------------------------------

// One open DOS handle. Writes gather in `buffer` until it is full or the
// handle is flushed. Reads of a regular file are served from `readAhead`,
// filled by host reads larger than the program's, so that small DOS reads
// do not each cost a system call; the descriptor's position is then ahead
// of the handle's by what is still unread there.
struct HostHandle {
  int fd = -1;  // -1 for a device of its own (a print command, a printer)
  bool canRead = false;
  bool canWrite = false;
  bool regularFile = false;  // cannot raise SIGPIPE; reads may go ahead
  bool failed = false;       // a buffered write failed; reported by dosClose
  // Where the writes go when the layer does not write them itself.
  std::unique_ptr<DosDevice> device;
  bool termiosSaved = false;
  struct termios savedTermios {};     // restored at close after raw mode
  std::unique_ptr<char[]> buffer;     // pending writes (made at the first write)
  size_t bufferFill = 0;              // bytes pending in buffer
  std::unique_ptr<char[]> readAhead;  // read from the host (made at first use)
  size_t readAheadFill = 0;           // bytes in readAhead
  size_t readAheadPos = 0;            // first byte of readAhead not yet taken
};

// Moves a descriptor above the standard ones (keeping it close-on-exec),
// so that no file of the layer takes the place of a closed standard input,
// output or error: a key wait would read it, console text would land in
// it. Returns the descriptor, or -1 (with `fd` closed) on failure.
int aboveStandard(int fd);

// Files an open descriptor as a handle (a directory is refused). Returns
// the handle, or -1 with `fd` closed.
int16_t handleForDescriptor(int fd, bool canRead, bool canWrite);

// Opens host path `hostPath` (its last name exactly as given) with `flags`
// (O_WRONLY or O_RDWR, O_CREAT, O_APPEND ...) for the program's output. A
// symbolic link in its place is followed only when it belongs to the user
// running the program or to root, as the kernel's protected-symlinks rule
// does in shared directories, so that a link planted by another user does
// not turn the output onto one of their victim's files. A regular file is
// then locked exclusively (flock) for as long as it is open: a second run
// writing the same file waits for the first. Returns the descriptor (above
// the standard ones, close-on-exec) or -1.
int openForWriting(const std::string& hostPath, int flags, mode_t mode);

// Writes all of `bytes` to the descriptor `fd` without raising SIGPIPE
// (unless `regularFile`, which cannot raise it). Returns the bytes
// written; fewer than `count` when the host refused more, the reason
// noted as `what`.
size_t writeToHost(int fd, bool regularFile, const char* bytes, size_t count,
                   const std::string& what);

// Flushes the pending writes of every open handle (before a wait for a key
// or another program, so that the printer has every byte of the pages).
void flushAllHandles();

// Host reasons ------------------------------------------------------------------

// The same as dosNoteHostError.
void noteHostError(const std::string& what, int error);
