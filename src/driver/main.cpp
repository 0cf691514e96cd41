// FOLIAN: prints text files on PCL laser printers in landscape columns.

#include "dos/dos.h"
#include "driver/driver.h"
#include "render/render.h"

int main(int argc, char** argv) {
  dosCatchStopSignals();
  // PDF outputs (/O name.pdf, pdf: and cups+pdf: ports) draw with the
  // renderer of pcl2pdf.
  dosSetPdfRenderer(renderPclToPdf);
  return runFolian(argc, argv);
}
