// Output channel: naming the output with /O, opening it, the filtered
// write, the straight file copy, and what a failed write was.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "files/files.h"
#include "output/output.h"
#include "printers/printers.h"
#include "settings/settings.h"

namespace {

constexpr int kCopyBufferLargest = 30720;
constexpr int kCopyBufferStep = 2048;
constexpr int kCopyBufferSmallest = 4096;

// A write to the real output (not a part file) failed or came up short.
bool realOutputFailed = false;

// The engine is placing a held column that lay before the page range.
bool replayDropped = false;

// The printer's Universal Exit Language command, which a printer obeys in
// the byte stream below the PCL level. The engine prints a text's escape
// that begins one as "?", but a command the text holds can be cut in two
// by the end of a segment when nothing is written between the segments (a
// truncated line in compressed text): the channel then parts the two
// pieces with an empty transparent print, which prints nothing.
constexpr char kExitLanguage[] = "\x1b%-12345X";
constexpr size_t kExitLanguageSize = sizeof kExitLanguage - 1;
constexpr char kEmptyPrint[] = "\x1b&p0X";

// How many bytes of kExitLanguage the bytes last written to `tailHandle`
// end with (0 to kExitLanguageSize - 1).
struct ExitLanguageTail {
  int16_t handle = -1;
  size_t matched = 0;
};
ExitLanguageTail tail;

// True for a byte of kExitLanguage: ESC % - 1 2 3 4 5 X.
constexpr bool mayEndExitLanguage(unsigned char byte) {
  return byte == 27 || byte == '%' || byte == '-' || (byte >= '1' && byte <= '5') || byte == 'X';
}

// The part of kExitLanguage that the stream ends with once `bytes` follow
// a stream that ended with `matched` bytes of it. The command begins with
// the only escape it holds, so the part begins at the last escape.
size_t exitLanguageMatched(size_t matched, const char* bytes, size_t count) {
  // Most writes end in a byte the command does not hold (a letter of the
  // text, a line end): nothing of it can end there.
  if (matched == 0 && !mayEndExitLanguage(static_cast<unsigned char>(bytes[count - 1]))) return 0;
  const size_t look = count < kExitLanguageSize ? count : kExitLanguageSize;
  const char* from = bytes + count - look;
  const void* escape = nullptr;
  for (const char* p = bytes + count; p > from;) {
    if (*--p == 27) {
      escape = p;
      break;
    }
  }
  if (escape == nullptr) {
    // No escape among the last bytes: the earlier part goes on only when
    // every byte continues it.
    if (matched == 0 || matched + count >= kExitLanguageSize) return 0;
    return std::memcmp(bytes, kExitLanguage + matched, count) == 0 ? matched + count : 0;
  }
  const char* start = static_cast<const char*>(escape);
  const size_t rest = static_cast<size_t>(bytes + count - start);
  if (rest >= kExitLanguageSize) return 0;
  return std::memcmp(start, kExitLanguage, rest) == 0 ? rest : 0;
}

// True when `bytes` would complete a command whose first `matched` bytes
// end the stream.
bool completesExitLanguage(size_t matched, const char* bytes, size_t count) {
  if (matched == 0) return false;
  const size_t need = kExitLanguageSize - matched;
  return count >= need && std::memcmp(bytes, kExitLanguage + matched, need) == 0;
}

}  // namespace

void resetOutput() {
  realOutputFailed = false;
  replayDropped = false;
  spool = SpoolState();
  tail = ExitLanguageTail();
}

namespace {

// A file name ending in ".pdf", in any case: the output is drawn as PDF.
bool isPdfName(const std::string& name) {
  return name.size() > 4 && equalIgnoringCase(name.substr(name.size() - 4), ".PDF");
}

// Why the output is refused though the host would open it: when it is one
// of the run's inputs (a file to print, the macro file or the header file),
// before anything is written to it. Null when it is none of them.
const char* outputIsAnInput() {
  const PrintSettings& s = settings;
  DosFileId output;
  if (!dosHandleId(s.outputHandle, &output)) return nullptr;  // a queue or network printer
  DosFileId input;
  if (s.headerFileKnown && output.device == s.headerFileDevice &&
      output.inode == s.headerFileInode) {
    return "the output is the header file";
  }
  if (s.macroFileOn && dosPathId(s.macroFilePath, &input) && input == output) {
    return "the output is the macro file";
  }
  listRestoreSlot(kFilesSlot);
  for (FileEntry* e = listFirst(); e; e = e->next) {
    if (dosPathId(e->text, &input) && input == output) {
      return "the output is one of the files to print";
    }
  }
  return nullptr;
}

// How a PDF output is drawn: titled after the first file of the list, by
// the host's own name where the run keeps it (the folian command), else as
// the console names it, without its directory.
PdfDrawing pdfDrawing() {
  PdfDrawing pdf;
  listRestoreSlot(kFilesSlot);
  if (const FileEntry* first = listFirst()) {
    if (const HostNames* names = hostNames(first->text)) {
      pdf.info.title = names->base;
    } else {
      const std::string shown = shownPath(first->text);
      pdf.info.title = shown.substr(shown.find_last_of("\\/") + 1);
    }
  }
  return pdf;
}

// The refusal "Cannot Open", with `reason` or else what the host said. A
// handle already opened is given up, nothing written to it: a PDF file is
// left as it was, a print command submits nothing.
OutputRefusal cannotOpen(const char* reason = nullptr) {
  OutputRefusal refusal;
  refusal.kind = OutputRefusal::Kind::CannotOpen;
  refusal.reason = reason != nullptr ? std::string(reason) : dosLastHostError();
  if (settings.outputHandle >= 0) dosAbandon(settings.outputHandle);
  settings.outputHandle = -1;
  return refusal;
}

}  // namespace

int applyOutputOption(const char* valueText) {
  PrintSettings& s = settings;
  size_t length = std::strlen(valueText);
  int16_t number = decimalValue(valueText);
  if (length == 0) number = -1;
  if (length == 1 && number >= 1 && number <= 3) {
    s.outputKind = -1;
    s.outputName = "LPT" + std::to_string(number);
    return kOutputOptionOk;
  }
  if (number == -1) {  // an empty value, or one that converts to -1
    s.dryRun = 1;
    return kOutputOptionOk;
  }
  if (std::strcmp(valueText, "-") == 0 || equalIgnoringCase(valueText, "-.PDF")) {
    // "/O-.pdf": the listing as PDF on standard output.
    s.outputKind = kOutputStandard;
    s.outputName = valueText[1] == '\0' ? "Standard Output" : "Standard Output As PDF";
    return kOutputOptionOk;
  }
  // A file keeps the name as typed: it is the host file of exactly that
  // name. The port names are known in any case.
  std::string name = valueText;
  if (length == 4 && name[3] >= '1' && name[3] <= '9') {
    const char digit = name[3];
    if (equalIgnoringCase(name.substr(0, 3), "LPT") && digit <= '3') {
      s.outputKind = -1;
      s.outputName = "LPT" + name.substr(3);
      return kOutputOptionOk;
    }
    if (equalIgnoringCase(name.substr(0, 3), "COM")) return kOutputOptionComPort;
  }
  s.outputKind = 1;
  s.outputName = name;
  return kOutputOptionOk;
}

bool standardOutputChosen(const char* environmentText, int argc, char** argv) {
  // The last /O decides; options end where readOptions stops taking them.
  bool chosen = false;
  auto look = [&chosen](const char* token) {
    if (token[0] == '/' && (token[1] == 'O' || token[1] == 'o')) {
      chosen = std::strcmp(token + 2, "-") == 0 || equalIgnoringCase(token + 2, "-.PDF");
    }
  };
  if (environmentText != nullptr) {
    std::string text = environmentText;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t\n\v\f\r", at)) != std::string::npos) {
      size_t end = text.find_first_of(" \t\n\v\f\r", at);
      look(text.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
      at = end;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '/' || std::strcmp(argv[i], "--") == 0 || dosIsHostFileSpec(argv[i])) break;
    look(argv[i]);
  }
  return chosen;
}

OutputRefusal openOutput() {
  PrintSettings& s = settings;
  if (s.macroFileOn) {
    // A device or FIFO in the macro's place would be sent without end.
    int16_t macro = dosOpenRegular(s.macroFilePath);
    if (macro == kDosNotRegular) {
      OutputRefusal refusal;
      refusal.kind = OutputRefusal::Kind::MacroNotRegular;
      return refusal;
    }
    if (macro >= 0) dosClose(macro);
  }
  if (s.outputKind == kOutputStandard) {
    s.outputHandle = dosOpenStandardOutput();
    if (s.outputHandle == -1) return cannotOpen();
    if (const char* input = outputIsAnInput()) return cannotOpen(input);
    // "/O-.pdf": drawn into the same descriptor as the PCL comes.
    if (s.outputName == "Standard Output As PDF" && !drawPdfInto(s.outputHandle, pdfDrawing())) {
      return cannotOpen();
    }
    return OutputRefusal();
  }
  if (s.outputKind == 1) {
    // Opened without emptying it, so that an output found to be one of the
    // inputs is refused with the input whole.
    s.outputHandle = dosOpenOutput(s.outputName.c_str());
    if (s.outputHandle == -1) return cannotOpen();
    if (const char* input = outputIsAnInput()) return cannotOpen(input);
    if (dosEmptyFile(s.outputHandle) != 0) return cannotOpen();
    // A PDF file is drawn as the PCL comes, through the descriptor just
    // checked and locked, which is held until its last byte.
    if (isPdfName(s.outputName) && !drawPdfInto(s.outputHandle, pdfDrawing())) return cannotOpen();
    return OutputRefusal();
  }
  if (s.networkJobOn && startCapture() != 0) s.networkJobOn = 0;
  // outputName is "LPT1" to "LPT3" here.
  s.outputHandle = openPrinterPort(s.outputName.back() - '0', pdfDrawing());
  if (s.outputHandle == -1) return cannotOpen();
  if (const char* input = outputIsAnInput()) return cannotOpen(input);
  dosSetDeviceInfo(s.outputHandle, kDosRawDevice);
  return OutputRefusal();
}

bool outputDrawnAsPdf() {
  const PrintSettings& s = settings;
  if (s.dryRun) return false;
  if (s.outputKind == kOutputStandard) return s.outputName == "Standard Output As PDF";
  if (s.outputKind == 1) return isPdfName(s.outputName);
  return !printerPortPdfDestination(s.outputName.back() - '0').empty();
}

bool outputPasses() {
  const PrintSettings& s = settings;
  if (s.dryRun) return false;
  if (s.pageRangeState == kBeforeRange) return false;
  if (replayDropped) return false;
  if (spool.failure.failed) return false;
  if (s.sideState != 3 && s.currentSide != s.sideState) return false;
  return true;
}

void setReplayDropped(bool dropped) { replayDropped = dropped; }

void writeFiltered(const char* text) {
  if (outputPasses()) writeOutput(text, std::strlen(text));
}

void writeOutput(const char* bytes, size_t count) {
  int16_t handle = settings.outputHandle;
  if (handle < 0 || spool.failure.failed || count == 0) return;
  if (tail.handle != handle) tail = ExitLanguageTail{handle, 0};
  if (completesExitLanguage(tail.matched, bytes, count)) {
    writeOutput(kEmptyPrint, sizeof kEmptyPrint - 1);  // leaves nothing matched
  }
  tail.matched = exitLanguageMatched(tail.matched, bytes, count);
  while (count > 0) {
    uint16_t piece = count > 32768 ? 32768 : static_cast<uint16_t>(count);
    int32_t written = dosWrite(handle, bytes, piece);
    if (written != piece) {
      if (spool.savedOutputHandle != 0) {
        failSpool(false);
      } else {
        realOutputFailed = true;
      }
      return;
    }
    bytes += piece;
    count -= piece;
  }
}

bool flushOutput() {
  const int16_t real =
      spool.savedOutputHandle != 0 ? spool.savedOutputHandle : settings.outputHandle;
  if (real >= 0 && dosFlush(real) != 0) realOutputFailed = true;
  return !realOutputFailed;
}

OutputWriteFailure outputWriteFailure() {
  OutputWriteFailure failure;
  failure.reason = dosLastHostError();
  // The reader of standard output has gone (head, a closed pager).
  failure.brokenPipe = settings.outputKind == kOutputStandard &&
                       failure.reason.find("Broken pipe") != std::string::npos;
  return failure;
}

bool closeOutput() {
  if (settings.outputHandle < 0) return !realOutputFailed;
  if (dosClose(settings.outputHandle) != 0) realOutputFailed = true;
  settings.outputHandle = -1;
  return !realOutputFailed;
}

int16_t copyFileToOutput(const char* path) { return copyHandleToOutput(dosOpenRegular(path)); }

int16_t copyHandleToOutput(int16_t input) {
  if (input <= 0) return kCopyInputFailed;
  int size = kCopyBufferLargest;
  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  while (buffer == nullptr) {
    if (size <= kCopyBufferSmallest) {
      dosClose(input);
      return kCopyInputFailed;
    }
    size -= kCopyBufferStep;
    buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  }

  bool failed = false;
  for (;;) {
    int32_t got = dosRead(input, buffer, static_cast<uint16_t>(size));
    if (got < 0) {
      failed = true;
      break;
    }
    if (got == 0) break;
    // Straight to the output, past the filters. The byte count matters
    // here: a macro cut short by a full disk is a failed download.
    const int16_t output = settings.outputHandle;
    if (output < 0) continue;  // nothing open (dry run): nothing is written
    int32_t written = dosWrite(output, buffer, static_cast<uint16_t>(got));
    if (written != got) {
      if (spool.savedOutputHandle == 0) realOutputFailed = true;
      failed = true;
      break;
    }
  }

  dosClose(input);
  std::free(buffer);
  if (!failed) return kCopyDone;
  return realOutputFailed ? kCopyOutputFailed : kCopyInputFailed;
}

void writeNavigation(const DosNavigation& navigation) {
  if (settings.dryRun || spool.savedOutputHandle != 0 || settings.outputHandle < 0) return;
  // An outline entry stands on no page of its own.
  if (navigation.kind != DosNavigation::Kind::OutlineEntry && !outputPasses()) return;
  dosNavigate(settings.outputHandle, navigation);
}
