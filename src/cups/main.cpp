// CUPS filter texttofolian (texttofolianpdf): a text/plain job printed as a
// FOLIAN listing in PCL (or drawn as PDF) on standard output.

#include <signal.h>

#include "cups/cups.h"

namespace {
void onTerm(int) { filterStopRequested = 1; }
}  // namespace

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// for the life of the process (the PDF outputs use it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  // A reader gone is a failed write, not a silent end; CUPS's SIGTERM
  // cancels the job after the side in hand.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction term {};
  term.sa_handler = onTerm;
  sigaction(SIGTERM, &term, nullptr);
  return filterMain(argc, argv);
}
