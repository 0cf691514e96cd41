// Print settings: the record, its start-up defaults and the page geometry.

#include "settings/settings.h"

#include <cstring>

PrintSettings settings;
char scratchBuffer[kScratchSize];

namespace {

// The printable line width and the paper height are the paper's landscape
// logical page (10.6 and 8.5 inches on Letter); the text length is the
// height less half an inch (8.0 inches on Letter).
double lineWidthInches() { return paperFacts(settings.paper).logicalWidth / 300.0; }
double paperHeightInches() { return paperFacts(settings.paper).logicalHeight / 300.0; }

// Truncation toward zero into 16 bits, as every geometry conversion does.
int16_t truncate16(double value) { return static_cast<int16_t>(static_cast<int32_t>(value)); }

}  // namespace

void resetSettings() { settings = PrintSettings(); }

void setStartupDefaults() {
  settings.outputName = "LPT1";
  std::strcpy(settings.titleTemplate, "$FN$MC$Fd  $Ft  Pg $PN");
  settings.headerText[0] = '\0';
  settings.headerLineCount = 0;
}

void recomputeFontGeometry() {
  PrintSettings& s = settings;
  int16_t gap = truncate16(s.fontPitch * 0.2 + 0.5);
  s.columnGutter = static_cast<int16_t>(2 * gap);
  s.lineWidthChars = truncate16(s.fontPitch * lineWidthInches());
  const double paperHeight = paperHeightInches();
  double printableHeight = paperHeight - 1.1;
  s.linesPerInch = (paperHeight / printableHeight) * (68.0 / s.fontPoint);
  s.vmi = 48.0 / s.linesPerInch;
  int16_t lines = truncate16(s.linesPerInch * printableHeight + 0.5);
  s.textLengthLines = truncate16((paperHeight - 0.5) * s.linesPerInch);
  s.topMarginBase = static_cast<int16_t>(truncate16(s.linesPerInch * 0.55 + 0.5) + s.topIndent);
  s.maxLinesPerColumn = static_cast<int16_t>(lines - s.topIndent - s.bottomIndent);
  if (!s.linesPerColumnGiven || s.linesPerColumn > s.maxLinesPerColumn) {
    s.linesPerColumn = s.maxLinesPerColumn;
  }
  s.hmi = 120.0 / s.fontPitch;
  s.binderMarginChars = truncate16(s.fontPitch * 0.45 + 0.99);
  s.binderMarginLines = truncate16(s.linesPerInch * 0.1 + 0.99);
}

namespace {

// The column geometry for a line width of `lineWidth` characters and a
// gutter of `gutter` (as the font geometry left them).
void divideLineWidth(int16_t lineWidth, int16_t gutter) {
  PrintSettings& s = settings;
  s.lineWidthChars = lineWidth;
  s.columnGutter = gutter;
  if (s.pageFormat == 1) {
    if (s.binderMode == 2)
      s.lineWidthChars = static_cast<int16_t>(s.lineWidthChars - s.binderMarginChars);
  } else {
    s.lineWidthChars = static_cast<int16_t>(s.lineWidthChars + s.columnGutter);
  }
  s.columnSlotWidth = static_cast<int16_t>(s.lineWidthChars / s.columnsPerPage);
  if (s.pageFormat == 0 && s.binderMode == 2) {
    s.columnGutter = static_cast<int16_t>(s.columnGutter + s.binderMarginChars);
  }
  int16_t width = s.pageFormat == 0 ? static_cast<int16_t>(s.columnSlotWidth - s.columnGutter)
                                    : s.columnSlotWidth;
  int16_t chars = static_cast<int16_t>(width - 3);
  if (s.lineNumbersOn) chars = static_cast<int16_t>(chars - 6);
  s.charsPerColumn = static_cast<int16_t>(chars - (s.leftIndent + s.rightIndent));
}

}  // namespace

void computeColumnGeometry() {
  // A column whose lowest line (the title band's outer line, or the frame's
  // bottom line) would lie in the unprintable border at the foot of the
  // sheet gives up a line.
  PrintSettings& s = settings;
  const int32_t bottomLimit = paperFacts(s.paper).logicalHeight - kUnprintableDots - 1;
  while (s.maxLinesPerColumn > 1 && lowestFrameLine() > bottomLimit) {
    s.maxLinesPerColumn = static_cast<int16_t>(s.maxLinesPerColumn - 1);
    if (s.linesPerColumn > s.maxLinesPerColumn) s.linesPerColumn = s.maxLinesPerColumn;
  }

  const int16_t lineWidth = settings.lineWidthChars;
  const int16_t gutter = settings.columnGutter;
  // A frame line on the logical page's edge or beyond it is not printed:
  // the columns give up a character of width instead.
  const int32_t limit = paperFacts(settings.paper).logicalWidth - 1;
  for (int16_t width = lineWidth;; --width) {
    divideLineWidth(width, gutter);
    if (rightmostFrameLine() <= limit || settings.charsPerColumn < 2) return;
  }
}

int16_t columnSpread() {
  const PrintSettings& s = settings;
  // Letter keeps the layout its printers and stored listings know; the
  // short-edge binder of page format centres the page on its own.
  if (s.paper == Paper::Letter || (s.pageFormat == 1 && s.binderMode == 2)) return 0;
  const int spare = s.lineWidthChars - s.columnsPerPage * s.columnSlotWidth;
  return static_cast<int16_t>(spare > 0 ? spare / 2 : 0);
}

int32_t lowestFrameLine() {
  const PrintSettings& s = settings;
  const double dotsPerLine = 300.0 / s.linesPerInch;
  auto dots = [](double value) { return static_cast<int32_t>(value + 0.5); };
  // The longest column, lowest on a front side with long-edge binding.
  const int32_t lines = s.titleOn ? s.maxLinesPerColumn - 2 : s.maxLinesPerColumn;
  const int32_t topRow = s.topMarginBase + (s.binderMode == 1 ? s.binderMarginLines : 0);
  int32_t bottom = dots((topRow - 0.25) * dotsPerLine) + dots((lines + 0.25) * dotsPerLine);
  if (s.titleOn) bottom += dots(600.0 / s.linesPerInch);
  return bottom;
}

int32_t rightmostFrameLine() {
  const PrintSettings& s = settings;
  const double dotsPerChar = 300.0 / s.fontPitch;
  const int32_t binder = s.binderMode == 2 ? s.binderMarginChars : 0;
  int32_t leftChars;
  int32_t frameChars;
  if (s.pageFormat == 0) {
    leftChars = (s.columnsPerPage - 1) * s.columnSlotWidth + binder;
    frameChars = s.charsPerColumn + 3 + s.leftIndent + (s.lineNumbersOn ? 6 : 0);
  } else {
    const int32_t centring =
        binder != 0 ? (s.lineWidthChars - s.columnsPerPage * s.columnSlotWidth) / 2 : 0;
    leftChars = binder + centring;
    frameChars = s.columnSlotWidth * s.columnsPerPage;
  }
  leftChars += columnSpread();
  // As the page renderer rounds them: the left edge to the nearest dot,
  // the width truncated.
  return static_cast<int32_t>(leftChars * dotsPerChar + 0.5) +
         static_cast<int32_t>(frameChars * dotsPerChar);
}
