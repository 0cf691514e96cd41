// FOLIAN: prints text files on PCL laser printers in landscape columns.

#include "dos/dos.h"
#include "driver/driver.h"
#include "render/render.h"

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// for the life of the process (the PDF outputs use it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  dosCatchStopSignals();
  // PDF outputs (/O name.pdf, pdf: and cups+pdf: ports) draw with the
  // renderer of pcl2pdf.
  dosSetPdfRenderer(renderPclToPdf);
  return runFolian(argc, argv);
}
