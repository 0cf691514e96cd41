// DOS service layer: the one place both programs reach the host for files,
// directories, the clock, the keyboard and other programs. Everything above
// it speaks DOS: paths with drive letters and backslashes, 16-bit handles,
// packed dates and times. This is the only code that includes OS headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Access codes of dosOpen.
constexpr int16_t kDosRead = 0;
constexpr int16_t kDosWrite = 1;
constexpr int16_t kDosReadWrite = 2;

// DOS error codes the callers may see.
constexpr int16_t kDosFileNotFound = 2;
constexpr int16_t kDosPathNotFound = 3;
constexpr int16_t kDosAccessDenied = 5;
constexpr int16_t kDosInvalidDrive = 15;
constexpr int16_t kDosNoMoreFiles = 18;

// Device information word of the raw-mode request: a device (bit 7) in raw,
// binary mode (bit 5).
constexpr uint16_t kDosRawDevice = 0x00A0;

// The record of a directory search. The caller owns it and passes the same
// record to dosFindFirst and every following dosFindNext.
struct FindRecord {
  // Search state (DOS keeps it in the record's first 21 bytes): the host
  // names that matched, in byte order, and the next one to hand out.
  std::string searchDir;  // host directory searched
  std::vector<std::string> matches;
  size_t nextMatch = 0;
  uint8_t attribute = 0;
  uint16_t time = 0;  // packed DOS time of the file found
  uint16_t date = 0;  // packed DOS date of the file found
  uint32_t size = 0;  // low 32 bits of the file size
  std::string name;   // the host name found, in full (no 8.3 shortening)
};

// Files ---------------------------------------------------------------------

// Opens an existing file with access 0 read, 1 write, 2 read and write
// (only the low 3 bits count). The printer ports LPT1 to LPT3 are devices
// that the printers room opens (printers/printers.h): here they open
// nothing, and a file of such a name is never made. A directory is not
// opened. A file of the private directory (named by the path
// dosPrivateDir gave) is reached through the directory's descriptor.
// Returns a handle (5 or more: 0 to 4 are DOS's standard devices), or -1
// on failure. Every handle still open is flushed and closed when the
// program ends.
int16_t dosOpen(const char* path, int16_t access);

// Opens a file to read whose content must be a file's (a file to print,
// the macro file, the header file): without waiting, so that a FIFO put in
// its place does not hold the run, and only when the host says it is a
// regular file once open. Returns a handle, -1 when it cannot be opened,
// or kDosNotRegular (nothing left open) when it is anything else.
constexpr int16_t kDosNotRegular = -2;
int16_t dosOpenRegular(const char* path);

// Opens the output file for writing without emptying it. The directories
// of `path` are found as every path is (case ignored); the file is the
// host file of exactly the last name given: made with that name when
// missing, never one whose name differs only in case. A symbolic link is
// followed only when it belongs to the user running the program or to
// root (another user's link in a shared directory is refused). A regular
// file is locked for the run: a second run waits until the first ends.
// Returns a handle or -1.
int16_t dosOpenOutput(const char* path);

// The same for a host path (a file or device a printer port names): a
// link of another user is not followed, a regular file is locked for as
// long as the handle is open, and nothing is emptied. `append`: every
// write goes to the end; `create`: a missing file is made. Returns a
// handle or -1, the reason noted for dosLastHostError.
int16_t dosOpenHostOutput(const std::string& hostPath, bool append, bool create);

// Moves the console to standard error: from now on everything the program
// prints goes there, and the standard output it was started with is kept
// for dosOpenStandardOutput. Returns false when it cannot.
bool dosConsoleToStandardError();

// A handle for writing to the standard output the program was started
// with (after dosConsoleToStandardError), or -1.
int16_t dosOpenStandardOutput();

// Empties an open file (after the checks that it may be written).
// Returns 0, or -1.
int16_t dosEmptyFile(int16_t handle);

// The host identity (device and inode) of an open handle, or of the file a
// DOS path names when read (links followed). Each returns false, with
// nothing stored, when it cannot tell.
struct DosFileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const DosFileId&) const = default;
};
bool dosHandleId(int16_t handle, DosFileId* id);
bool dosPathId(const char* path, DosFileId* id);

// Creates a file, or empties an existing one, for writing. `attributes` are
// DOS attribute bits (0 = normal, bit 0 read-only). A port name makes no
// file and opens nothing. Returns a handle or -1.
int16_t dosCreate(const char* path, uint16_t attributes);

// Writes out what a handle gathered. Returns 0, or -1 when the handle is
// not open or when this or an earlier write of it failed.
int16_t dosFlush(int16_t handle);

// Flushes and closes a handle. Returns 0, or -1 when the handle is not open
// or when a buffered write, the flush or the close failed.
int16_t dosClose(int16_t handle);

// Closes a handle whose output must not be delivered (an output refused
// after it was opened): what it gathered is dropped, and its device is
// finished as failed, so that a print command submits nothing and a file
// nothing reached is left as it was.
void dosAbandon(int16_t handle);

// Reads up to `count` bytes, after writing out what this handle gathered.
// Returns the bytes read, 0 at the end of the file, -1 on failure (also for
// a handle opened for writing only).
int32_t dosRead(int16_t handle, void* buffer, uint16_t count);

// Writes `count` bytes. Writes are buffered per handle; an error of the
// host write is reported by the write that meets it (fewer bytes or -1)
// when it happens at once, and by dosClose when it comes from a flush.
// Once a write failed, every later write of the handle gives -1. Returns
// the bytes taken, or -1 on failure (also for a handle opened for reading).
int32_t dosWrite(int16_t handle, const void* buffer, uint16_t count);

// Deletes a file. Returns 0, or a DOS error code: 2 for a missing file, 3
// for a missing directory or another drive, 5 for a directory or a port.
int16_t dosDelete(const char* path);

// Moves the file pointer (after writing out what the handle gathered):
// origin 0 start, 1 current position, 2 end. Returns the new position from
// the start, or -1 (also for a position before the start).
int32_t dosSeek(int16_t handle, int32_t offset, int16_t origin);

// The packed date and time of an open file. Returns 0, or -1 with nothing
// stored.
int16_t dosGetFileTime(int16_t handle, uint16_t* date, uint16_t* time);

// Sets the modification time of an open file from a packed date and time
// (local time), after flushing its pending writes. Returns 0, or -1 when the
// flush fails or a field is out of range (month 13, February 30 ...).
int16_t dosSetFileTime(int16_t handle, uint16_t date, uint16_t time);

// Commits a file (function 68h): writes out what the handle gathered and
// has the host put the file's data and date on the disk (fsync). Returns 0,
// or -1 when the handle is not open or the write or the sync fails.
int16_t dosCommitFile(int16_t handle);

// Set device information (IOCTL 4401h). On a terminal the raw bit switches
// output processing off; elsewhere nothing changes. Returns 0, or -1 for a
// handle that is not open.
int16_t dosSetDeviceInfo(int16_t handle, uint16_t info);

// True when both DOS paths name the same existing host file (the same
// device and inode), whatever their spelling.
bool dosSameFile(const char* pathA, const char* pathB);

// Directories ---------------------------------------------------------------

// Starts a search for regular files matching `pattern` ("*", "?", a final
// ".*" also matching names without a dot; case ignored). Hidden host names
// (beginning with ".") are found only by a name without wildcards;
// anything but regular files is never found.
// Matches come in byte order of the host names. The attribute bits are not
// looked at. Returns 0 with the first match in `record`, else a DOS error
// code (18 when nothing matches, 3 for a missing directory or another
// drive).
int16_t dosFindFirst(const char* pattern, FindRecord* record, uint16_t attributes);

// The next match of the search in `record`. Returns 0, or 18 when no more.
int16_t dosFindNext(FindRecord* record);

// The current directory of `drive` (0 default, 3 = C:) without drive and
// without a leading backslash, empty at the root, of any length. Returns 0,
// 15 for any other drive, 3 when the host cannot tell it.
int16_t dosGetCurrentDir(int16_t drive, std::string* directory);

// The current drive, 0 = A: always 2 (C:).
int16_t dosGetCurrentDrive();

// A private directory for this run's temporary files (mode 0700 under
// TMPDIR or /tmp), made on first use and removed with its contents when the
// program ends. Returns its DOS path without a trailing backslash, or an
// empty text when it cannot be made.
const std::string& dosPrivateDir();

// Removes the private directory now (it is also removed at exit).
void dosRemovePrivateDir();

// Files of the private directory, named without a directory and reached
// through the directory's descriptor kept from its creation, so that a
// directory renamed and replaced behind the run is never written.
// dosCreatePrivate makes a new file (one of the same name is removed
// first; a link is never followed) for writing; dosOpenPrivate opens one
// for reading; dosDeletePrivate removes one (0, or a DOS error code).
// The first two return a handle, or -1 (also when there is no private
// directory).
int16_t dosCreatePrivate(const char* name);
int16_t dosOpenPrivate(const char* name);
int16_t dosDeletePrivate(const char* name);
// Makes every signal that would end the program (INT, TERM, HUP, QUIT,
// USR1, USR2, ALRM, XCPU, XFSZ) stop the run at once: the programs started
// with dosStartProgram and not yet waited for (the print commands of open
// ports) are ended so that none submits a part of a job, the private
// directory is removed with its files, the console says "Run Stopped By
// SIGxxx" on a line of its own, and the program ends with status 128 + the
// signal number. What is still gathered for the output is dropped. A signal
// ignored at start-up stays ignored.
void dosCatchStopSignals();

// Clock and dates -----------------------------------------------------------

// The host's local date; any result place may be null.
void dosGetDate(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* weekday);

// The host's local time; any result place may be null.
void dosGetTime(uint16_t* hour, uint16_t* minute, uint16_t* second, uint16_t* hundredths);

// Splits a packed DOS date; any result place may be null.
void unpackDosDate(uint16_t date, uint16_t* year, uint16_t* month, uint16_t* day);

// Splits a packed DOS time (seconds are twice the stored value); any result
// place may be null.
void unpackDosTime(uint16_t time, uint16_t* hour, uint16_t* minute, uint16_t* second);

// Packs a host time (seconds since the epoch) into a DOS date and time in
// local time, clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
void packDosDateTime(int64_t hostTime, uint16_t* date, uint16_t* time);

// Text ----------------------------------------------------------------------

// Upper-cases "a".."z" in place; every other byte stays. Returns the length.
int upcaseInPlace(char* text);

// Console and keyboard ------------------------------------------------------

// Waits for one key without echo: one key on a terminal (no Enter needed;
// the terminal's settings are put back), else one byte of standard input.
// Standard output and the gathered writes of every handle are flushed
// first, so that the printer has all pages sent so far. Returns the key
// (0..255), or -1 at the end of the input or on a closed standard input
// (nothing is waited for).
int dosWaitKey();

// Reads one line of standard input without its line end ("\n", and a "\r"
// just before it) into `line`: at most `size` - 1 bytes kept, the rest of a
// longer line skipped. Standard output and the gathered writes are flushed
// first. Returns the length, or -1 at the end of the input when nothing was
// read.
int dosReadLine(char* line, size_t size);

// True when the console (standard output, or standard error after /O-) is
// a terminal; decided at the first call.
bool dosConsoleIsTerminal();

// Sets the answer of dosConsoleIsTerminal: 1 a terminal, 0 not, -1 ask the
// host again (test fixtures).
void dosSetConsoleTerminal(int terminal);

// From now on a key wait reads the terminal (/dev/tty) instead of standard
// input, which was taken as text to print; with no terminal a key wait
// goes on at once, as at the end of the input.
void dosKeysFromTerminal();

// Text that is not a file on disk --------------------------------------------

// True when standard input holds text to print: a pipe, FIFO or socket
// that gives at least one byte (kept for the copy), or a regular file with
// at least one byte left. A terminal, /dev/null or an empty input give
// false. Looks once; later calls give the same answer.
bool dosStandardInputHasText();

// True when the DOS path names an existing host file that is neither a
// regular file nor a directory (a FIFO, a device, a socket, or a link to
// one): such text is printed from a copy.
bool dosIsSpecialFile(const char* path);

// Why the DOS path names no file that can be printed, in the host's words
// ("No such file or directory", "Is a directory", "Permission denied",
// "not a regular file"); empty when it names a regular file that can be
// read (or a port).
std::string dosFileProblem(const char* path);

// Copies standard input (`path` null) or the FIFO or device at `path` into
// a new file of the private directory, reading to its end; a FIFO whose
// writer has not come within five seconds gives no text. The copy takes at
// most the input limit (dosInputLimit) and at most what the private
// directory's file system has free. Afterwards a key wait reads the
// terminal when standard input was copied. Returns 0 with the copy's DOS
// path and the date and time of now; kDosCannotKeep (the reason noted for
// dosLastHostError, without the input's name: "larger than the input limit
// of 2147483648 bytes (FOLIAN_MAX_INPUT)") when the input was read but
// could not be kept whole: larger than the limit or the free space, a
// write or a read that failed; else another DOS error code. A partial copy
// is removed.
constexpr int16_t kDosCannotKeep = 29;  // DOS's "write fault"
int16_t dosCopyInput(const char* path, std::string* copyPath, uint16_t* date, uint16_t* time);

// The input limit: the most bytes dosCopyInput keeps of one input. Set by
// dosSetInputLimit, else by the environment variable FOLIAN_MAX_INPUT,
// else 2 GiB. Returns false, with the reason noted for dosLastHostError,
// when FOLIAN_MAX_INPUT is set but not a size.
constexpr uint64_t kDosDefaultInputLimit = uint64_t{2} << 30;
bool dosInputLimit(uint64_t* bytes);

// Sets the input limit for the rest of the run (a command-line option);
// it takes the place of FOLIAN_MAX_INPUT.
void dosSetInputLimit(uint64_t bytes);

// Reads a size: decimal digits with an optional K, M or G (any case; times
// 1024, 1024^2, 1024^3). Returns false for anything else, for 0 and for a
// size beyond 2^62 bytes.
bool dosParseSize(const char* text, uint64_t* bytes);

// True when a command-line argument beginning with "/" is a host path
// rather than an option: it names an existing file or directory (other
// than "/" itself), or it is
// a pattern ("*", "?" in its last component) whose directory, other than
// the root, exists.
bool dosIsHostFileSpec(const char* argument);

// The directory of the running program's own executable, as a DOS path
// and as the host names it. Returns false when the host cannot tell.
bool dosProgramDirectory(std::string* dosPath, std::string* hostPath);

// Why the host refused the last open or write of a file, port, print
// command or network printer that failed, as one line ("/dev/lp0: No such
// file or directory", "lp ended with status 1", "192.0.2.1 port 9100:
// Connection refused"); empty when nothing was recorded.
const std::string& dosLastHostError();

// The host path of the file open as `handle`, or false.
bool dosHandleHostPath(int16_t handle, std::string* hostPath);

// Records why the host refused an open or a write, for dosLastHostError:
// `what` (a path, a host and port, "lp") and the system's error text for
// `error`, or `what` alone when `error` is 0. The printers room reports its
// failures here too.
void dosNoteHostError(const std::string& what, int error);

// Environment and programs --------------------------------------------------

// The value of an environment variable, or null.
const char* dosGetEnv(const char* name);

// Runs a program and waits for it, after flushing standard output and the
// gathered writes of every handle. A name with a directory (or drive) is a
// DOS path; one without is looked for in the working directory, then along
// PATH, ignoring case. It gets its own name as first argument and
// `argument` as the second, one argument, never through a shell. Returns
// its exit status, -1 when it cannot be started, 128 + the signal number
// when a signal ended it. A stop of the run ends it too.
int dosExec(const char* program, const char* argument);

// Where a started program's standard input or output goes: a descriptor
// of the caller's (close-on-exec; the program gets it as 0 or 1), or one
// of these.
constexpr int kDosNullStream = -1;     // /dev/null
constexpr int kDosInheritStream = -2;  // the caller's own

// A program to start: `args` its arguments, args[0] the name it gets;
// `path` the host file to run, or empty to look for args[0] along PATH.
struct DosProgram {
  std::vector<std::string> args;
  std::string path;
  int input = kDosNullStream;
  int output = kDosNullStream;
  int error = kDosInheritStream;
  // Its whole environment ("NAME=value"), when it does not take the
  // caller's.
  bool ownEnvironment = false;
  std::vector<std::string> environment;
  // Every signal as it is by default, also one the caller ignores (else an
  // ignored signal, as under nohup, stays ignored in the program too).
  bool defaultSignals = false;
};

// Every program the programs run (dosExec, the print commands, lpstat,
// dpkg-query, the CUPS filter's FOLIAN.EXE) is started here: directly,
// never through a shell, with no blocked signals and no descriptor but its
// standard input, output and error, after standard output and the
// gathered writes of every handle are flushed. Until it is waited for or
// let finish, a stop of the run ends it first (see dosCatchStopSignals),
// so that a print command whose input is cut short never takes it for a
// whole job. Returns its process id, or -1 with errno set and the reason
// noted for dosLastHostError.
int32_t dosStartProgram(const DosProgram& program);

// A started program whose input is complete (a print command that has the
// whole job) is left to finish when the run is stopped.
void dosLetProgramFinish(int32_t process);

// Waits for a started program. Returns its exit status, 128 + the number
// of the signal that ended it (that number also in `*signal`, which is
// else 0), or -1 when it cannot be waited for.
int dosWaitProgram(int32_t process, int* signal = nullptr);

// Ends a started program at once and waits for it: SIGTERM (a print
// command so told cancels its job), after a grace time SIGKILL.
void dosEndProgram(int32_t process);

// Devices above the layer --------------------------------------------------

// Navigation of a document a device draws from the PCL (a PDF's outline and
// links), placed where the bytes written so far end.
struct DosNavigation {
  enum class Kind : uint8_t {
    Destination,   // the page drawn there (or the next) is named `name`
    OutlineEntry,  // an outline entry `title` (UTF-8) leading to `name`
    LinkRow,       // a link to `name` over `columns` characters of the row
                   // at the cursor
  };
  Kind kind = Kind::Destination;
  std::string name;  // letters and digits
  std::string title;
  double columns = 0;
};

// A destination of a handle's bytes that the layer does not write itself:
// a print command, a network printer, a PDF drawn as it is written. The
// printers room implements it; the handle gathers the writes as for a
// file and hands them on in blocks.
class DosDevice {
 public:
  virtual ~DosDevice() = default;
  // Takes `count` more bytes. Returns false when the device failed (with
  // its reason noted by dosNoteHostError); nothing more is sent to it.
  virtual bool write(const char* bytes, size_t count) = 0;
  // Ends the output after its last byte. `failed` tells that a write
  // failed or was refused: what was sent is then not a whole job (a print
  // command must not submit it). Returns false when the device failed.
  virtual bool finish(bool failed) = 0;
  // Takes `navigation` after the bytes written so far. Returns false when
  // the device draws no document that holds it (the default).
  virtual bool navigate(const DosNavigation& /*navigation*/) { return false; }
};

// Files `device` as a handle for writing. Returns the handle, or -1.
// Closing the handle (or the end of the program) finishes the device.
int16_t dosOpenDevice(std::unique_ptr<DosDevice> device);

// From now on the writes of the file handle `handle` go to `device`; the
// handle keeps its descriptor (its identity for dosHandleId, and its lock)
// and closes it after the device is finished. Returns false (the device
// dropped) for a handle that is not an open file handle.
bool dosAttachDevice(int16_t handle, std::unique_ptr<DosDevice> device);

// Hands `navigation` to the device of `handle` after the bytes written to
// the handle so far. Returns false (nothing kept) for a handle without a
// device, a failed one, or a device that draws no document.
bool dosNavigate(int16_t handle, const DosNavigation& navigation);

// A new descriptor of the open file handle `handle` (close-on-exec, above
// the standard ones), for a device that writes through it; -1 on failure.
int dosDuplicateDescriptor(int16_t handle);

// Writes all of `bytes` to the host descriptor `fd` (a pipe to a print
// command) without raising SIGPIPE. Returns the bytes written; fewer when
// the host refused more, with the reason noted as `what`.
size_t dosWriteDescriptor(int fd, const char* bytes, size_t count, const std::string& what);

// The user's files --------------------------------------------------------------

// The host directory of the user's settings: $XDG_CONFIG_HOME/folian when
// XDG_CONFIG_HOME is an absolute path, else ~/.config/folian (HOME, or the
// password database when HOME is not an absolute path). Returns false when
// neither is known. The directory need not exist.
bool dosUserConfigDir(std::string* hostDir);

// Reads the file `name` of the user's settings directory into `text`.
// Returns 1 when it was read; 0 when there is none; -1 (the reason in
// dosLastHostError) when it cannot be read, is not a regular file, or is
// longer than `limit` bytes. Never waits (a FIFO there is refused).
int dosReadUserFile(const char* name, size_t limit, std::string* text);

// Writes `text` as the file `name` of the user's settings directory, made
// (mode 0700, with the configuration home) when missing. The directory must
// belong to the user (a link to it is followed only when it is the user's
// or root's). The text goes whole into a new file there, synced, then
// renamed over the old one, so that a reader finds the old file or the new
// one and a link planted in its place is replaced, never followed.
// `hostPath` receives the file's path. Returns false with the reason in
// dosLastHostError.
bool dosWriteUserFile(const char* name, const std::string& text, std::string* hostPath);

// True when the user running the program may write the host file
// `hostPath` (by the effective ids, as an open would be judged).
bool dosMayWrite(const std::string& hostPath);

// The Debian package(s) whose files include the host file `hostPath`
// (under its own name, its resolved name, and their /usr-merged aliases),
// as dpkg's database says through dpkg-query ("folian"); empty when none
// does or dpkg-query cannot be run.
std::string dosOwningPackage(const std::string& hostPath);

// Host paths ----------------------------------------------------------------

// Resolves a DOS path to a host path, component by component ignoring
// case (an exact match first, else the first match in byte order); a last
// component that does not exist keeps its spelling. Leading components
// that equal, ignoring case, the leading names of the working directory
// are taken as the host names them, so that the part of a path that comes
// from the working directory is the directory the process is in (the
// program's paths are upper-cased). A relative path stays relative to the working directory.
// Returns false for a path on another drive than C: or with a missing directory. Port names are not
// mapped.
bool dosHostPath(const char* path, std::string* hostPath);
