// Macro download and network capture: the user's PCL macro file sent as
// permanent overlay macro 31, and the outside capture program run before
// the printer port is opened.

#include <cstdio>
#include <cstring>

#include "dos/dos.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

// Macro 31: start of its definition, then a push of the cursor position as
// its first command.
constexpr char kMacroStart[] = "\x1b&f31yxS";
// Pop of the cursor position as its last command, end of the definition,
// make it permanent, enable it as the automatic overlay.
constexpr char kMacroEnd[] = "\x1b&f1s31y1x10x4X";

}  // namespace

int16_t downloadMacro() {
  // All of it goes straight to the output, like the job header before it.
  writeOutput(kMacroStart, std::strlen(kMacroStart));
  int16_t result = copyFileToOutput(settings.macroFilePath);
  // The definition is closed even when the body failed, so the printer is
  // not left inside an open macro.
  writeOutput(kMacroEnd, std::strlen(kMacroEnd));
  return result;
}

int startCapture() { return runProgram("CAPTURE.EXE", settings.networkJobArgs); }

int runProgram(const char* path, const char* argument) {
  std::fflush(stdout);
  return dosExec(path, argument);
}
