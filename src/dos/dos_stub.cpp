// Minimal stand-in of the DOS service layer over POSIX, until the full
// layer (case-insensitive paths, ports, buffering) replaces it.

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dos/dos.h"

namespace {

std::string hostOf(const char* path) {
  std::string p = path;
  // Any two-character drive prefix such as "C:" is dropped whatever its letter, and backslashes
  // become slashes, so "C:\DATA\A.TXT" becomes "/DATA/A.TXT".
  if (p.size() >= 2 && p[1] == ':') p = p.substr(2);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string upper = p;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // Only the whole path is compared to the printer names, after uppercasing, so "lpt2" matches but
  // "DIR/LPT2" does not.
  if (upper == "LPT1" || upper == "LPT2" || upper == "LPT3") {
    std::string var = "FOLIAN_" + upper;
    const char* v = getenv(var.c_str());
    if (v) return v;
    // Without the FOLIAN_ variable the digit is lowered by one, so LPT1 maps to /dev/lp0 and LPT3
    // to /dev/lp2.
    return std::string("/dev/lp") + static_cast<char>(upper[3] - 1);
  }
  return p;
}

}  // namespace

int16_t dosOpen(const char* path, int16_t access) {
  // Only the low two bits of access count: 0 opens for reading, 1 for writing, and 2 or 3 for
  // both.
  int flags = (access & 3) == 0 ? O_RDONLY : (access & 3) == 1 ? O_WRONLY : O_RDWR;
  int fd = open(hostOf(path).c_str(), flags);
  // A descriptor above 32767 cannot be returned as an int16_t handle, so it is reported as -1.
  return fd < 0 || fd > 32767 ? -1 : static_cast<int16_t>(fd);
}
int16_t dosCreate(const char* path, uint16_t) {
  int fd = open(hostOf(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  return fd < 0 ? -1 : static_cast<int16_t>(fd);
}
int16_t dosClose(int16_t handle) { return close(handle) == 0 ? 0 : -1; }
int32_t dosRead(int16_t handle, void* buffer, uint16_t count) {
  ssize_t n = read(handle, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}
int32_t dosWrite(int16_t handle, const void* buffer, uint16_t count) {
  if (handle < 0) return -1;
  ssize_t n = write(handle, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}
// Any unlink failure returns 2, and success returns 0.
int16_t dosDelete(const char* path) { return unlink(hostOf(path).c_str()) == 0 ? 0 : 2; }
int32_t dosSeek(int16_t handle, int32_t offset, int16_t origin) {
  off_t r = lseek(handle, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
  return r < 0 ? -1 : static_cast<int32_t>(r);
}
int16_t dosGetFileTime(int16_t handle, uint16_t* date, uint16_t* time) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -1;
  packDosDateTime(st.st_mtime, date, time);
  return 0;
}
int16_t dosSetFileTime(int16_t, uint16_t, uint16_t) { return 0; }
int16_t dosSetDeviceInfo(int16_t, uint16_t) { return 0; }
bool dosSameFile(const char*, const char*) { return false; }

// The pattern is split at its last slash; with no slash the search runs in the working directory.
// Names are matched ignoring case, names starting with '.' and anything that is not a regular file
// are skipped, and the names are sorted before the first one is handed out.
int16_t dosFindFirst(const char* pattern, FindRecord* record, uint16_t) {
  std::string host = hostOf(pattern);
  size_t slash = host.rfind('/');
  std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  std::string pat = slash == std::string::npos ? host : host.substr(slash + 1);
  record->matches.clear();
  record->nextMatch = 0;
  record->searchDir = dir;
  DIR* d = opendir(dir.c_str());
  if (!d) return 3;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (fnmatch(pat.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    struct stat st;
    if (stat((dir + "/" + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    record->matches.push_back(e->d_name);
  }
  closedir(d);
  std::sort(record->matches.begin(), record->matches.end());
  // Returns 18 when nothing matched, otherwise the result of dosFindNext, which fills in the first
  // name.
  return record->matches.empty() ? 18 : dosFindNext(record);
}
int16_t dosFindNext(FindRecord* record) {
  // Each call takes the next sorted name, and 18 means the list is used up.
  if (record->nextMatch >= record->matches.size()) return 18;
  record->name = record->matches[record->nextMatch++];
  struct stat st;
  if (stat((record->searchDir + "/" + record->name).c_str(), &st) == 0) {
    packDosDateTime(st.st_mtime, &record->date, &record->time);
    record->size = static_cast<uint32_t>(st.st_size);
  }
  return 0;
}
int16_t dosGetCurrentDir(int16_t drive, std::string* directory) {
  // Only drives 0 and 3 are answered; any other drive, or a getcwd failure, returns 15.
  if (drive != 0 && drive != 3) return 15;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return 15;
  std::string d = buf + 1;
  std::replace(d.begin(), d.end(), '/', '\\');
  *directory = d;
  return 0;
}
int16_t dosGetCurrentDrive() { return 2; }
const std::string& dosPrivateDir() {
  // Always empty, and shared by every caller for the whole run.
  static std::string dir;
  return dir;
}
void dosRemovePrivateDir() {}

void dosGetDate(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* weekday) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  // Each output pointer may be null, and its field is then skipped; weekday follows tm_wday, where
  // 0 is Sunday.
  if (year) *year = static_cast<uint16_t>(t.tm_year + 1900);
  if (month) *month = static_cast<uint16_t>(t.tm_mon + 1);
  if (day) *day = static_cast<uint16_t>(t.tm_mday);
  if (weekday) *weekday = static_cast<uint16_t>(t.tm_wday);
}
void dosGetTime(uint16_t* hour, uint16_t* minute, uint16_t* second, uint16_t* hundredths) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  if (hour) *hour = static_cast<uint16_t>(t.tm_hour);
  if (minute) *minute = static_cast<uint16_t>(t.tm_min);
  if (second) *second = static_cast<uint16_t>(t.tm_sec);
  // The host clock is read only to whole seconds here, so hundredths is always 0.
  if (hundredths) *hundredths = 0;
}
void unpackDosDate(uint16_t date, uint16_t* year, uint16_t* month, uint16_t* day) {
  // Bits 9 to 15 hold years since 1980, bits 5 to 8 the month and bits 0 to 4 the day; 33 unpacks
  // to year 1980, month 1, day 1.
  if (year) *year = static_cast<uint16_t>((date >> 9) + 1980);
  if (month) *month = (date >> 5) & 15;
  if (day) *day = date & 31;
}
void unpackDosTime(uint16_t time, uint16_t* hour, uint16_t* minute, uint16_t* second) {
  if (hour) *hour = time >> 11;
  if (minute) *minute = (time >> 5) & 63;
  // The field holds seconds halved, so a stored 29 gives 58.
  if (second) *second = static_cast<uint16_t>((time & 31) * 2);
}
void packDosDateTime(int64_t hostTime, uint16_t* date, uint16_t* time) {
  time_t t = static_cast<time_t>(hostTime);
  struct tm tm;
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  // Years before 1980 cannot be packed, so the result is the lowest value: year field 0, month 1,
  // day 1, time 0.
  if (year < 1980) {
    *date = (1 << 5) | 1;
    *time = 0;
    return;
  }
  *date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}
// Only ASCII a to z are changed; the return value is the string's length.
int upcaseInPlace(char* text) {
  int n = 0;
  for (; text[n]; ++n)
    if (text[n] >= 'a' && text[n] <= 'z') text[n] = static_cast<char>(text[n] - 32);
  return n;
}
int dosWaitKey() {
  // stdout is flushed first so that a pending prompt is visible before the wait; the result is -1
  // at end of input or on error.
  fflush(stdout);
  unsigned char c;
  return read(0, &c, 1) == 1 ? c : -1;
}
// Characters beyond size - 1 are dropped, but the rest of the line is still read; size must be at
// least 1.
int dosReadLine(char* line, size_t size) {
  fflush(stdout);
  size_t n = 0;
  int c;
  bool any = false;
  while ((c = getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n + 1 < size) line[n++] = static_cast<char>(c);
  }
  line[n] = '\0';
  // A trailing carriage return is removed, so "AB\r\n" gives "AB" and a result of 2.
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
  // Returns -1 only when input ended before any character was read; an empty line gives 0.
  return any ? static_cast<int>(n) : -1;
}
const char* dosGetEnv(const char* name) { return getenv(name); }
int dosExec(const char*, const char*) { return -1; }
bool dosHostPath(const char* path, std::string* hostPath) {
  *hostPath = hostOf(path);
  return true;
}
