// Column and page layout: printed lines fill columns, columns fill sides;
// where a file starts and how it ends.

#include "engine/engine.h"
#include "engine/internal.h"
#include "output/output.h"
#include "settings/settings.h"

void advanceLine() {
  ++engine.lineInColumn;
  if (engine.lineInColumn > settings.linesPerColumn) engine.columnFull = 1;
}

void nextColumn() {
  PrintSettings& s = settings;
  // A column held for a back side takes no place on this side.
  if (!engine.spoolWriting) {
    ++s.columnOnSide;
    if (s.columnOnSide > s.columnsPerPage) s.columnOnSide = 1;
    if (s.columnOnSide == 1) ejectSide();
  }
  engine.columnStarted = 0;
  engine.columnFull = 0;
  engine.lineInColumn = 1;
  if (s.pageFormat == 0 && !engine.spoolReading && !engine.spoolFlushing) nextPage();
}

void startColumnLoop() {
  engine.columnStarted = 1;
  ++settings.columnsPrinted;
  // Each nonzero result placed a held column; at most every other column
  // of a side can be held, so the bound is never reached by a sound spool.
  int guard = 2 * settings.columnsPerPage + 2;
  while (startColumn() != 0 && --guard > 0) {
  }
}

void beginFile() {
  PrintSettings& s = settings;
  s.pageNumber = 1;
  engine.lineCounter = 0;
  engine.continuation = 0;
  engine.columnStarted = 0;
  s.pageRangeState = kBeforeRange;
  engine.fileFirstSide = 0;
  engine.fileLastPage = 0;
  // Every file starts in the first column of a new side, in both passes of
  // a two-pass run alike, so that fronts and backs are composed the same.
  if (!s.keepFilesTogether) s.columnOnSide = 1;
  checkPageRange();
}

void startFile() {
  PrintSettings& s = settings;
  // A file without /K starts on a new sheet: the back stays blank. The
  // blank back is not a page of the file, so no page is counted for it.
  // The page number is still the 1 beginFile set.
  if (s.duplexMode != 0 && s.currentSide == 2 && !s.keepFilesTogether) ejectSideAtFileEnd();
  engine.pageShown = 1;  // the run driver shows page 1 as the file starts
  engine.lineInColumn = 1;
  engine.fileStarted = 1;
  engine.segmentColumn = 0;
}

void endFile() {
  PrintSettings& s = settings;
  // A file that ends with a form feed has counted a page for the column
  // (or, in page format, the side) that it then left empty: no such page
  // exists, and the report must not count it.
  if (!engine.stoppedByPageRange && !engine.columnStarted && s.pageNumber > 1 &&
      (s.pageFormat == 0 || s.columnOnSide == 1)) {
    --s.pageNumber;
  }
  spoolClose();
  if (s.keepFilesTogether && s.pageFormat == 0 && s.columnsPerPage > 1) {
    // The next file goes on in the next column, unless the file left an
    // empty one behind (it ended with a form feed): then it starts there.
    if (engine.columnStarted) nextColumn();
  } else {
    bool done = false;
    if (engine.heldColumns > 0) {
      spoolFlush();
      done = s.currentSide != 2;
    }
    // No eject when the page range already ended the last side, nor for a
    // side that nothing was written on (the file ended with a form feed
    // that had already ejected its last side).
    bool sideEmpty = s.columnOnSide == 1 && !engine.columnStarted;
    if (!done && !engine.stoppedByPageRange && !sideEmpty) ejectSideAtFileEnd();
    engine.columnFull = 0;
  }
  engine.fileStarted = 0;
}

void noteColumnStart() {
  const PrintSettings& s = settings;
  // A held column's placing is not the file's text; it takes the
  // navigation of a file that began in it to its page.
  if (engine.spoolReading) {
    const int position = s.columnOnSide;
    if (position >= 1 && position <= 5) {
      writeFileStartMarks(engine.heldDestination[position]);
      engine.heldDestination[position].clear();
    }
    return;
  }
  engine.fileLastPage = s.pageNumber;
  // A column the filter drops before the page range is not on the paper.
  if (engine.fileFirstSide != 0 || s.pageRangeState == kBeforeRange) return;
  // A column held for the back lands on the back of the side in hand.
  engine.fileFirstSide = s.sidesPrinted - engine.sidesSkipped + (engine.spoolWriting ? 2 : 1);
  const int position = s.columnsPerPage - engine.heldColumns;
  if (!engine.spoolWriting) {
    writeFileStartMarks(lineMarks.destination);
  } else if (position >= 1 && position <= 5) {
    engine.heldDestination[position] = lineMarks.destination;
  }
}
