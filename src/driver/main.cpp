// FOLIAN: prints text files on PCL laser printers in landscape columns.

#include <cstring>

#include "dos/dos.h"
#include "driver/driver.h"
#include "settings/settings.h"

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// for the life of the process (the PDF outputs use it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  dosCatchStopSignals();
  // Started as the folian command, /A takes the user's own font (typsel
  // --user) when there is one; FOLIAN.EXE keeps to its record.
  const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  useUserAltFont(argc > 0 && std::strcmp(slash ? slash + 1 : argv[0], "folian") == 0);
  return runFolian(argc, argv);
}
