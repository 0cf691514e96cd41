// Run driver: the run loop both front ends share, from the reconciliation
// to the totals: the copy / pass / file loop with the PCL job header and
// each file's report, the run totals and the closing commands.

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "driver/internal.h"
#include "engine/engine.h"
#include "files/files.h"
#include "highlight/highlight.h"
#include "output/output.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

constexpr int kCourierTypeface = 4099;

// What one run keeps from file to file, made fresh for every run (a
// program that calls the driver again, as the fuzz targets do, starts from
// nothing).
struct RunState {
  RunFront& front;
  TextTaking taking = TextTaking::InRuns;  // how the engine takes plain text
  bool tells = true;                       // the console tells the run (front.tellsTheRun)
  // The output is opened when the first file is about to print, so that a
  // run that prints nothing starts no print job and no connection.
  bool outputOpened = false;
  // A PDF output's outline went out with the first job header.
  bool outlineWritten = false;
  // Each file's own counts are taken from the totals after the previous
  // file's report.
  int32_t prevColumns = 0;
  uint32_t prevSides = 0;
  // Totals when the file started, from which a page range's corrections
  // are made: they cover the file's own pages in the range only, never
  // less than nothing, and keep what earlier copies printed.
  int32_t columnsAtFileStart = 0;
  uint32_t sidesAtFileStart = 0;
  // The job header has gone out in this pass (once a run, or once a pass
  // of a two-pass run): before the first file, or before the contents.
  bool jobStarted = false;
  // The contents sheet was printed: the job is closed with a reset even
  // when no file could be printed.
  bool contentsPrinted = false;
  // The copy being printed (from 1).
  int16_t copy = 0;
  // The counting pass is running: the run is composed as a dry run,
  // without a word on the console, and what each file took is noted in
  // runCount, with the printed sides before the copy.
  bool counting = false;
  uint32_t copySideBase = 0;
};

const char* plural(long count) { return count == 1 ? "" : "s"; }

// The status of printFile, printPass and printCopies while the run goes on;
// any other value is the status the run ends with at once.
constexpr int kRunGoesOn = -1;

// A failure of `kind` that ends the run, as the front end reports it.
int fail(RunState& run, RunFailure::Kind kind, const std::string& name = "",
         const std::string& reason = "") {
  RunFailure failure;
  failure.kind = kind;
  failure.name = name;
  failure.reason = reason;
  return run.front.failed(failure);
}

int failCannotOpen(RunState& run, const OutputRefusal& refusal) {
  if (refusal.kind == OutputRefusal::Kind::MacroNotRegular) {
    return fail(run, RunFailure::Kind::MacroNotRegular, settings.macroFilePath);
  }
  return fail(run, RunFailure::Kind::CannotOpen, settings.outputName, refusal.reason);
}

int failWrite(RunState& run) {
  const OutputWriteFailure failure = outputWriteFailure();
  // The reader of standard output has gone: the run stops as it would on
  // the signal, its private directory removed on the way out.
  if (failure.brokenPipe) return fail(run, RunFailure::Kind::BrokenPipe, settings.outputName);
  return fail(run, RunFailure::Kind::WriteFailed, settings.outputName, failure.reason);
}

// A part file of a held column failed: the engine stopped at once.
int failSpool(RunState& run) {
  RunFailure failure;
  failure.kind = RunFailure::Kind::Spool;
  failure.name = spool.failure.path;
  failure.reading = spool.failure.reading;
  const int status = run.front.failed(failure);
  dosRemovePrivateDir();
  return status;
}

// Opens the output, sends the job header straight to it, then (once per
// run) the macro file. Returns kRunGoesOn, or the status of the failure
// that ends the run (the output closed after a failed download).
int startJob(RunState& run) {
  if (!settings.dryRun && !run.outputOpened) {
    const OutputRefusal refusal = openOutput();
    if (refusal.kind != OutputRefusal::Kind::None) return failCannotOpen(run, refusal);
    run.outputOpened = true;
  }
  int length = buildJobHeader();
  writeOutput(scratchBuffer, static_cast<size_t>(length));
  // Only a PDF keeps an outline: a printer is spared the names.
  if (!run.outlineWritten) {
    if (outputDrawnAsPdf()) writeOutline();
    run.outlineWritten = true;
  }
  // The printer reset of the header deletes the hole-punch marker macro:
  // the page renderer defines it again on the next side that needs it.
  if (!settings.dryRun) settings.holePunchMacroDefined = 0;
  if (!settings.dryRun && settings.macroFileOn && !settings.macroDownloaded) {
    if (run.tells) std::printf("\nDownloading Macro File %s\n", settings.macroFilePath);
    if (downloadMacro() != 0) {
      const int status = fail(run, RunFailure::Kind::MacroDownload, settings.macroFilePath);
      closeOutput();
      return status;
    }
    settings.macroDownloaded = 1;
  }
  return kRunGoesOn;
}

// What the engine composed since the file started, less `skipped`, at least 0.
uint32_t lessSkipped(int64_t composed, int64_t skipped) {
  return static_cast<uint32_t>(composed > skipped ? composed - skipped : 0);
}

// The backspaces that take the page counter back before a file's report,
// on a terminal only.
const char* counterErased() { return dosConsoleIsTerminal() ? "\b\b\b\b\b\b" : ""; }

// The file's counts: a page range's corrections of the totals, then (when
// the console tells the run) the file's report.
void reportFile(RunState& run) {
  PrintSettings& s = settings;
  const uint32_t rangeFirst = s.rangeFirst[kRangePages];
  const bool reached = s.pageNumber >= rangeFirst;
  if (s.pageFormat == 0) {
    if (s.rangeOn[kRangePages]) {
      uint32_t columns = reached ? s.pageNumber - rangeFirst + 1 : 0;
      s.columnsPrinted = static_cast<int32_t>(run.columnsAtFileStart + columns);
      s.sidesPrinted = run.sidesAtFileStart + lessSkipped(s.sidesPrinted - run.sidesAtFileStart,
                                                          (rangeFirst - 1) / s.columnsPerPage);
    }
    uint32_t columns = static_cast<uint32_t>(s.columnsPrinted - run.prevColumns);
    if (run.tells) {
      std::printf("%s   %3u Column%s Printed", counterErased(), columns, plural(columns));
    }
    run.prevColumns = s.columnsPrinted;
  } else {
    if (s.rangeOn[kRangePages]) {
      s.pageNumber = reached ? s.pageNumber - rangeFirst + 1 : 0;
      s.sidesPrinted = run.sidesAtFileStart + s.pageNumber;
      s.columnsPrinted = static_cast<int32_t>(
          run.columnsAtFileStart +
          lessSkipped(s.columnsPrinted - run.columnsAtFileStart,
                      static_cast<int64_t>(rangeFirst - 1) * s.columnsPerPage));
    }
    if (run.tells) {
      std::printf("%s   %3u Page%s Printed", counterErased(), s.pageNumber, plural(s.pageNumber));
    }
  }
  if (!s.keepFilesTogether) {
    uint32_t sheets = sheetsFor(s.sidesPrinted - run.prevSides);
    if (run.tells) std::printf(" On %u Sheet%s Of Paper", sheets, plural(sheets));
    run.prevSides = s.sidesPrinted;
  }
  if (run.tells) std::printf("\n");
}

// The file's name in titles in the printer's set (converted when the host
// holds it in UTF-8).
void setFileName(const std::string& name) {
  const std::string text =
      toPrinterText(name.c_str(), findSymbolSet(symbolSetValue(settings.fontSymbolSet)));
  std::snprintf(settings.fileName, sizeof settings.fileName, "%s", text.c_str());
}

// Printed sides of the run so far (the page range's skipped ones left out).
uint32_t printedSides() { return settings.sidesPrinted - engine.sidesSkipped; }

// While counting, what file `index` took in the first copy.
void countFile(const RunState& run, size_t index, bool opened) {
  const PrintSettings& s = settings;
  if (run.copy != 1 || index >= runCount.files.size()) return;
  FileCount& count = runCount.files[index];
  count.opened = opened;
  if (!opened || engine.fileFirstSide == 0) return;
  count.firstSide = engine.fileFirstSide - run.copySideBase;
  const uint32_t first = s.rangeOn[kRangePages] ? s.rangeFirst[kRangePages] : 1;
  const uint32_t last = engine.fileLastPage;
  count.pagesPrinted = last >= first ? last - first + 1 : 0;
  count.pagesOfFile = last;
}

// Prints one file. Returns kRunGoesOn, or the status the run ends with (the
// file's input is then still open).
int printFile(RunState& run, const FileEntry* entry, size_t index) {
  PrintSettings& s = settings;
  setFileName(run.front.titleName(entry->text));
  // Only a regular file is printed: a FIFO or a device put in the place
  // of a file found by the search would hold the run or feed it for ever.
  s.inputHandle = dosOpenRegular(entry->text);
  if (s.inputHandle < 0) {
    s.inputHandle = -1;
    if (run.counting) {
      countFile(run, index, false);
    } else {
      run.front.cannotOpen(entry->text);
    }
    return kRunGoesOn;
  }
  if ((s.titleOn || s.headerLineCount != 0) && entry->dateTime != nullptr) {
    unpackDosDate(entry->dateTime->date, &s.fileYear, &s.fileMonth, &s.fileDay);
    unpackDosTime(entry->dateTime->time, &s.fileHour, &s.fileMinute, &s.fileSecond);
  }
  beginProjectFile(index, entry, run.counting, run.copy);
  if (run.counting) {
    beginFile();
    composeFile(run.taking);
    countFile(run, index, true);
    dosClose(s.inputHandle);
    s.inputHandle = -1;
    return kRunGoesOn;
  }
  if (!run.jobStarted) {
    if (int status = startJob(run); status != kRunGoesOn) return status;
    run.jobStarted = true;
  }
  // On a terminal a page counter runs behind the name; elsewhere (a log,
  // a pipe) only the file's final counts follow, without backspaces.
  if (run.tells) {
    std::printf("\nPrinting %s\n%s", run.front.consoleName(entry->text).c_str(),
                dosConsoleIsTerminal() ? "       " : " ");
  }

  if (s.highlightMode != kHighlightOff) {
    setFileLanguage(chooseFileLanguage(languageFileName(entry).c_str(), s.inputHandle));
  }
  beginFile();
  if (run.tells && dosConsoleIsTerminal()) std::printf("\b\b\b\b\b\bPg %3u", s.pageNumber);

  run.columnsAtFileStart = s.columnsPrinted;
  run.sidesAtFileStart = s.sidesPrinted;
  composeFile(run.taking);
  if (spoolFailed()) return failSpool(run);
  // The file is reported printed only once its bytes are out: a run whose
  // output failed stops here rather than count columns that never left.
  if (!flushOutput()) return failWrite(run);
  ++s.filesPrinted;
  reportFile(run);
  dosClose(s.inputHandle);
  s.inputHandle = -1;
  return kRunGoesOn;
}

// The option fields the contents sheet is composed without: its lines are
// printed as they are, whole, unnumbered, outside every range.
struct ContentsOptions {
  uint8_t keepFilesTogether;
  int32_t lineNumberEvery;
  uint8_t lineNumberRestart;
  uint16_t rangeFirst[3];
  uint16_t rangeLast[3];
  uint8_t rangeOn[3];
  uint8_t compressText, squeezeBlankLines, formFeedAsLineEnd, truncateLongLines;
  int16_t wrapIndent;
  uint8_t escapeSubstitute;
};

ContentsOptions takeContentsOptions() {
  PrintSettings& s = settings;
  ContentsOptions kept{s.keepFilesTogether,
                       s.lineNumberEvery,
                       s.lineNumberRestart,
                       {},
                       {},
                       {},
                       s.compressText,
                       s.squeezeBlankLines,
                       s.formFeedAsLineEnd,
                       s.truncateLongLines,
                       s.wrapIndent,
                       s.escapeSubstitute};
  for (int k = 0; k < 3; ++k) {
    kept.rangeFirst[k] = s.rangeFirst[k];
    kept.rangeLast[k] = s.rangeLast[k];
    kept.rangeOn[k] = s.rangeOn[k];
    s.rangeFirst[k] = s.rangeLast[k] = 0;
    s.rangeOn[k] = 0;
  }
  s.keepFilesTogether = 0;  // it starts and ends a side of its own
  // With line numbers on, the number columns stay blank: the frame and the
  // title keep the listing's width.
  s.lineNumberEvery = INT32_MAX;
  s.lineNumberRestart = 0;
  s.compressText = s.squeezeBlankLines = s.formFeedAsLineEnd = 0;
  s.truncateLongLines = 1;
  s.wrapIndent = 0;
  s.escapeSubstitute = 27;
  return kept;
}

void restoreContentsOptions(const ContentsOptions& kept) {
  PrintSettings& s = settings;
  s.keepFilesTogether = kept.keepFilesTogether;
  s.lineNumberEvery = kept.lineNumberEvery;
  s.lineNumberRestart = kept.lineNumberRestart;
  for (int k = 0; k < 3; ++k) {
    s.rangeFirst[k] = kept.rangeFirst[k];
    s.rangeLast[k] = kept.rangeLast[k];
    s.rangeOn[k] = kept.rangeOn[k];
  }
  s.compressText = kept.compressText;
  s.squeezeBlankLines = kept.squeezeBlankLines;
  s.formFeedAsLineEnd = kept.formFeedAsLineEnd;
  s.truncateLongLines = kept.truncateLongLines;
  s.wrapIndent = kept.wrapIndent;
  s.escapeSubstitute = kept.escapeSubstitute;
}

// The contents sheet, composed like a file named CONTENTS on sides of its
// own: a side that files kept together left open is ended first, and in
// duplex the listing then starts on the front of a new sheet. Returns as
// printFile.
int printContents(RunState& run) {
  PrintSettings& s = settings;
  if (s.keepFilesTogether && s.columnOnSide != 1) {
    ejectSideAtFileEnd();
    s.columnOnSide = 1;
  }
  if (run.counting) run.copySideBase = printedSides();
  s.inputHandle = openContents(run.counting);
  if (s.inputHandle < 0) {
    s.inputHandle = -1;
    if (!run.counting && run.tells) std::printf("\nCannot Open Contents - Not Printed\n");
    return kRunGoesOn;
  }
  if (!run.counting && !run.jobStarted) {
    if (int status = startJob(run); status != kRunGoesOn) return status;
    run.jobStarted = true;
  }
  std::snprintf(s.fileName, sizeof s.fileName, "CONTENTS");
  uint16_t weekday = 0;
  dosGetDate(&s.fileYear, &s.fileMonth, &s.fileDay, &weekday);
  dosGetTime(&s.fileHour, &s.fileMinute, &s.fileSecond, nullptr);
  beginContentsFacts(run.copy, run.counting);
  const ContentsOptions kept = takeContentsOptions();
  if (!run.counting && run.tells) {
    std::printf("\nPrinting Contents\n%s", dosConsoleIsTerminal() ? "       " : " ");
  }
  beginFile();
  if (!run.counting && run.tells && dosConsoleIsTerminal())
    std::printf("\b\b\b\b\b\bPg %3u", s.pageNumber);
  run.columnsAtFileStart = s.columnsPrinted;
  run.sidesAtFileStart = s.sidesPrinted;
  composeFile(run.taking);
  int status = kRunGoesOn;
  if (run.counting) {
    if (run.copy == 1) runCount.contentsPages = engine.fileLastPage;
  } else if (spoolFailed()) {
    status = failSpool(run);
  } else if (!flushOutput()) {
    status = failWrite(run);
  } else {
    run.contentsPrinted = true;
    reportFile(run);
  }
  restoreContentsOptions(kept);
  dosClose(s.inputHandle);
  s.inputHandle = -1;
  if (status == kRunGoesOn && s.duplexMode != 0 && s.currentSide == 2) ejectSideAtFileEnd();
  sheetBegins();
  return status;
}

// One pass over the file list, after the contents sheet when one is asked
// for. Returns as printFile.
int printPass(RunState& run) {
  PrintSettings& s = settings;
  if (run.counting) run.copySideBase = printedSides();
  if (s.contentsFirst) {
    if (int status = printContents(run); status != kRunGoesOn) return status;
  }
  listRestoreSlot(kFilesSlot);
  size_t index = 0;
  for (FileEntry* e = listFirst(); e != nullptr; e = e->next, ++index) {
    if (int status = printFile(run, e, index); status != kRunGoesOn) return status;
  }
  return kRunGoesOn;
}

// A side that files kept together (in column format, with several columns)
// leave open at the end: the closing reset ejects it.
uint32_t openSideAtEnd() {
  const PrintSettings& s = settings;
  return s.keepFilesTogether && s.pageFormat == 0 && s.columnsPerPage > 1 && s.columnOnSide > 1 ? 1
                                                                                                : 0;
}

// The copy and pass loop. Returns as printFile.
int printCopies(RunState& run) {
  PrintSettings& s = settings;
  for (int16_t copy = 1; copy <= s.copies; ++copy) {
    run.copy = copy;
    // The side a copy starts on is the side the paper is on: after an odd
    // number of sides in duplex that is a back, which the engine leaves
    // blank so that the copy begins on a new sheet.
    s.currentSide = s.duplexMode != 0 && (s.sidesPrinted & 1) ? 2 : 1;
    bool twoPass = s.manualDuplex && !(s.pageFormat == 0 && s.duplexMode == 2);
    s.sideState = twoPass ? 1 : 3;
    for (;;) {
      if (twoPass) {
        if (run.tells && !run.counting) {
          std::printf("%s Side Only\n", s.sideState == 1 ? "\n Front" : "\n Back");
        }
        s.filesPrinted = 0;
        s.columnsPrinted = 0;
        s.sidesPrinted = 0;
        run.prevColumns = 0;
        run.prevSides = 0;
        s.currentSide = 1;
        // Each pass starts with the job header, whose reset ends a side
        // that files kept together left open: the pass composes its sides
        // from the first column, as the pass before it did.
        s.columnOnSide = 1;
        engine.sidesSkipped = 0;
        run.jobStarted = false;
      }
      if (int status = printPass(run); status != kRunGoesOn) return status;
      if (s.dryRun && !run.counting) return kRunGoesOn;
      if (engine.heldColumns != 0) {
        spoolFlush();
        if (spoolFailed()) return failSpool(run);
        break;
      }
      // Counted, the back pass composes what the front pass did: each copy
      // of a two-pass run takes its own sheets.
      if (run.counting && twoPass) {
        runCount.sheets += sheetsFor(printedSides() + openSideAtEnd());
        break;
      }
      if (s.sideState != 1) break;
      s.sideState = 2;
      promptBackSide();
    }
  }
  return kRunGoesOn;
}

// The counting pass: the whole run, every copy, composed once as a dry run
// over the same settings, without a word on the console, so that the
// contents sheet and the "$PC" and "$PS" codes have their numbers before
// anything is printed. Everything it changed is put back.
void countingPass(RunState& run) {
  PrintSettings& s = settings;
  const PrintSettings saved = s;
  const EngineState savedEngine = engine;
  const bool terminal = dosConsoleIsTerminal();
  dosSetConsoleTerminal(0);
  listRestoreSlot(kFilesSlot);
  size_t files = 0;
  for (const FileEntry* e = listFirst(); e != nullptr; e = e->next) ++files;
  runCount = RunCount();
  runCount.files.resize(files);
  run.counting = true;
  s.dryRun = 1;
  const bool twoPass = s.manualDuplex && !(s.pageFormat == 0 && s.duplexMode == 2);
  printCopies(run);
  if (!twoPass) runCount.sheets = sheetsFor(printedSides() + openSideAtEnd());

  // With a page range (one file), the file's own pages are those it has
  // without the range.
  listRestoreSlot(kFilesSlot);
  const FileEntry* only = listFirst();
  if (s.rangeOn[kRangePages] && only != nullptr && !runCount.files.empty() &&
      runCount.files[0].opened) {
    s.rangeOn[kRangePages] = 0;
    s.rangeFirst[kRangePages] = s.rangeLast[kRangePages] = 0;
    s.inputHandle = dosOpenRegular(only->text);
    if (s.inputHandle >= 0) {
      beginFile();
      composeFile(run.taking);
      runCount.files[0].pagesOfFile = engine.fileLastPage;
      dosClose(s.inputHandle);
    }
  }
  run.counting = false;
  run.copy = 0;
  settings = saved;
  engine = savedEngine;
  lineMarks = LineMarks();
  dosSetConsoleTerminal(terminal ? 1 : 0);
  run.prevColumns = 0;
  run.prevSides = 0;
  run.jobStarted = false;
  runCount.done = true;
}

// The closing commands go out after every run that sent a job header,
// whatever side or page its last pass ended on: the back pass of a
// two-pass run that ended on a front, or a page range, must not leave the
// macro on the printer or the job open.
void writeClosing(const char* text) {
  if (!settings.dryRun) writeOutput(text, std::strlen(text));
}

void printTotals() {
  PrintSettings& s = settings;
  std::printf("\n%d File%s Printed ", s.filesPrinted, plural(s.filesPrinted));
  std::printf("In %d Column%s ", s.columnsPrinted, plural(s.columnsPrinted));
  uint32_t sheets = sheetsFor(s.sidesPrinted);
  std::printf("On %u Sheet%s Of Paper\n", sheets, plural(sheets));
  if (s.rangeFirst[kRangeLines] != 0) {
    std::printf("%ld Lines of Text, %ld Wrapped Lines, %ld Blank Lines\n",
                static_cast<long>(s.linesOfText), static_cast<long>(s.wrappedLines),
                static_cast<long>(s.blankLines));
  }
  if (s.copies > 1) {
    std::printf("\nTotals Are For ");
    if (s.dryRun) {
      std::printf("1 Copy\n");
    } else {
      std::printf("%d Copies\n", s.copies);
    }
  }
}

// A run stopped by `status` (an output that failed or refused, a held
// column's part file, a failed macro download) while a file was printing:
// closes its input, releases the buffers and the file list.
// Returns `status`.
int stopRun(int status) {
  if (settings.inputHandle > 0) dosClose(settings.inputHandle);
  settings.inputHandle = -1;
  releaseEngineBuffers();
  releaseHighlightedText();
  releaseOptionsAndFiles();
  std::fflush(stdout);
  return status;
}

}  // namespace

uint32_t sheetsFor(uint32_t sides) {
  return settings.duplexMode != 0 ? sides / 2 + sides % 2 : sides;
}

void releaseOptionsAndFiles() {
  if (settings.headerFileHandle > 0) dosClose(settings.headerFileHandle);
  settings.headerFileHandle = 0;
  listRestoreSlot(kFilesSlot);
  listFreeAll();
  listSaveSlot(kFilesSlot);
}

int buildJobHeader() {
  const PrintSettings& s = settings;
  int topMargin =
      static_cast<int16_t>((s.maxLinesPerColumn - s.linesPerColumn) / 2) + s.topMarginBase;
  // Letter is the printers' default size and its header names none; any
  // other size is selected first in the page group, before the source and
  // the orientation, since the size command resets the margins.
  char size[8] = "";
  if (s.paper != Paper::Letter) {
    std::snprintf(size, sizeof size, "%da", paperFacts(s.paper).pclSizeCode);
  }
  // A highlighted listing prints in Courier, which has bold, italic and
  // bold italic at any pitch and height; its plain text is the upright
  // medium face, in the listing's symbol set, pitch and height.
  const bool faces = s.highlightJob != 0;
  const unsigned style = faces ? 0 : static_cast<unsigned>(s.fontStyle);
  const int weight = faces ? 0 : static_cast<int>(s.fontWeight);
  const int typeface = faces ? kCourierTypeface : s.fontTypeface;
  // Colour output (PDF only) defines the text colours it uses.
  char palette[8 * 24] = "";
  if (faces && s.highlightColour) {
    size_t used = 0;
    for (uint8_t c = 0; c < 8; ++c) {
      const uint32_t rgb = highlightColourRgb(c);
      used += static_cast<size_t>(std::snprintf(palette + used, sizeof palette - used,
                                                "\x1b*v%ua%ub%uc%uI", rgb >> 16, rgb >> 8 & 0xFF,
                                                rgb & 0xFF, static_cast<unsigned>(c)));
    }
  }
  int length = std::snprintf(
      scratchBuffer, kScratchSize,
      "\x1b"
      "E\x1b&l%sl%dh1o%ds%2.4fc%df%dE\x1b(%s\x1b(s%2.2fh%2.2fv%ds%db%dT\x1b&k%2.4fH%s",
      size, s.paperSource, s.duplexMode, s.vmi, s.textLengthLines, topMargin, s.fontSymbolSet,
      s.fontPitch, s.fontPoint, style, weight, typeface, s.hmi, palette);
  return length < 0 ? 0 : length;
}

void RunFront::highlightingUnavailable(const std::string& why) {
  std::fprintf(stderr, "%s\n", consoleText(why.c_str()).c_str());
}

int printListing(RunFront& front, TextTaking taking) {
  PrintSettings& s = settings;
  RunState run{front};
  run.taking = taking;
  run.tells = front.tellsTheRun();

  OptionError error;
  std::string notes;
  const bool accepted = reconcileOptions(&error, &notes);
  if (!highlightingLeftOff().empty()) front.highlightingUnavailable(highlightingLeftOff());
  if (run.tells) std::fputs(notes.c_str(), stdout);
  if (!accepted) {
    const int status = front.refused(error);
    releaseOptionsAndFiles();
    return status;
  }
  if (run.tells) printRunSummary();
  if (!allocateEngineBuffers()) {
    if (s.outputHandle >= 0) closeOutput();
    const int status = fail(run, RunFailure::Kind::NoMemory);
    releaseOptionsAndFiles();
    return status;
  }

  listRestoreSlot(kFilesSlot);
  if (listFirst() != nullptr) {
    if (s.alphabetizeMode == 1) {
      listSort();
      listSaveSlot(kFilesSlot);
    }
    if (!prepareProject(&error)) {
      releaseProject();
      releaseEngineBuffers();
      const int status = front.refused(error);
      releaseOptionsAndFiles();
      return status;
    }
    // The job header selects a face with bold and italic only for a run
    // that prints some file highlighted: any other prints as it always has.
    s.highlightJob = !s.dryRun && anyFileHighlighted();
    listRestoreSlot(kFilesSlot);
    if (countingNeeded()) countingPass(run);
    if (int status = printCopies(run); status != kRunGoesOn) {
      releaseProject();
      return stopRun(status);
    }
  }
  releaseProject();

  // With files kept together the last side is ejected by the closing
  // reset, not by the engine; it is a sheet used all the same.
  if (s.keepFilesTogether && s.pageFormat == 0 && s.columnsPerPage > 1 && s.columnOnSide > 1) {
    ++s.sidesPrinted;
  }

  releaseOptionsAndFiles();
  releaseEngineBuffers();
  releaseHighlightedText();
  if (s.outputKind == 1 && run.outputOpened && s.filesPrinted == 0 && !run.contentsPrinted) {
    closeOutput();
    dosDelete(s.outputName.c_str());
  }
  if (s.macroDownloaded) writeClosing("\x1b&f31y8X");
  if (s.holePunchMacroDefined) writeClosing("\x1b&f30y8X");
  if (s.filesPrinted != 0 || run.contentsPrinted)
    writeClosing(
        "\x1b"
        "E");
  // The totals are told only for a run whose output took every byte.
  if (!s.dryRun && !closeOutput()) return failWrite(run);
  if (run.tells) printTotals();
  std::fflush(stdout);
  return front.finished();
}
