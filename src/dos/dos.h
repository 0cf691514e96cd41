// DOS service layer: the one place both programs reach the host for files,
// directories, the clock, the keyboard and other programs. Everything above
// it speaks DOS: paths with drive letters and backslashes, 16-bit handles,
// packed dates and times. This is the only code that includes OS headers.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Opens an existing file (or the printer ports LPT1 to LPT3) with access
// 0 read, 1 write, 2 read and write (only the low 3 bits count). A port is
// opened for writing and appending; a file named by FOLIAN_LPTn is created
// when missing, a missing /dev/lpN is not; read access to a port fails. A directory is not opened.
// Returns a handle (5 or more: 0 to 4 are DOS's standard devices), or -1 on failure. Every handle
// still open is flushed and closed when the program ends.
int16_t dosOpen(const char* path, int16_t access);

// Creates a file, or empties an existing one, for writing. `attributes` are
// DOS attribute bits (0 = normal, bit 0 read-only). A port name opens the
// port as dosOpen does, without emptying it. Returns a handle or -1.
int16_t dosCreate(const char* path, uint16_t attributes);

// Flushes and closes a handle. Returns 0, or -1 when the handle is not open
// or when a buffered write, the flush or the close failed.
int16_t dosClose(int16_t handle);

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
// (beginning with ".") and anything but regular files are never found.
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

// Makes INT, TERM and HUP stop the run at once: the print commands of
// open ports are ended so that none submits a part of a job, the private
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

// Environment and programs --------------------------------------------------

// The value of an environment variable, or null.
const char* dosGetEnv(const char* name);

// Runs a program and waits for it, after flushing standard output and the
// gathered writes of every handle. A name with a directory (or drive) is a
// DOS path; one without is looked for in the working directory, then along
// PATH, ignoring case. It gets its own name as first argument and
// `argument` as the second, one argument, never through a shell. Returns
// its exit status, -1 when it cannot be started, 128 + the signal number
// when a signal ended it.
int dosExec(const char* program, const char* argument);

// Host paths ----------------------------------------------------------------

// Resolves a DOS path to a host path, component by component ignoring
// case (an exact match first, else the first match in byte order); a last
// component that does not exist keeps its spelling. A relative path stays
// relative to the working directory. Returns false for a path on another
// drive than C: or with a missing directory. Port names are not mapped.
bool dosHostPath(const char* path, std::string* hostPath);
