// CUPS filter: the entry point's work. The command line CUPS gives (job
// user title copies options [file]), the job's file, the queue's paper from
// its PPD, the FOLIAN.EXE of this installation; then the run.

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cups/cups.h"
#include "cups/internal.h"
#include "dos/dos.h"

namespace {

// Where FOLIAN.EXE lies from the filter in an installed tree (the package's
// /usr/lib/cups/filter and /usr/bin, or any prefix cmake --install used).
#ifndef FOLIAN_PROGRAMS_FROM_FILTER
#define FOLIAN_PROGRAMS_FROM_FILTER "../../bin"
#endif

// Reads at most `limit` bytes of the file at `path`; empty when it cannot.
std::string readSmallFile(const char* path, size_t limit) {
  std::string text;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return text;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[8192];
    ssize_t n;
    while (text.size() < limit && (n = read(fd, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  return text;
}

// Waits, at most a second, until the reader of `logFd` (a pipe to the
// scheduler) has taken every line. The scheduler reads the filter's lines
// and sees it end by separate ways; an error line it reads after the end
// no longer becomes the job's state message, which then says only that a
// filter failed.
void waitUntilLogRead(int logFd) {
  struct stat st;
  if (fstat(logFd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  for (int i = 0; i < 200; ++i) {
    int unread = 0;
    if (ioctl(logFd, FIONREAD, &unread) != 0 || unread == 0) return;
    usleep(5000);
  }
}

bool isRunnableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string installedFolian() {
  std::string dos;
  std::string host;
  if (!dosProgramDirectory(&dos, &host)) return "";
  for (const std::string& candidate :
       {host + "/FOLIAN.EXE", host + "/" FOLIAN_PROGRAMS_FROM_FILTER "/FOLIAN.EXE"}) {
    if (isRunnableFile(candidate)) return candidate;
  }
  return "";
}

int filterMain(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job user title copies options [file]\n", argv[0]);
    return 1;
  }
  FilterJob job;
  job.title = argv[3];
  int copies = 1;
  const char* copiesEnd = argv[4] + std::strlen(argv[4]);
  if (std::from_chars(argv[4], copiesEnd, copies).ptr == copiesEnd && copies > 0) {
    job.copies = copies;
  }
  job.options = argv[5];
  if (const char* ppd = std::getenv("PPD"); ppd != nullptr && *ppd) {
    const std::string ppdText = readSmallFile(ppd, 1 << 20);
    job.ppdPaper = ppdDefaultPaper(ppdText);
    job.ppdHighlight = ppdDefaultHighlight(ppdText);
  }

  FilterSetup setup;
  // CUPS names the queue in argv[0] and the final type in the environment;
  // run by hand, the filter's own name tells (texttofolianpdf).
  const std::string self = argv[0];
  const char* finalType = std::getenv("FINAL_CONTENT_TYPE");
  setup.pdf = finalType != nullptr && *finalType
                  ? std::strcmp(finalType, "application/pdf") == 0
                  : self.size() >= 3 && self.compare(self.size() - 3, 3, "pdf") == 0;

  int input = 0;
  if (argc == 7) {
    input = open(argv[6], O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      tell(setup.logFd,
           "ERROR: Cannot open " + cupsMessageText(argv[6]) + ": " + std::strerror(errno));
      waitUntilLogRead(setup.logFd);
      return 1;
    }
  }
  int status = runFilter(job, input, setup);
  if (input != 0) close(input);
  if (status != 0) waitUntilLogRead(setup.logFd);
  return status;
}
