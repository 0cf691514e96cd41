// Side sequencing and progress: ejecting and counting sides, fronts and
// backs, page numbers and the page range, the console counter and the
// back-side prompt.

#include <cstdio>
#include <string>

#include "dos/dos.h"
#include "engine/engine.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

std::string& backSidePrompt() {
  static auto* text = new std::string("  Press Any Key When Ready To Print Back Side ");
  return *text;
}

void eject(bool countPage) {
  PrintSettings& s = settings;
  // Whether this side reached the paper: a side that was not printed in
  // this pass (or lies before the page range) is not turned by hand either.
  bool written = outputPasses();
  writeFiltered("\f");
  if (s.pageRangeState == kBeforeRange) ++engine.sidesSkipped;
  ++s.sidesPrinted;
  if (s.duplexMode != 0) s.currentSide = (s.sidesPrinted & 1) ? 2 : 1;
  if (s.pageFormat == 1 && countPage) nextPage();
  if (s.manualDuplex && s.pageFormat == 0 && s.duplexMode == 2 && s.currentSide == 2 && written) {
    promptBackSide();
  }
  engine.columnFull = 0;
  engine.columnStarted = 0;
  engine.lineInColumn = 1;
}

}  // namespace

void ejectSide() { eject(true); }

void ejectSideAtFileEnd() { eject(false); }

void nextPage() {
  PrintSettings& s = settings;
  ++s.pageNumber;
  if (checkPageRange() == -1) {
    --s.pageNumber;
    engine.stoppedByPageRange = 1;
  }
}

void showPageCounter() {
  if (engine.pageShown == settings.pageNumber) return;
  engine.pageShown = settings.pageNumber;
  if (!dosConsoleIsTerminal()) return;  // a log gets the final counts only
  std::printf("\b\b\b\b\b\bPg %3u", static_cast<unsigned>(engine.pageShown));
}

int16_t checkPageRange() {
  PrintSettings& s = settings;
  if (!s.rangeOn[kRangePages]) {
    s.pageRangeState = kNoRange;
    return 0;
  }
  // A range to the end covers every page, also past page 65520.
  if (s.rangeFirst[kRangePages] <= s.pageNumber &&
      (s.pageNumber <= s.rangeLast[kRangePages] || s.rangeLast[kRangePages] == kRangeToEnd)) {
    s.pageRangeState = kInsideRange;
    return 0;
  }
  if (s.pageRangeState != kBeforeRange) {
    s.pageRangeState = kPastRange;
    return -1;
  }
  return 0;
}

void setBackSidePrompt(const std::string& text) { backSidePrompt() = text; }

void promptBackSide() {
  if (settings.dryRun) return;
  std::fputs(backSidePrompt().c_str(), stdout);
  std::fflush(stdout);
  dosWaitKey();
  std::printf("\n");
}
