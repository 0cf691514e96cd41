// FOLIAN: prints text files on PCL laser printers in landscape columns.
// Started as `folian` it is the Linux command; under any other name
// (FOLIAN.EXE) the DOS program.

#include <cstring>

#include "cli/cli.h"
#include "dos/dos.h"
#include "driver/driver.h"

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// for the life of the process (the PDF outputs use it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  dosCatchStopSignals();
  if (argc >= 1 && argv[0] != nullptr) {
    const char* slash = std::strrchr(argv[0], '/');
    if (std::strcmp(slash != nullptr ? slash + 1 : argv[0], kCommandName) == 0) {
      return runFolianCommand(argc, argv);
    }
  }
  return runFolian(argc, argv);
}
