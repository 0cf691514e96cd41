// DOS service layer: the printer ports LPT1 to LPT3. Port n reaches the
// host path in FOLIAN_LPTn, else /dev/lp0 to /dev/lp2; the PCL stream is
// appended there unchanged.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "dos/dos_host.h"

int portNumber(const char* path) {
  if (!path) return 0;
  bool lpt = (path[0] == 'L' || path[0] == 'l') && (path[1] == 'P' || path[1] == 'p') &&
             (path[2] == 'T' || path[2] == 't');
  if (!lpt || path[3] < '1' || path[3] > '3' || path[4] != '\0') return 0;
  return path[3] - '0';
}

std::string portTarget(int n) {
  std::string variable = "FOLIAN_LPT" + std::to_string(n);
  const char* value = std::getenv(variable.c_str());
  if (value && *value) return value;
  return "/dev/lp" + std::to_string(n - 1);
}

bool openPort(int n, HostHandle* handle) {
  std::string target = portTarget(n);
  // A port is written, never emptied: a printer device, or a file that
  // collects the jobs of several runs.
  int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  handle->fd = fd;
  handle->kind = HandleKind::File;
  return true;
}

bool finishPort(HostHandle* handle) { return close(handle->fd) == 0; }
