// Page rendering: the frame, separators, header and title bands, the
// hole-punch markers and the text position of every column start.

#include <cstdarg>
#include <cstdio>

#include "engine/engine.h"
#include "engine/internal.h"
#include "output/output.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

constexpr char kMarginsToZero[] = "\x1b&lE\x1b&aL";
constexpr char kVerticalLine[] = "\x1b*p%dy%dX\x1b*c1a%dbP";
constexpr char kHorizontalLine[] = "\x1b*p%dy%dX\x1b*c%da1bP";
constexpr char kHeaderShading[] = "\x1b*p%dy%dX\x1b*c%da%db1g2P";
constexpr char kTitleShading[] = "\x1b*p%dy%dX\x1b*c%da%db3g2P";
constexpr char kTitleCursor[] = "\x1b*p%dy%dX\n\x1b= ";
constexpr char kMarkerMacro[] =
    "\x1b&f30yX\x1b*c75a75b11g2P\x1b&fS\x1b*p+37X\x1b*c3a75bP\x1b&f1sS\x1b*p+37Y\x1b*c75a3bP"
    "\x1b&f1s30y1X";
constexpr char kLongEdgeMarkerPosition[] = "\x1b*p80y%dX";
constexpr char kLongEdgeMarkers[] = "\x1b&f30y3X\x1b*p+1275X\x1b&f3X\x1b*p+1275X\x1b&f3X";
constexpr char kShortEdgeMarkerPosition[] = "\x1b*p%dy%dX";
constexpr char kShortEdgeMarkers[] = "\x1b&f30y3X\x1b*p+825Y\x1b&f3X\x1b*p+825Y\x1b&f3X";
constexpr char kTextPosition[] =
    "\x1b"
    "9\x1b&l%dE\x1b&ar%dL\r";

// The title text, rendered once for its two prints.
char titleText[kTitleTextMax + 1];

// One header line, rendered here while the segment that started the column
// waits in the line buffer; the two bytes behind the longest line take its
// line end.
char headerLine[kRenderedLineMax + 1 + 2];

// round(x): 0.5 added, then truncated toward zero.
int16_t roundDots(double value) { return static_cast<int16_t>(value + 0.5); }

bool frontSide() { return settings.currentSide != 2; }

// A sheet-furniture step is done for every column in column format and
// with the first column of a side in page format.
bool sheetStep() { return settings.pageFormat == 0 || settings.columnOnSide == 1; }

// The margins-to-zero string, written once per column start unless a step
// writes its own.
bool marginsWritten = false;

void marginsToZero() {
  writeFiltered(kMarginsToZero);
  marginsWritten = true;
}

void ensureMarginsToZero() {
  if (!marginsWritten) marginsToZero();
}

void writeTitle(const ColumnGeometry& g) {
  const EngineState& e = engine;
  if (!e.spoolWriting) {
    ensureMarginsToZero();
    if (!settings.noFrameLines) {
      writeFilteredFormat(kVerticalLine, g.bandTop, g.left, g.titleHeight);
      writeFilteredFormat(kVerticalLine, g.bandTop, g.left + g.frameWidth, g.titleHeight);
    }
    int16_t outer = g.bandAbove ? g.bandTop : static_cast<int16_t>(g.bandTop + g.titleHeight);
    writeFilteredFormat(kHorizontalLine, outer, g.left, g.frameWidth);
    writeFilteredFormat(kTitleShading, g.bandTop, g.left, g.frameWidth, g.titleHeight);
    writeFilteredFormat(kTitleCursor, g.bandTop, g.left);
  }
  spoolSwitch('T', false);
  titleText[0] = '\0';
  if (!engine.spoolReading) {
    // A title that cannot be rendered leaves the band empty.
    renderTitle(titleText, sizeof titleText);
    writeFiltered(titleText);
  }
  if (engine.spoolWriting) return;
  // Printed again one dot lower and one to the right: a bold title.
  writeFilteredFormat(kTitleCursor, g.bandTop + 1, g.left + 1);
  spoolSwitch('T', true);
  if (!engine.spoolReading) writeFiltered(titleText);
}

// Each rendered header line as one printed line of the column, without a
// line number; a line is cut to the line capacity.
void writeRenderedHeaderLines() {
  size_t size = sizeof headerLine - 2;
  if (engine.lineCapacity + 1 < size) size = engine.lineCapacity + 1;
  for (int line = 0;; ++line) {
    const int32_t length = renderHeaderLine(line, headerLine, size);
    if (length < 0) return;
    writePrintedLine(headerLine, static_cast<size_t>(length), sizeof headerLine, false, true);
    advanceLine();
  }
}

void writeHeaderLines() {
  const PrintSettings& s = settings;
  if (s.headerLineCount == 0) return;
  if (s.pageFormat == 0 || s.columnOnSide == 1) {
    spoolSwitch('H', true);
    if (!engine.spoolReading) writeRenderedHeaderLines();
  } else {
    // Level with the text of column 1, below the header band.
    for (int i = 0; i < s.headerLineCount; ++i) {
      endPrintedLine();
      advanceLine();
    }
  }
}

}  // namespace

int16_t longEdgeMarkerX() {
  return static_cast<int16_t>(paperFacts(settings.paper).logicalWidth / 2 - 1275 - 40);
}

int16_t shortEdgeMarkerY() {
  return static_cast<int16_t>(paperFacts(settings.paper).logicalHeight / 2 - 825 - 37);
}

void writeFilteredFormat(const char* format, ...) {
  // Every command of the page furniture is formatted for every column: skip
  // the work when the filter drops it, and fill the "%d" fields (the only
  // conversion these commands use) without the general printf machinery.
  if (!outputPasses()) return;
  char command[128];
  size_t n = 0;
  va_list args;
  va_start(args, format);
  for (const char* f = format; *f != '\0' && n + 12 < sizeof command; ++f) {
    if (f[0] != '%' || f[1] != 'd') {
      command[n++] = *f;
      continue;
    }
    ++f;
    int value = va_arg(args, int);
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[12];
    size_t d = 0;
    do {
      digits[d++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) command[n++] = '-';
    while (d > 0) command[n++] = digits[--d];
  }
  va_end(args);
  writeOutput(command, n);
}

ColumnGeometry columnGeometry() {
  const PrintSettings& s = settings;
  ColumnGeometry g;
  const bool front = frontSide();
  const double dotsPerLine = 300.0 / s.linesPerInch;
  const double dotsPerChar = 300.0 / s.fontPitch;
  if (s.binderMode == 1) {
    g.vOffset = front ? s.binderMarginLines
                      : static_cast<int16_t>(-s.binderMarginLines + (s.titleOn ? 2 : 0));
  }
  g.bandAbove = !front && s.duplexMode != 0 && s.binderMode == 1;
  g.frameHeight = roundDots((s.linesPerColumn + 0.25) * dotsPerLine);
  g.titleHeight = roundDots(600.0 / s.linesPerInch);
  for (;;) {
    g.topRow =
        static_cast<int16_t>(static_cast<int16_t>((s.maxLinesPerColumn - s.linesPerColumn) / 2) +
                             g.vOffset + s.topMarginBase);
    g.top = roundDots((g.topRow - 0.25) * dotsPerLine);
    g.bandTop = g.bandAbove ? static_cast<int16_t>(g.top - g.titleHeight)
                            : static_cast<int16_t>(g.top + g.frameHeight);
    // A title band above the frame that would reach into the unprintable
    // border at the top of the sheet moves down with the text a line at a
    // time (with large fonts only). The back's column then ends no lower
    // than the front's, which lies two lines and the binder offset lower.
    if (!g.bandAbove || !s.titleOn || g.bandTop >= kUnprintableDots ||
        g.vOffset >= s.binderMarginLines + 2) {
      break;
    }
    ++g.vOffset;
  }
  if (s.pageFormat == 0) {
    g.frameChars =
        static_cast<int16_t>(s.charsPerColumn + 3 + s.leftIndent + (s.lineNumbersOn ? 6 : 0));
  } else {
    g.frameChars = static_cast<int16_t>(s.columnSlotWidth * s.columnsPerPage);
  }
  g.frameWidth = static_cast<int16_t>(g.frameChars * dotsPerChar);
  int16_t slotStart = static_cast<int16_t>((s.columnOnSide - 1) * s.columnSlotWidth);
  int16_t binder = s.binderMode == 2 && front ? s.binderMarginChars : 0;
  int16_t centring =
      s.pageFormat == 1 && s.binderMode == 2
          ? static_cast<int16_t>((s.lineWidthChars - s.columnsPerPage * s.columnSlotWidth) / 2)
          : 0;
  const int16_t spread = columnSpread();
  g.leftChars = static_cast<int16_t>(slotStart + binder + centring + spread);
  g.left = roundDots(g.leftChars * dotsPerChar);
  g.headerHeight = roundDots((s.headerLineCount + 0.25) * dotsPerLine);
  // The text starts one character inside the frame; the page-format
  // centring counts on a front side only.
  g.textLeft = static_cast<int16_t>(slotStart + 1 + binder + (front ? centring : 0) + spread);
  return g;
}

int16_t startColumn() {
  spoolClose();
  engine.columnStarted = 1;
  showPageCounter();
  applySpoolRule();
  noteColumnStart();
  drawFrame();
  if (!engine.spoolWriting) {
    ColumnGeometry g = columnGeometry();
    writeFilteredFormat(kTextPosition, g.topRow, g.textLeft);
  }
  writeHeaderLines();
  return spoolSwitch('X', true);
}

void drawFrame() {
  PrintSettings& s = settings;
  marginsWritten = false;
  const ColumnGeometry g = columnGeometry();
  if (engine.spoolWriting) {
    // A held column gets its furniture when it is placed; only its title
    // text goes into its spool file now.
    if (s.titleOn) writeTitle(g);
    return;
  }
  const bool front = frontSide();
  if (s.binderMode != 0 && !s.noHolePunchMarkers && !s.holePunchMacroDefined && outputPasses()) {
    writeFiltered(kMarkerMacro);
    s.holePunchMacroDefined = 1;
  }
  if (s.binderMode == 1 && s.columnOnSide == 1 && front && !s.noHolePunchMarkers) {
    marginsToZero();
    writeFilteredFormat(kLongEdgeMarkerPosition, longEdgeMarkerX());
    writeFiltered(kLongEdgeMarkers);
  }
  if (sheetStep() && !s.noFrameLines) {
    marginsToZero();
    writeFilteredFormat(kVerticalLine, g.top, g.left, g.frameHeight);
    writeFilteredFormat(kHorizontalLine, g.top, g.left, g.frameWidth);
    writeFilteredFormat(kHorizontalLine, g.top + g.frameHeight, g.left, g.frameWidth);
    writeFilteredFormat(kVerticalLine, g.top, g.left + g.frameWidth, g.frameHeight);
  }
  if (sheetStep() && s.binderMode == 2 && front && !s.noHolePunchMarkers) {
    ensureMarginsToZero();
    writeFilteredFormat(kShortEdgeMarkerPosition, shortEdgeMarkerY(), g.left - 125);
    writeFiltered(kShortEdgeMarkers);
  }
  if (s.pageFormat == 1 && s.columnOnSide < s.columnsPerPage) {
    ensureMarginsToZero();
    int16_t below = s.headerLineCount > 0 ? g.headerHeight : 0;
    writeFilteredFormat(kVerticalLine, g.top + below, g.left + g.frameWidth / s.columnsPerPage,
                        g.frameHeight - below);
  }
  if (sheetStep() && s.headerLineCount > 0) {
    ensureMarginsToZero();
    writeFilteredFormat(kHorizontalLine, g.top + g.headerHeight, g.left, g.frameWidth);
    writeFilteredFormat(kHeaderShading, g.top, g.left, g.frameWidth, g.headerHeight);
  }
  if (sheetStep() && s.titleOn) writeTitle(g);
}
