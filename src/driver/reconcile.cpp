// Option reconciliation: the rules that need every option and the file
// list, applied once before the output is opened, and the run summary that
// tells the user how the job will be printed.

#include <cstdio>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "files/files.h"
#include "output/output.h"
#include "printers/printers.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

constexpr const char* kRangeKindNames[3] = {"Page", "Line", "Column"};
constexpr const char* kDuplexNames[3] = {"Simplex (One Side)",
                                         "Duplex (Both Sides) With Long Binding",
                                         "Duplex (Both Sides) With Short Binding"};

// Records the refusal in *error; returns false for the caller to pass on.
bool refuse(OptionError* error, Refusal refusal, char letter = '\0') {
  error->refusal = refusal;
  error->letter = letter;
  return false;
}

// Widens the page range to whole paper sides (whole sheets in duplex). The
// end stays "to the end" when it was, and never wraps past it.
void widenPageRange() {
  PrintSettings& s = settings;
  const uint32_t sides = s.duplexMode != 0 ? 2 : 1;
  const uint32_t pages = s.pageFormat == 0 ? static_cast<uint32_t>(s.columnsPerPage) : 1;
  const uint32_t unit = pages * sides;
  const uint32_t first = s.rangeFirst[kRangePages];
  const uint32_t last = s.rangeLast[kRangePages];
  uint32_t newFirst = (first - 1) / unit * unit + 1;
  uint32_t newLast = (last + unit - 1) / unit * unit;
  if (newLast > kRangeToEnd) newLast = kRangeToEnd;
  s.rangeFirst[kRangePages] = static_cast<uint16_t>(newFirst);
  s.rangeLast[kRangePages] = static_cast<uint16_t>(newLast);
}

// The printer's symbol set, into which UTF-8 header and title text is
// turned; null when no table is known for it.
const SymbolSet* printerSet() { return findSymbolSet(symbolSetValue(settings.fontSymbolSet)); }

// Compiles the header (file or text); headerLineCount becomes its lines.
// Header text, and a header file read as the host holds it (Unix line
// ends, UTF-8), are in the printer's set first. A header file cut at the
// scratch size is noted in *notes (may be null).
void compileHeader(std::string* notes) {
  PrintSettings& s = settings;
  if (s.headerFileHandle != 0) {
    HostTextReader reader;
    size_t length = 0;
    if (reader.open(s.headerFileHandle, printerSet())) {
      int32_t got = reader.read(scratchBuffer, kScratchSize);
      length = got > 0 ? static_cast<size_t>(got) : 0;
      char more;
      if (length == kScratchSize && reader.read(&more, 1) > 0 && notes != nullptr) {
        *notes += "\nHeader File Longer Than 4000 Bytes - Rest Ignored\n";
      }
    }
    dosClose(s.headerFileHandle);
    s.headerFileHandle = 0;
    s.headerLineCount = compileTemplate(TemplateKind::Header, true, scratchBuffer, length);
  } else {
    const std::string text = toPrinterText(s.headerText, printerSet());
    s.headerLineCount = compileTemplate(TemplateKind::Header, false, text.data(), text.size());
  }
}

// Compiles the header and the title; refuses a title of other than one
// line.
bool compileTemplates(OptionError* error, std::string* notes) {
  PrintSettings& s = settings;
  if (s.headerFileHandle != 0 || s.headerText[0] != '\0') compileHeader(notes);
  if (s.titleOn && s.titleTemplate[0] != '\0') {
    const std::string title = toPrinterText(s.titleTemplate, printerSet());
    s.titleOn = compileTemplate(TemplateKind::Title, false, title.data(), title.size());
    if (s.titleOn != 1) return refuse(error, Refusal::OutOfRange, 'T');
  }
  return true;
}

}  // namespace

bool reconcileGeometry(Templates templates, OptionError* error, std::string* notes) {
  PrintSettings& s = settings;
  computeColumnGeometry();
  if (s.charsPerColumn < 2) return refuse(error, Refusal::OutOfRange, 'I');

  if (s.rangeFirst[kRangeColumns] != 0 && s.rangeLast[kRangeColumns] != kRangeToEnd) {
    uint16_t width =
        static_cast<uint16_t>(s.rangeLast[kRangeColumns] - s.rangeFirst[kRangeColumns] + 1);
    if (width > static_cast<uint16_t>(s.charsPerColumn)) {
      error->width = width;
      error->allowed = s.charsPerColumn;
      return refuse(error, Refusal::ColumnRangeWidth, 'R');
    }
    if (s.truncateLongLines != 255) ++s.truncateLongLines;
  }

  const int16_t halfWidth = static_cast<int16_t>(s.charsPerColumn / 2);
  if (halfWidth < s.wrapIndent) s.wrapIndent = halfWidth;

  if (s.linesPerColumn != s.maxLinesPerColumn && (s.topIndent != 0 || s.bottomIndent != 0)) {
    return refuse(error, Refusal::LinesWithIndent, 'L');
  }

  // The header's warning and a refused title come before a refusal of the
  // lines the title leaves, and the title's lines are taken only from a
  // title that compiled.
  if (templates == Templates::Compile && !compileTemplates(error, notes)) return false;

  if (s.titleOn) {
    // The title line and the line below it come out of the column.
    if (s.linesPerColumn == s.maxLinesPerColumn) {
      s.linesPerColumn = static_cast<int16_t>(s.linesPerColumn - 2);
    }
    s.maxLinesPerColumn = static_cast<int16_t>(s.maxLinesPerColumn - 2);
  }
  if (s.maxLinesPerColumn < 1 || s.maxLinesPerColumn < s.linesPerColumn) {
    return refuse(error, Refusal::OutOfRange, 'L');
  }
  return true;
}

bool reconcileOptions(OptionError* error, std::string* notes) {
  PrintSettings& s = settings;

  listRestoreSlot(kFilesSlot);
  const FileEntry* first = listFirst();
  const FileEntry* last = listLast();
  if ((s.rangeOn[kRangePages] || s.rangeOn[kRangeLines]) && first != last) {
    return refuse(error, Refusal::RangeWithFiles, 'R');
  }
  if (first == last) {
    if (s.keepFilesTogether) {
      *notes += "\nIgnoring Keep /K Option\n";
      s.keepFilesTogether = 0;
    }
    if (s.alphabetizeMode != 0) {
      *notes += "\nIgnoring Alphabetize /Z Option\n";
      s.alphabetizeMode = 0;
    }
  }

  if (s.rangeFirst[kRangePages] != 0) widenPageRange();

  if (s.binderMode != 0 && s.duplexMode != 0) {
    if (s.duplexDefaulted) {
      s.duplexMode = s.binderMode;
    } else if (s.bindingDefaulted) {
      s.binderMode = s.duplexMode;
    } else if (s.binderMode != s.duplexMode) {
      return refuse(error, Refusal::DuplexBinder, 'D');
    }
  }

  if (s.compressText &&
      (s.lineNumbersOn || s.expandTabsOn || s.tabStopsOn || s.wrapIndent || s.truncateLongLines ||
       s.formFeedAsLineEnd || s.squeezeBlankLines || s.rangeFirst[kRangeLines] != 0)) {
    s.lineNumbersOn = 0;
    s.expandTabsOn = 0;
    s.tabStopsOn = 0;
    s.wrapIndent = 0;
    s.truncateLongLines = 0;
    s.formFeedAsLineEnd = 0;
    s.squeezeBlankLines = 0;
    s.rangeFirst[kRangeLines] = 0;
    s.rangeOn[kRangeLines] = 0;
    *notes += "\nIgnoring One Or More Of /E /F1 /F2 /N /RL /S /W With Compression /F3 Option\n";
  }

  if (s.networkJobOn && (s.outputKind == 1 || s.outputKind == kOutputStandard || s.dryRun)) {
    *notes += "\nIgnoring Network Print Job /J Option\n";
    s.networkJobOn = 0;
  }

  if (!s.tabStopsOn && !s.expandTabsOn) s.tabStopsOn = 1;
  if (s.outputKind == -1) s.outputKind = 0;

  if (!reconcileHighlighting(error, notes)) return false;

  return reconcileGeometry(Templates::Compile, error, notes);
}

void printRunSummary() {
  const PrintSettings& s = settings;
  std::printf("\n      %s Format\n", s.pageFormat == 0 ? "Column" : "Page");
  for (int k = 0; k < 3; ++k) {
    if (!s.rangeOn[k]) continue;
    std::printf("      Printing %s %d", kRangeKindNames[k], s.rangeFirst[k]);
    if (s.rangeLast[k] != s.rangeFirst[k]) {
      std::printf(" Thru ");
      if (s.rangeLast[k] == kRangeToEnd) {
        std::printf("Last %s", kRangeKindNames[k]);
      } else {
        std::printf("%s %d", kRangeKindNames[k], s.rangeLast[k]);
      }
    }
    std::printf("\n");
  }
  if (s.dryRun) {
    std::printf("      No Output (Dry Run)\n");
  } else if (s.outputKind == kOutputStandard) {
    std::printf("      Output To %s\n", s.outputName.c_str());
  } else {
    std::printf("      Output To %s %s\n", s.outputKind == 0 ? "Printer" : "File",
                s.outputName.c_str());
    if (s.outputKind == 0) {
      const std::string pdf = printerPortPdfDestination(s.outputName.back() - '0');
      if (!pdf.empty()) std::printf("      %s Goes To %s\n", s.outputName.c_str(), pdf.c_str());
    }
  }
  if (s.networkJobOn) std::printf("      Using Network Capture Job %s\n", s.networkJobArgs);
  if (s.alphabetizeMode == 1) std::printf("      Alphabetical Order\n");
  if (s.alphabetizeMode == 2) std::printf("      Alphabetical Order For Each File Specification\n");
  const int duplex = s.duplexMode >= 0 && s.duplexMode <= 2 ? s.duplexMode : 0;
  std::printf("      %s%s Mode\n", s.manualDuplex ? "Manual " : "", kDuplexNames[duplex]);
  if (s.binderMode != 0) {
    std::printf("      Binder Format");
    if (s.noHolePunchMarkers) std::printf(" Without Hole Punch Markers");
    std::printf("\n");
  }
  std::printf("      %s Paper\n", paperFacts(s.paper).name);
  std::printf("      %2d Columns Per Side\n", s.columnsPerPage);
  std::printf("      %2d Characters Per Column\n", s.charsPerColumn + 1);
  if (s.leftIndent != 0) std::printf("      %2d Space Left Margin\n", s.leftIndent);
  if (s.rightIndent != 0) std::printf("      %2d Space Right Margin\n", s.rightIndent);
  std::printf("      %2d Lines Of Text Per Column\n", s.linesPerColumn);
  if (s.topIndent != 0) std::printf("      %2d Line Top Margin\n", s.topIndent);
  if (s.bottomIndent != 0) std::printf("      %2d Line Bottom Margin\n", s.bottomIndent);
  if (s.expandTabsOn) {
    std::printf("      %2d Spaces Per Tab\n", s.tabWidth);
  } else if (s.tabStopsOn) {
    std::printf("      %2d Spaces Per Tab Stop\n", s.tabWidth);
  }
  if (s.truncateLongLines) {
    std::printf("      Long Lines Truncated\n");
  } else if (s.wrapIndent != 0) {
    std::printf("      %2d Spaces To Indent Continued Lines\n", s.wrapIndent);
  }
  if (s.markWrappedLines && !s.truncateLongLines) std::printf("      Continued Lines Marked\n");
  if (s.changeBarsOn) {
    std::printf(
        "      Change Bars Against %s\n",
        s.changesRevision.empty() ? "HEAD" : consoleText(s.changesRevision.c_str()).c_str());
  }
  if (s.contentsFirst) std::printf("      Contents Sheet First\n");
  if (!s.titleOn) std::printf("      No Title Line\n");
  if (s.headerLineCount != 0) {
    std::printf("      %2d Lines Of Header Information\n", s.headerLineCount);
  }
  if (s.macroFileOn) std::printf("      Enable Auto Macro File %s\n", s.macroFilePath);
  if (s.highlightMode == kHighlightByName) std::printf("      Syntax Highlighting\n");
  if (s.highlightMode == kHighlightNamed) {
    std::printf("      Syntax Highlighting As %s\n", s.highlightLanguage);
  }
}
