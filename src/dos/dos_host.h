// DOS service layer, internal: what its topic files share about the host
// (path resolution, the handle table, printer ports). Only src/dos includes it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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
// else 0.
int portNumber(const char* path);

// What port `n` reaches: FOLIAN_LPTn when set and not empty, else
// /dev/lp0../dev/lp2.
std::string portTarget(int n);

// Stopping on a signal -------------------------------------------------------

// The print command `child` is fed by the program: a stop ends it first
// (up to 8 at a time). forgetChildToStop once it was waited for.
void noteChildToStop(pid_t child);
void forgetChildToStop(pid_t child);

// The private directory a stop removes (null: none any more).
void noteDirectoryToRemoveOnStop(const char* hostPath);

// Handles -------------------------------------------------------------------

enum class HandleKind { File, Pipe, Socket, Pdf };

// One open DOS handle. Writes gather in `buffer` until it is full or the
// handle is flushed. Reads of a regular file are served from `readAhead`,
// filled by host reads larger than the program's, so that small DOS reads
// do not each cost a system call; the descriptor's position is then ahead
// of the handle's by what is still unread there.
struct HostHandle {
  int fd = -1;
  HandleKind kind = HandleKind::File;
  bool canRead = false;
  bool canWrite = false;
  bool regularFile = false;  // cannot raise SIGPIPE; reads may go ahead
  bool failed = false;       // a buffered write failed; reported by dosClose
  pid_t child = -1;          // the print command fed by a Pipe handle
  // A Socket handle: the port's name and target for the waiting notice, and
  // how long the printer may take no byte before the notice and before the
  // write fails (0: never fails).
  std::string printerName;
  int64_t noticeMilliseconds = 0;
  int64_t stallLimitMilliseconds = 0;
  // A Pdf handle: the PCL gathers in a file of the private directory and
  // is drawn as PDF when the handle is closed, into a file or for a queue.
  std::string pclPath;    // host path of the gathered PCL
  std::string pdfTarget;  // host path of the PDF (a queue: empty)
  std::string pdfQueue;   // the CUPS queue that gets the PDF ("" default)
  bool toQueue = false;
  bool termiosSaved = false;
  struct termios savedTermios {};     // restored at close after raw mode
  std::unique_ptr<char[]> buffer;     // pending writes (made at the first write)
  size_t bufferFill = 0;              // bytes pending in buffer
  std::unique_ptr<char[]> readAhead;  // read from the host (made at first use)
  size_t readAheadFill = 0;           // bytes in readAhead
  size_t readAheadPos = 0;            // first byte of readAhead not yet taken
};

// Opens printer port `n` (1..3) for writing into `handle`: a host path
// (appending, created when missing), a print queue or a network printer.
// Returns false when it cannot be opened.
bool openPort(int n, HostHandle* handle);

// Ends the print command or network connection of a Pipe or Socket handle
// after its last byte was written and its descriptor was closed for writing.
// Returns false when the printer side failed.
bool finishPort(HostHandle* handle);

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
// Sends `bytes` to a network printer (a Socket handle). While the printer
// takes nothing for the handle's notice time the console says once that
// the run waits for it, and the run goes on waiting; when it takes nothing
// for the handle's stall limit the send gives up. Returns the bytes sent;
// fewer than `count` when the printer failed or the limit was reached.
size_t sendToPrinter(const HostHandle& handle, const char* bytes, size_t count);

// Writes all of `bytes` to the handle's descriptor without raising SIGPIPE.
// Returns the bytes written; fewer than `count` when the host refused more.
size_t writeToHost(const HostHandle& handle, const char* bytes, size_t count);

// Flushes the pending writes of every open handle (before a wait for a key
// or another program, so that the printer has every byte of the pages).
void flushAllHandles();

// Host reasons ------------------------------------------------------------------

// Records why the host refused an open or a write (shown by the program
// under its own message): `what` (a path, a host and port, "lp") and the
// system's error text for `error`, or `what` alone when `error` is 0.
void noteHostError(const std::string& what, int error);

// PDF outputs ------------------------------------------------------------------

// Makes a new file `name` of the private directory for writing (one of the
// same name is removed first; a link is never followed). Returns its
// descriptor (above the standard ones) with its host path, or -1.
int createPrivateFile(const char* name, std::string* hostPath);

// Opens a PDF output into `handle`: the PCL written to it gathers in a
// private file; finishPdf draws it into the file `pdfPath`, or, with
// `toQueue`, sends the PDF to the CUPS queue `queue` ("" the default one)
// through lp without "-o raw", so that CUPS converts it for its printer.
bool openPdfOutput(const std::string& pdfPath, bool toQueue, const std::string& queue,
                   HostHandle* handle);

// Draws the gathered PCL of a closed Pdf handle and delivers the PDF.
// Returns false (with the reason noted) when that fails.
bool finishPdf(HostHandle* handle);

// The default CUPS queue as `lpstat -d` names it, asked once; empty when
// there is none or lpstat cannot be run.
const std::string& defaultPrintQueue();
