// Stand-in of the reconciliation: the few rules the run needs (tab stops,
// the output kind, the column geometry, the title lines), until the full
// rules and the run summary replace it.

#include <cstdio>

#include "driver/driver.h"
#include "settings/settings.h"

void reconcileOptions() {
  PrintSettings& s = settings;
  if (!s.tabStopsOn && !s.expandTabsOn) s.tabStopsOn = 1;
  if (s.outputKind == -1) s.outputKind = 0;
  computeColumnGeometry();
  if (s.titleOn) {
    if (s.linesPerColumn == s.maxLinesPerColumn) s.linesPerColumn -= 2;
    s.maxLinesPerColumn -= 2;
  }
  printRunSummary();
}

void printRunSummary() {
  if (settings.dryRun) {
    std::printf("      No Output (Dry Run)\n");
  } else {
    std::printf("      Output To %s %s\n", settings.outputKind == 0 ? "Printer" : "File",
                settings.outputName);
  }
}
