// Fuzz harness support: a scratch working directory per target, the reset
// of every module between inputs, and the inputs split into arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Creates a fresh directory in memory (under /dev/shm when it is a memory
// file system, else under TMPDIR or /tmp), makes it the working directory
// and TMPDIR of the code under test, and removes it with its contents when
// the process ends. Returns its host path.
const std::string& enterScratchDir(const char* label);

// Writes `size` bytes to the host file `path` (created or emptied).
// Aborts when the file cannot be written: the harness cannot go on.
void writeHostFile(const char* path, const uint8_t* data, size_t size);

// Reads the whole host file `path`; empty when missing.
std::string readHostFile(const char* path);

// Brings every module back to its start-up state: frees the texts held in
// the five list slots, closes the files and releases the buffers a run
// left open or held, and calls the module reset functions.
void resetProgramState();

// Splits `data` at every `separator` byte into NUL-terminated texts
// (the pieces keep any other byte, NUL included, which ends them early).
std::vector<std::string> splitInput(const uint8_t* data, size_t size, char separator);

// An argv of writable copies of `words` behind `program`, kept alive by
// the object.
struct ArgumentVector {
  explicit ArgumentVector(const char* program, const std::vector<std::string>& words);
  int argc() const { return static_cast<int>(pointers.size()) - 1; }
  char** argv() { return pointers.data(); }

  std::vector<std::vector<char>> storage;
  std::vector<char*> pointers;  // argc entries and a final null
};
