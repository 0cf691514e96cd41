// Run driver: start-up, the copy / pass / file loop with the PCL job
// header and each file's report, the run totals and the closing commands.

#include <cstdio>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "engine/engine.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

constexpr char kProgramName[] = "FOLIAN.EXE";
constexpr char kHostPapersizePath[] = "/etc/papersize";  // Debian's system paper

// What one run keeps from file to file, made fresh for every run (a
// program that calls runFolian again, as the fuzz targets do, starts from
// nothing).
struct RunState {
  TextTaking taking = TextTaking::InRuns;  // how the engine takes plain text
  // The output is opened when the first file is about to print, so that a
  // run that prints nothing starts no print job and no connection.
  bool outputOpened = false;
  // Each file's own counts are taken from the totals after the previous
  // file's report.
  int32_t prevColumns = 0;
  uint32_t prevSides = 0;
  // Totals when the file started, from which a page range's corrections
  // are made: they cover the file's own pages in the range only, never
  // less than nothing, and keep what earlier copies printed.
  int32_t columnsAtFileStart = 0;
  uint32_t sidesAtFileStart = 0;
};

const char* plural(long count) { return count == 1 ? "" : "s"; }

// Sheets of paper for a number of sides.
uint32_t sheetsFor(uint32_t sides) {
  return settings.duplexMode != 0 ? sides / 2 + sides % 2 : sides;
}

void printBanner() {
  AltFontBlock block = readAltFontBlock();
  char version[sizeof block.version + 1];
  std::memcpy(version, block.version, sizeof block.version);
  version[sizeof block.version] = '\0';
  std::printf("%c%c%c%c%c%c Version %s  %s\n", kProgramName[0], kProgramName[1], kProgramName[2],
              kProgramName[3], kProgramName[4], kProgramName[5], version, "");
}

// The FOLIAN variable's options when its value is shorter than 128
// characters (a longer one is ignored without a word); null without them.
const char* environmentOptions() {
  const char* value = dosGetEnv("FOLIAN");
  return value != nullptr && std::strlen(value) < kEnvironmentOptionsLimit ? value : nullptr;
}

// The output failures that end the run. Each prints its message (the
// reason, if any, on standard error below it) and returns the exit status.

// "\n`what` `name`\n" on the console, then the host's reason on standard
// error. Returns 255.
int reportWithReason(const char* what, const std::string& name, const std::string& reason) {
  std::printf("\n%s %s\n", what, name.c_str());
  std::fflush(stdout);
  if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
  return 255;
}

int reportCannotOpen(const OutputRefusal& refusal) {
  if (refusal.kind == OutputRefusal::Kind::MacroNotRegular) {
    std::printf("\nMacro File %s Is Not A Regular File\n", settings.macroFilePath);
    std::fflush(stdout);
    return 255;
  }
  return reportWithReason("Cannot Open", settings.outputName, refusal.reason);
}

int reportWriteFailure() {
  const OutputWriteFailure failure = outputWriteFailure();
  if (failure.brokenPipe) {
    // The reader of standard output has gone: the run stops as it would on
    // the signal, its private directory removed on the way out.
    std::printf("\nRun Stopped By SIGPIPE\n");
    std::fflush(stdout);
    return 128 + 13;
  }
  return reportWithReason("Error Writing", settings.outputName, failure.reason);
}

// A part file of a held column failed: the engine stopped at once.
int reportSpoolFailure() {
  const SpoolFailure& failure = spool.failure;
  std::printf("\nError %s Spool File %s\n", failure.reading ? "Reading" : "Writing",
              failure.path.c_str());
  std::fflush(stdout);
  dosRemovePrivateDir();
  return 255;
}

// Standard input or a FIFO could not be kept whole: nothing is printed.
int reportInputCopyFailure() {
  const InputCopyFailure& failure = inputCopyFailure();
  const int status =
      reportWithReason("Error Copying", consoleText(failure.shown.c_str()), failure.reason);
  listRestoreSlot(kFilesSlot);
  listFreeAll();
  listSaveSlot(kFilesSlot);
  dosRemovePrivateDir();
  return status;
}

int reportNoMemory() {
  if (settings.outputHandle >= 0) closeOutput();
  std::printf("\nCannot Allocate Enough Memory\n");
  std::fflush(stdout);
  return 255;
}

// The status of printFile, printPass and printCopies while the run goes on;
// any other value is the status the run ends with at once.
constexpr int kRunGoesOn = -1;

// Exit status of a run whose macro file could not be downloaded.
constexpr int kMacroDownloadFailed = 20;

// Opens the output, sends the job header straight to it, then (once per
// run) the macro file. Returns kRunGoesOn, the exit status when the output
// cannot be opened, or kMacroDownloadFailed (the output closed) when the
// download fails.
int startJob(RunState& run) {
  if (!settings.dryRun && !run.outputOpened) {
    const OutputRefusal refusal = openOutput();
    if (refusal.kind != OutputRefusal::Kind::None) return reportCannotOpen(refusal);
    run.outputOpened = true;
  }
  int length = buildJobHeader();
  writeOutput(scratchBuffer, static_cast<size_t>(length));
  // The printer reset of the header deletes the hole-punch marker macro:
  // the page renderer defines it again on the next side that needs it.
  if (!settings.dryRun) settings.holePunchMacroDefined = 0;
  if (!settings.dryRun && settings.macroFileOn && !settings.macroDownloaded) {
    std::printf("\nDownloading Macro File %s\n", settings.macroFilePath);
    if (downloadMacro() != 0) {
      closeOutput();
      return kMacroDownloadFailed;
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
    std::printf("%s   %3u Column%s Printed", counterErased(), columns, plural(columns));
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
    std::printf("%s   %3u Page%s Printed", counterErased(), s.pageNumber, plural(s.pageNumber));
  }
  if (!s.keepFilesTogether) {
    uint32_t sheets = sheetsFor(s.sidesPrinted - run.prevSides);
    std::printf(" On %u Sheet%s Of Paper", sheets, plural(sheets));
    run.prevSides = s.sidesPrinted;
  }
  std::printf("\n");
}

// The file's name in titles: its host name (or STDIN), in the printer's
// set when the host holds it in UTF-8.
void setFileName(const char* shown) {
  const char* slash = std::strrchr(shown, '\\');
  const std::string name = toPrinterText(slash ? slash + 1 : shown,
                                         findSymbolSet(symbolSetValue(settings.fontSymbolSet)));
  std::snprintf(settings.fileName, sizeof settings.fileName, "%s", name.c_str());
}

// Prints one file. Returns kRunGoesOn, or the status the run ends with (the
// file's input is then still open).
int printFile(RunState& run, const FileEntry* entry) {
  PrintSettings& s = settings;
  // The console shows names as the host holds them, control bytes shown
  // plainly; a copied input by the name it goes by.
  const char* path = shownPath(entry->text);
  setFileName(path);
  // Only a regular file is printed: a FIFO or a device put in the place
  // of a file found by the search would hold the run or feed it for ever.
  s.inputHandle = dosOpenRegular(entry->text);
  if (s.inputHandle < 0) {
    s.inputHandle = -1;
    std::printf("\nCannot Open %s - Not Printed\n", consoleText(path).c_str());
    return kRunGoesOn;
  }
  if ((s.titleOn || s.headerLineCount != 0) && entry->dateTime != nullptr) {
    unpackDosDate(entry->dateTime->date, &s.fileYear, &s.fileMonth, &s.fileDay);
    unpackDosTime(entry->dateTime->time, &s.fileHour, &s.fileMinute, &s.fileSecond);
  }
  if (s.filesPrinted == 0) {
    if (int status = startJob(run); status != kRunGoesOn) return status;
  }
  // On a terminal a page counter runs behind the name; elsewhere (a log,
  // a pipe) only the file's final counts follow, without backspaces.
  std::printf("\nPrinting %s\n%s", consoleText(path).c_str(),
              dosConsoleIsTerminal() ? "       " : " ");

  beginFile();
  if (dosConsoleIsTerminal()) std::printf("\b\b\b\b\b\bPg %3u", s.pageNumber);

  run.columnsAtFileStart = s.columnsPrinted;
  run.sidesAtFileStart = s.sidesPrinted;
  composeFile(run.taking);
  if (spoolFailed()) return reportSpoolFailure();
  // The file is reported printed only once its bytes are out: a run whose
  // output failed stops here rather than count columns that never left.
  if (!flushOutput()) return reportWriteFailure();
  ++s.filesPrinted;
  reportFile(run);
  dosClose(s.inputHandle);
  s.inputHandle = -1;
  return kRunGoesOn;
}

// One pass over the file list. Returns as printFile.
int printPass(RunState& run) {
  listRestoreSlot(kFilesSlot);
  for (FileEntry* e = listFirst(); e != nullptr; e = e->next) {
    if (int status = printFile(run, e); status != kRunGoesOn) return status;
  }
  return kRunGoesOn;
}

// The copy and pass loop. Returns as printFile.
int printCopies(RunState& run) {
  PrintSettings& s = settings;
  for (int16_t copy = 1; copy <= s.copies; ++copy) {
    // The side a copy starts on is the side the paper is on: after an odd
    // number of sides in duplex that is a back, which the engine leaves
    // blank so that the copy begins on a new sheet.
    s.currentSide = s.duplexMode != 0 && (s.sidesPrinted & 1) ? 2 : 1;
    bool twoPass = s.manualDuplex && !(s.pageFormat == 0 && s.duplexMode == 2);
    s.sideState = twoPass ? 1 : 3;
    for (;;) {
      if (twoPass) {
        std::printf("%s Side Only\n", s.sideState == 1 ? "\n Front" : "\n Back");
        s.filesPrinted = 0;
        s.columnsPrinted = 0;
        s.sidesPrinted = 0;
        run.prevColumns = 0;
        run.prevSides = 0;
        s.currentSide = 1;
      }
      if (int status = printPass(run); status != kRunGoesOn) return status;
      if (s.dryRun) return kRunGoesOn;
      if (engine.heldColumns != 0) {
        spoolFlush();
        if (spoolFailed()) return reportSpoolFailure();
        break;
      }
      if (s.sideState != 1) break;
      s.sideState = 2;
      promptBackSide();
    }
  }
  return kRunGoesOn;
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

// A refusal of the options: its message, the key wait and the usage screen
// with the numbers of the moment. Closes the header file the options
// opened and frees the file list. Returns the exit status, 255.
int refuseOptions(const OptionError& error) {
  const std::string message = refusalMessage(error);
  std::fwrite(message.data(), 1, message.size(), stdout);
  pressAnyKey();
  printUsageScreen();
  if (settings.headerFileHandle > 0) dosClose(settings.headerFileHandle);
  settings.headerFileHandle = 0;
  listRestoreSlot(kFilesSlot);
  listFreeAll();
  listSaveSlot(kFilesSlot);
  return 255;
}

// A run stopped by `status` (an output that failed or refused, a held
// column's part file, a failed macro download) while a file was printing:
// closes its input, releases the buffers and the file list.
// Returns `status`.
int stopRun(int status) {
  if (settings.inputHandle > 0) dosClose(settings.inputHandle);
  settings.inputHandle = -1;
  releaseEngineBuffers();
  listRestoreSlot(kFilesSlot);
  listFreeAll();
  listSaveSlot(kFilesSlot);
  std::fflush(stdout);
  return status;
}

}  // namespace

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
  int length =
      std::snprintf(scratchBuffer, kScratchSize,
                    "\x1b"
                    "E\x1b&l%sl%dh1o%ds%2.4fc%df%dE\x1b(%s\x1b(s%2.2fh%2.2fv%ds%db%dT\x1b&k%2.4fH",
                    size, s.paperSource, s.duplexMode, s.vmi, s.textLengthLines, topMargin,
                    s.fontSymbolSet, s.fontPitch, s.fontPoint, static_cast<unsigned>(s.fontStyle),
                    static_cast<int>(s.fontWeight), s.fontTypeface, s.hmi);
  return length < 0 ? 0 : length;
}

// --help, -h and --version as the only argument: the usage screen (status
// 0, no key wait) or the program and its version. Returns the exit
// status, or -1 for any other command line.
int answerHostQuestion(int argc, char** argv) {
  if (argc != 2) return -1;
  const std::string argument = argv[1];
  if (argument == "--version") {
    AltFontBlock block = readAltFontBlock();
    std::printf("FOLIAN %.*s\n", static_cast<int>(strnlen(block.version, sizeof block.version)),
                block.version);
    return 0;
  }
  if (argument != "--help" && argument != "-h") return -1;
  printBanner();
  recomputeFontGeometry();
  setStartupDefaults();
  printUsageScreen();
  return 0;
}

int runFolian(int argc, char** argv, TextTaking taking) {
  PrintSettings& s = settings;
  if (int status = answerHostQuestion(argc, argv); status >= 0) return status;
  RunState run;
  run.taking = taking;
  // With /O- the listing goes to standard output: the console, banner
  // first, goes to standard error.
  const char* environment = environmentOptions();
  if (standardOutputChosen(environment, argc, argv) && !dosConsoleToStandardError()) {
    return 255;
  }
  printBanner();
  if (environment != nullptr) {
    std::printf("\nUsing FOLIAN Environment Variable Options: %s\n", environment);
  }
  s.paper = hostPaper(dosGetEnv("PAPERSIZE"), kHostPapersizePath);
  recomputeFontGeometry();
  setStartupDefaults();
  // Without arguments, text on standard input is printed; without it, the
  // usage screen.
  if (argc <= 1 && !dosStandardInputHasText()) {
    printUsageScreen();
    return 255;
  }

  int first = argc;
  OptionError error;
  if (!readOptions(environment, argc, argv, &first, &error)) return refuseOptions(error);
  recomputeFontGeometry();
  char standardInput[] = "-";
  char* fromInput[] = {standardInput};
  if (first >= argc && dosStandardInputHasText()) {
    expandFileSpecs(1, fromInput, s.alphabetizeMode);
  } else {
    expandFileSpecs(argc - first, argv + first, s.alphabetizeMode);
  }
  if (inputCopyFailure().failed) return reportInputCopyFailure();
  if (!reconcileOptions(&error)) return refuseOptions(error);
  if (!allocateEngineBuffers()) return reportNoMemory();

  listRestoreSlot(kFilesSlot);
  if (listFirst() != nullptr) {
    if (s.alphabetizeMode == 1) {
      listSort();
      listSaveSlot(kFilesSlot);
    }
    if (int status = printCopies(run); status != kRunGoesOn) return stopRun(status);
  }

  // With files kept together the last side is ejected by the closing
  // reset, not by the engine; it is a sheet used all the same.
  if (s.keepFilesTogether && s.pageFormat == 0 && s.columnsPerPage > 1 && s.columnOnSide > 1) {
    ++s.sidesPrinted;
  }

  listRestoreSlot(kFilesSlot);
  listFreeAll();
  listSaveSlot(kFilesSlot);
  releaseEngineBuffers();
  if (s.outputKind == 1 && run.outputOpened && s.filesPrinted == 0) {
    closeOutput();
    dosDelete(s.outputName.c_str());
  }
  if (s.macroDownloaded) writeClosing("\x1b&f31y8X");
  if (s.holePunchMacroDefined) writeClosing("\x1b&f30y8X");
  if (s.filesPrinted != 0)
    writeClosing(
        "\x1b"
        "E");
  // The totals are told only for a run whose output took every byte.
  if (!s.dryRun && !closeOutput()) return reportWriteFailure();
  printTotals();
  std::fflush(stdout);
  return 0;
}
