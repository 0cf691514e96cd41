// The converter's output files, checked against its input before they are
// emptied.

#include "render/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileIdentity identityOf(FILE* file) {
  FileIdentity identity;
  struct stat status;
  // Only a regular file can be overwritten by mistake: two ends of one
  // terminal or pipe are not the same file.
  if (file != nullptr && fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.known = true;
  }
  return identity;
}

FILE* createOutputFile(const std::string& path, const FileIdentity& input, std::string* error,
                       bool* isInput) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = "cannot create " + path;
    return nullptr;
  }
  struct stat status;
  bool known = fstat(fd, &status) == 0;
  bool same = known && input.known && status.st_dev == input.device && status.st_ino == input.inode;
  if (same) {
    close(fd);
    *error = "the output " + path + " is the input; give it another name";
    if (isInput != nullptr) *isInput = true;
    return nullptr;
  }
  FILE* file = nullptr;
  // Only a regular file is emptied: a device or a pipe takes the bytes as they come.
  if (!known || !S_ISREG(status.st_mode) || ftruncate(fd, 0) == 0) file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    *error = "cannot create " + path;
  }
  return file;
}
