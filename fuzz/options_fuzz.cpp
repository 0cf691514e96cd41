// Fuzz target: the option reader and the reconciliation. The input is the
// FOLIAN environment text and the command-line arguments, separated by NUL
// bytes (neither can hold one). A refusal comes back as a value with its
// message; whatever both accept makes a page the engine can fill.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fuzz_support.h"
#include "settings/settings.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// A refusal must say what was refused.
void checkRefusal(const OptionError& error) {
  const std::string message = refusalMessage(error);
  if (error.refusal == Refusal::None || message.size() < 3 || message.front() != '\n' ||
      message.back() != '\n') {
    fail("a refusal without its message");
  }
}

// The start-up of the run driver up to the end of the reconciliation.
void readAndReconcile(const char* environment, ArgumentVector& a) {
  recomputeFontGeometry();
  setStartupDefaults();
  int first = -1;
  OptionError error;
  if (!readOptions(environment, a.argc(), a.argv(), &first, &error)) {
    checkRefusal(error);
    return;
  }
  if (first < 1 || first > a.argc()) {
    std::fprintf(stderr, "readOptions gave %d for %d arguments\n", first, a.argc());
    std::abort();
  }
  recomputeFontGeometry();
  expandFileSpecs(a.argc() - first, a.argv() + first, settings.alphabetizeMode);
  std::string notes;
  if (!reconcileOptions(&error, &notes)) {
    checkRefusal(error);
    return;
  }
  if (error.refusal != Refusal::None) fail("an accepted reconciliation holds a refusal");
  // Whatever the reconciliation accepts makes a page the engine can fill.
  const PrintSettings& s = settings;
  if (s.columnsPerPage < 1 || s.columnsPerPage > 5 || s.charsPerColumn < 1 ||
      s.linesPerColumn < 1 || s.linesPerColumn > s.maxLinesPerColumn || s.tabWidth < 1) {
    std::fprintf(stderr, "accepted settings: %d columns of %d characters, %d of %d lines, tab %d\n",
                 s.columnsPerPage, s.charsPerColumn, s.linesPerColumn, s.maxLinesPerColumn,
                 s.tabWidth);
    std::abort();
  }
  // Whatever the reconciliation accepts, the engine must be able to size
  // its buffers from.
  if (allocateEngineBuffers()) releaseEngineBuffers();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDir("options");
  // Files the options may name: a header file, a binary one, a macro file.
  const char header[] = "$FN page $PN\r\n$JR$TD\r\n";
  writeHostFile("HEAD.TXT", reinterpret_cast<const uint8_t*>(header), sizeof header - 1);
  const uint8_t binary[] = {0, 0xff, 27, '%', 's', '\r', '$', 'F', '\n', 0x80, '\r'};
  writeHostFile("BIN.DAT", binary, sizeof binary);
  writeHostFile("A.TXT", reinterpret_cast<const uint8_t*>("text\r\n"), 6);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetProgramState();
  std::vector<std::string> pieces = splitInput(data, size, '\0');
  const std::string& environment = pieces.front();
  const bool used = environment.size() < kEnvironmentOptionsLimit && !environment.empty();
  ArgumentVector arguments("FOLIAN.EXE",
                           std::vector<std::string>(pieces.begin() + 1, pieces.end()));
  readAndReconcile(used ? environment.c_str() : nullptr, arguments);
  resetProgramState();
  return 0;
}
