// CUPS filter, inside: the child FOLIAN.EXE and the filter's writes, shared
// by the run and the entry point.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Writes all of `size` bytes to `fd`. Returns false with errno set when
// the descriptor refuses them.
bool writeAll(int fd, const char* bytes, size_t size);

// Writes `line` and a line end to `logFd` (CUPS's messages). Returns false
// when it cannot.
bool tell(int logFd, const std::string& line);

// The environment FOLIAN runs with: PATH, and TMPDIR and TZ when the filter
// has them; nothing else of the filter's own.
std::vector<std::string> folianEnvironment();

// A FOLIAN.EXE running for the filter.
struct Child {
  pid_t pid = -1;
  int output = -1;   // its standard output
  int console = -1;  // its standard error
};

// Starts `argv[0]` with `argv` and `environment`, its standard input
// `inputFd`, its standard output and error on pipes to this process, no
// other descriptor (CUPS's back and side channels stay here), and every
// signal as it is by default. Returns 0, else the errno of the failure.
int startChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int inputFd, Child* child);

// Waits for the child `pid`. Returns its exit status, or 128 + the
// signal that ended it (that signal also in `*signal`, else 0), or -1.
int waitChild(pid_t pid, int* signal);
