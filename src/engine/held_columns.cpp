// Held columns: in short-edge duplex in column format, the columns of a
// front that belong on its back (every other one) are held in part files
// while the front is still being filled, and placed in their positions,
// mirrored, when the back side is reached. The output module keeps the
// part files; which column is held, which is placed and where, is decided
// here.

#include "engine/engine.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

bool isBackPosition(int position) { return position >= 1 && position <= 5; }

// The bit of part `kind` in partsWritten.
uint8_t partBit(char kind) { return kind == 'T' ? 1 : kind == 'H' ? 2 : 4; }

// The held column of back position `position` lay before the page range:
// its placement prints nothing either.
bool heldBeforeRange(int position) {
  return isBackPosition(position) && engine.heldBeforeRange[position] != 0;
}

}  // namespace

void applySpoolRule() {
  const PrintSettings& s = settings;
  engine.spoolWriting = 0;
  engine.spoolReading = 0;
  if (s.pageFormat == 0 && s.duplexMode == 2 && s.columnsPerPage > 1) {
    if (s.currentSide != 2) {
      // Counted from the sheet that began after the last placing: a copy
      // that starts on a new sheet after a copy of an odd number of columns
      // would otherwise hold its first column, for a position that the
      // back then fills itself, and that column would be lost.
      const int32_t ofSheet = s.columnsPrinted - engine.columnsBeforeSheet;
      bool even = s.keepFilesTogether ? (ofSheet % 2 == 0) : (s.pageNumber % 2 == 0);
      engine.spoolWriting = even ? 1 : 0;
    } else if (s.columnOnSide > 1) {
      engine.spoolReading = 1;
    }
  }
  setReplayDropped(engine.spoolReading && heldBeforeRange(s.columnOnSide));
}

int16_t spoolSwitch(char kind, bool removeAfterCopy) {
  PrintSettings& s = settings;
  // After a failed part file nothing more is held or placed: the engine
  // stops and the run ends with the failure.
  if (!spoolClose() || spoolFailed()) return 0;

  if (engine.spoolWriting) {
    const int position = s.columnsPerPage - engine.heldColumns;
    if (isBackPosition(position)) {
      engine.heldBeforeRange[position] = s.pageRangeState == kBeforeRange;
    }
    // A dry run sends nothing anywhere, so it holds nothing either: the
    // column is only counted.
    if (!s.dryRun) {
      if (!spoolWritePart(position, kind)) return 0;
      if (isBackPosition(position)) engine.partsWritten[position] |= partBit(kind);
    }
    if (kind == 'X') ++engine.heldColumns;
    return 0;
  }

  if (engine.spoolReading) {
    const int position = s.columnOnSide;
    const bool dropped = heldBeforeRange(position);
    if (!dropped) {
      // A part this run wrote must be there to be placed; one it did not
      // write (a column without a title or header) is simply left out.
      const bool written =
          isBackPosition(position) && (engine.partsWritten[position] & partBit(kind)) != 0;
      if (!spoolCopyPart(position, kind, written)) return 0;
    }
    if (removeAfterCopy) {
      spoolDeletePart(position, kind);
      if (isBackPosition(position)) engine.partsWritten[position] &= ~partBit(kind);
    }
    if (kind == 'X') {
      // A back side of columns before the page range is not ejected either.
      // On the way, the filter follows the position moved to: the eject
      // after the last position is dropped too when position 1 was held
      // before the range.
      const uint8_t rangeState = s.pageRangeState;
      if (dropped) s.pageRangeState = kBeforeRange;
      setReplayDropped(heldBeforeRange(position < s.columnsPerPage ? position + 1 : 1));
      nextColumn();
      s.pageRangeState = rangeState;
      if (isBackPosition(position)) engine.heldBeforeRange[position] = 0;
      engine.spoolReading = 0;
      setReplayDropped(false);
      --engine.heldColumns;
    }
    return 1;
  }
  return 0;
}

void spoolFlush() {
  PrintSettings& s = settings;
  // Close a part file still open before anything is written, so that the
  // front's form feed reaches the printer and not the held column.
  if (spoolFailed() || !spoolClose()) return;
  engine.spoolFlushing = 1;
  engine.spoolWriting = 0;
  if (s.currentSide != 2) {
    ejectSide();
    s.columnOnSide = 1;
  }

  // Back positions without a held column stay empty.
  for (int position = s.columnOnSide; position <= s.columnsPerPage - engine.heldColumns;
       ++position) {
    nextColumn();
  }

  // Each column start places the held column of its position; the count
  // goes down as they are placed, so take it first.
  engine.spoolReading = 1;
  const int held = engine.heldColumns;
  for (int i = 0; i < held && !spoolFailed(); ++i) startColumn();

  if (s.columnOnSide != 1) {
    ejectSide();
    s.columnOnSide = 1;
  }
  engine.spoolReading = 0;
  setReplayDropped(false);
  engine.heldColumns = 0;
  engine.columnsBeforeSheet = s.columnsPrinted;
  for (uint8_t& before : engine.heldBeforeRange) before = 0;
  for (uint8_t& parts : engine.partsWritten) parts = 0;
  engine.spoolFlushing = 0;
}

void sheetBegins() { engine.columnsBeforeSheet = settings.columnsPrinted; }
