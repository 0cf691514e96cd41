// FOLIAN: prints text files on PCL laser printers in landscape columns.

#include "dos/dos.h"
#include "driver/driver.h"

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// for the life of the process (the PDF outputs use it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  dosCatchStopSignals();
  return runFolian(argc, argv);
}
