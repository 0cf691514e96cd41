// Fuzz harness support: scratch directory, module resets and the inputs
// split into arguments.

#include "fuzz_support.h"

#include <ftw.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/dos.h"
#include "driver/driver.h"
#include "engine/engine.h"
#include "files/files.h"
#include "highlight/highlight.h"
#include "output/output.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

std::string scratchPath;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

void removeScratchDir() {
  if (scratchPath.empty()) return;
  if (chdir("/") != 0) return;
  nftw(scratchPath.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void closeHandle(int16_t* handle) {
  if (*handle > 0) dosClose(*handle);
  *handle = -1;
}

}  // namespace

namespace {

// A directory in memory for the files of the inputs: a file written and
// replaced on a disk file system is flushed to the disk when it is closed,
// which made every input wait for the disk. /dev/shm when it is a memory
// file system we may write, else TMPDIR or /tmp.
std::string scratchParent() {
  struct statfs fs;
  if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

const std::string& enterScratchDir(const char* label) {
  if (!scratchPath.empty()) return scratchPath;
  const std::string parent = scratchParent();
  // The program's own private directories (the duplex spool files) go
  // there too.
  setenv("TMPDIR", parent.c_str(), 1);
  std::string pattern = parent + "/folian-fuzz-" + label + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr || chdir(name.data()) != 0) {
    std::perror("folian fuzz: scratch directory");
    std::abort();
  }
  scratchPath = name.data();
  std::atexit(removeScratchDir);
  return scratchPath;
}

void writeHostFile(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path);
    std::abort();
  }
}

std::string readHostFile(const char* path) {
  std::string content;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return content;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
  std::fclose(f);
  return content;
}

void resetProgramState() {
  listReleaseSlots();
  // A run that ended early (a refusal, a failed macro download, or the
  // option reader and the reconciliation called on their own) may leave
  // the input, the output, the header file or the buffers behind.
  closeHandle(&settings.inputHandle);
  if (settings.outputHandle > 0) closeOutput();
  if (engine.textBuffer != nullptr || engine.lineBuffer != nullptr) releaseEngineBuffers();
  // The highlighter's definitions stay loaded: they are the same for
  // every run; each file starts its own state.
  releaseHighlightedText();
  if (settings.headerFileHandle > 0) dosClose(settings.headerFileHandle);

  resetFileLists();
  resetSettings();
  resetEngine();
  resetOutput();
  resetTemplates();
}

std::vector<std::string> splitInput(const uint8_t* data, size_t size, char separator) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  return pieces;
}

ArgumentVector::ArgumentVector(const char* program, const std::vector<std::string>& words) {
  storage.emplace_back(program, program + std::strlen(program) + 1);
  for (const std::string& w : words) {
    // A host argument is a C string: it ends at its first NUL.
    storage.emplace_back(w.c_str(), w.c_str() + std::strlen(w.c_str()) + 1);
  }
  for (std::vector<char>& s : storage) pointers.push_back(s.data());
  pointers.push_back(nullptr);
}
