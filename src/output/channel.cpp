// Output channel: naming the output with /O, opening it, the filtered
// write, and the two fatal exits of the output.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

// A write to the real output (not a spool file) failed or came up short.
bool realOutputFailed = false;

}  // namespace

void resetOutput() {
  realOutputFailed = false;
  spool = SpoolState();
}

namespace {

bool equalsIgnoringCase(const std::string& text, const char* other) {
  if (text.size() != std::strlen(other)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != other[i]) return false;
  }
  return true;
}

// A file name ending in ".pdf", in any case: the output is drawn as PDF.
bool isPdfName(const std::string& name) {
  return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".PDF");
}

// Why the output is refused though the host would open it.
const char* refusal = nullptr;

// Refuses the output (before anything is written to it) when it is one of
// the run's inputs: a file to print, the macro file or the header file.
void refuseOutputThatIsAnInput() {
  const PrintSettings& s = settings;
  DosFileId output;
  if (!dosHandleId(s.outputHandle, &output)) return;  // a queue or network printer
  DosFileId input;
  refusal = "the output is the header file";
  if (s.headerFileKnown && output.device == s.headerFileDevice &&
      output.inode == s.headerFileInode) {
    failOpenOutput();
  }
  refusal = "the output is the macro file";
  if (s.macroFileOn && dosPathId(s.macroFilePath, &input) && input == output) failOpenOutput();
  refusal = "the output is one of the files to print";
  listRestoreSlot(kFilesSlot);
  for (FileEntry* e = listFirst(); e; e = e->next) {
    if (dosPathId(e->text, &input) && input == output) failOpenOutput();
  }
  refusal = nullptr;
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
  if (std::strcmp(valueText, "-") == 0 || equalsIgnoringCase(valueText, "-.PDF")) {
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
    if (equalsIgnoringCase(name.substr(0, 3), "LPT") && digit <= '3') {
      s.outputKind = -1;
      s.outputName = "LPT" + name.substr(3);
      return kOutputOptionOk;
    }
    if (equalsIgnoringCase(name.substr(0, 3), "COM")) return kOutputOptionComPort;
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
      chosen = std::strcmp(token + 2, "-") == 0 || equalsIgnoringCase(token + 2, "-.PDF");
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

void openOutput() {
  PrintSettings& s = settings;
  if (s.macroFileOn) {
    // A device or FIFO in the macro's place would be sent without end.
    int16_t macro = dosOpenRegular(s.macroFilePath);
    if (macro == kDosNotRegular) {
      std::printf("\nMacro File %s Is Not A Regular File\n", s.macroFilePath);
      std::fflush(stdout);
      std::exit(255);
    }
    if (macro >= 0) dosClose(macro);
  }
  if (s.outputKind == kOutputStandard) {
    s.outputHandle = dosOpenStandardOutput();
    if (s.outputHandle == -1) failOpenOutput();
    refuseOutputThatIsAnInput();
    if (s.outputName == "Standard Output As PDF") {
      dosClose(s.outputHandle);
      s.outputHandle = dosOpenPdf(dosStandardOutputPath());
      if (s.outputHandle == -1) failOpenOutput();
    }
    return;
  }
  if (s.outputKind == 1) {
    // Opened without emptying it, so that an output found to be one of the
    // inputs is refused with the input whole.
    s.outputHandle = dosOpenOutput(s.outputName.c_str());
    if (s.outputHandle == -1) failOpenOutput();
    refuseOutputThatIsAnInput();
    if (dosEmptyFile(s.outputHandle) != 0) failOpenOutput();
    if (isPdfName(s.outputName)) {
      // The PCL gathers aside and is drawn as PDF into this file at the end.
      std::string host;
      if (!dosHandleHostPath(s.outputHandle, &host)) failOpenOutput();
      dosClose(s.outputHandle);
      s.outputHandle = dosOpenPdf(host);
      if (s.outputHandle == -1) failOpenOutput();
    }
    return;
  }
  if (s.networkJobOn && startCapture() != 0) s.networkJobOn = 0;
  s.outputHandle = dosOpen(s.outputName.c_str(), kDosWrite);
  if (s.outputHandle == -1) failOpenOutput();
  refuseOutputThatIsAnInput();
  dosSetDeviceInfo(s.outputHandle, kDosRawDevice);
}

bool outputPasses() {
  const PrintSettings& s = settings;
  if (s.dryRun) return false;
  if (s.pageRangeState == kBeforeRange) return false;
  if (spoolReplayDropped()) return false;
  if (s.sideState != 3 && s.currentSide != s.sideState) return false;
  return true;
}

void writeFiltered(const char* text) {
  if (outputPasses()) writeOutput(text, std::strlen(text));
}

void writeOutput(const char* bytes, size_t count) {
  int16_t handle = settings.outputHandle;
  if (handle < 0) return;
  while (count > 0) {
    uint16_t piece = count > 32768 ? 32768 : static_cast<uint16_t>(count);
    int32_t written = dosWrite(handle, bytes, piece);
    if (written != piece) {
      if (spool.savedOutputHandle != 0) failSpool(false);
      realOutputFailed = true;
      return;
    }
    bytes += piece;
    count -= piece;
  }
}

bool outputFailed() { return realOutputFailed; }

bool flushOutput() {
  const int16_t real =
      spool.savedOutputHandle != 0 ? spool.savedOutputHandle : settings.outputHandle;
  if (real >= 0 && dosFlush(real) != 0) realOutputFailed = true;
  return !realOutputFailed;
}

namespace {

// The reason for a failed open or write, on standard error under the
// program's own message: the refusal, else what the host said.
void printHostReason() {
  std::fflush(stdout);
  const std::string& reason = refusal != nullptr ? std::string(refusal) : dosLastHostError();
  if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
}

}  // namespace

void failWriteOutput() {
  if (settings.outputKind == kOutputStandard &&
      dosLastHostError().find("Broken pipe") != std::string::npos) {
    // The reader of standard output has gone (head, a closed pager): the
    // run stops as it would on the signal, its private directory removed
    // on the way out.
    std::printf("\nRun Stopped By SIGPIPE\n");
    std::fflush(stdout);
    std::exit(128 + 13);
  }
  std::printf("\nError Writing %s\n", settings.outputName.c_str());
  printHostReason();
  std::fflush(stdout);
  std::exit(255);
}

void noteOutputFailure() { realOutputFailed = true; }

bool closeOutput() {
  if (settings.outputHandle < 0) return !realOutputFailed;
  if (dosClose(settings.outputHandle) != 0) realOutputFailed = true;
  settings.outputHandle = -1;
  return !realOutputFailed;
}

void failNoMemory() {
  if (settings.outputHandle >= 0) closeOutput();
  std::printf("\nCannot Allocate Enough Memory\n");
  std::fflush(stdout);
  std::exit(255);
}

void failOpenOutput() {
  std::printf("\nCannot Open %s\n", settings.outputName.c_str());
  printHostReason();
  std::fflush(stdout);
  std::exit(255);
}
