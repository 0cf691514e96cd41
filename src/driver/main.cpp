// FOLIAN: prints text files on PCL laser printers in landscape columns.
// Started as `folian` it is the Linux command; under any other name
// (FOLIAN.EXE) the DOS program.

#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "render/render.h"

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// for the life of the process (the PDF outputs use it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

// A PDF output drawn by the renderer of pcl2pdf, with its navigation.
bool drawPdf(const std::string& pclPath, const std::string& pdfPath,
             const std::vector<DosNavigation>& navigation, std::string* error) {
  std::vector<RenderNavigation> placed;
  for (const DosNavigation& n : navigation) {
    RenderNavigation r;
    r.kind = n.kind == DosNavigation::Kind::Destination    ? RenderNavigation::Kind::Destination
             : n.kind == DosNavigation::Kind::OutlineEntry ? RenderNavigation::Kind::OutlineEntry
                                                           : RenderNavigation::Kind::LinkRow;
    r.name = n.name;
    r.title = n.title;
    r.columns = n.columns;
    r.offset = n.offset;
    placed.push_back(r);
  }
  return renderPclToPdf(pclPath, pdfPath, placed, error);
}

}  // namespace

int main(int argc, char** argv) {
  dosCatchStopSignals();
  // PDF outputs (/O name.pdf, pdf: and cups+pdf: ports) draw with the
  // renderer of pcl2pdf.
  dosSetPdfRenderer(drawPdf);
  if (argc >= 1 && argv[0] != nullptr) {
    const char* slash = std::strrchr(argv[0], '/');
    if (std::strcmp(slash != nullptr ? slash + 1 : argv[0], kCommandName) == 0) {
      return runFolianCommand(argc, argv);
    }
  }
  return runFolian(argc, argv);
}
