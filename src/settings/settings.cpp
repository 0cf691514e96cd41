// Print settings: the record, its start-up defaults and the page geometry.

#include "settings/settings.h"

#include <cstring>

PrintSettings settings;
char scratchBuffer[kScratchSize];

namespace {

constexpr double kLineWidthInches = 10.6;
constexpr double kPaperHeightInches = 8.5;
constexpr double kTextLengthInches = 8.0;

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
  s.lineWidthChars = truncate16(s.fontPitch * kLineWidthInches);
  double printableHeight = kPaperHeightInches - 1.1;
  s.linesPerInch = (kPaperHeightInches / printableHeight) * (68.0 / s.fontPoint);
  s.vmi = 48.0 / s.linesPerInch;
  int16_t lines = truncate16(s.linesPerInch * printableHeight + 0.5);
  s.textLengthLines = truncate16(kTextLengthInches * s.linesPerInch);
  s.topMarginBase = static_cast<int16_t>(truncate16(s.linesPerInch * 0.55 + 0.5) + s.topIndent);
  s.maxLinesPerColumn = static_cast<int16_t>(lines - s.topIndent - s.bottomIndent);
  if (!s.linesPerColumnGiven || s.linesPerColumn > s.maxLinesPerColumn) {
    s.linesPerColumn = s.maxLinesPerColumn;
  }
  s.hmi = 120.0 / s.fontPitch;
  s.binderMarginChars = truncate16(s.fontPitch * 0.45 + 0.99);
  s.binderMarginLines = truncate16(s.linesPerInch * 0.1 + 0.99);
}

void computeColumnGeometry() {
  PrintSettings& s = settings;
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
