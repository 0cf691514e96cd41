// Fuzz target: the `folian` command line. The input is the FOLIAN
// environment text and the arguments, separated by NUL bytes; the GNU
// options, the slash options among them and the files are read into the
// settings. Every reading ends in one of its three results, and what it
// accepts is a setting the run can use.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "settings/settings.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDir("command");
  const char header[] = "$FN page $PN\r\n";
  writeHostFile("HEAD.TXT", reinterpret_cast<const uint8_t*>(header), sizeof header - 1);
  writeHostFile("A.TXT", reinterpret_cast<const uint8_t*>("text\r\n"), 6);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetProgramState();
  recomputeFontGeometry();
  setStartupDefaults();
  std::vector<std::string> pieces = splitInput(data, size, '\0');
  const std::string& environment = pieces.front();
  const bool used = environment.size() < kEnvironmentOptionsLimit && !environment.empty();
  ArgumentVector arguments("folian", std::vector<std::string>(pieces.begin() + 1, pieces.end()));
  CommandLine line;
  const int status = readCommandLine(used ? environment.c_str() : nullptr, arguments.argc(),
                                     arguments.argv(), &line);
  if (status != kCommandGoesOn && status != kCommandDone && status != kCommandTrouble) {
    fail("the command line ended with another status");
  }
  if (status == kCommandGoesOn) {
    const PrintSettings& s = settings;
    if (s.columnsPerPage < 1 || s.columnsPerPage > 5 || s.copies < 1 || s.tabWidth < 1 ||
        s.tabWidth > 10 || s.wrapIndent < 0 || s.wrapIndent > 40) {
      fail("accepted settings out of their limits");
    }
    if (line.files.size() > pieces.size()) fail("more files than arguments");
  }
  releaseOptionsAndFiles();
  resetProgramState();
  return 0;
}
