// Output channel: naming the output with /O, opening it, the filtered
// write, and the two fatal exits of the output.

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int applyOutputOption(const char* valueText) {
  PrintSettings& s = settings;
  size_t length = std::strlen(valueText);
  int16_t number = decimalValue(valueText);
  if (length == 0) number = -1;
  if (length == 1 && number >= 1 && number <= 3) {
    s.outputKind = -1;
    std::snprintf(s.outputName, sizeof s.outputName, "LPT%d", number);
    return kOutputOptionOk;
  }
  if (number == -1) {  // an empty value, or one that converts to -1
    s.dryRun = 1;
    return kOutputOptionOk;
  }
  if (length >= kOutputNameSize) return kOutputOptionOutOfRange;
  s.outputKind = 1;
  std::memcpy(s.outputName, valueText, length + 1);
  upcaseInPlace(s.outputName);
  if (length == 4) {
    char digit = s.outputName[3];
    if (std::strncmp(s.outputName, "LPT", 3) == 0 && digit >= '1' && digit <= '3') {
      s.outputKind = -1;
    } else if (std::strncmp(s.outputName, "COM", 3) == 0 && digit >= '1' && digit <= '9') {
      return kOutputOptionComPort;
    }
  }
  return kOutputOptionOk;
}

void openOutput() {
  PrintSettings& s = settings;
  if (s.outputKind == 1) {
    // Refuse an output that is one of the files to print: by its text, and
    // by the host file it names under any other spelling.
    listRestoreSlot(kFilesSlot);
    for (FileEntry* e = listFirst(); e; e = e->next) {
      if (std::strcmp(s.outputName, e->text) == 0 || dosSameFile(s.outputName, e->text)) {
        failOpenOutput();
      }
    }
    s.outputHandle = dosCreate(s.outputName, 0);
    if (s.outputHandle == -1) failOpenOutput();
    return;
  }
  if (s.networkJobOn && startCapture() != 0) s.networkJobOn = 0;
  s.outputHandle = dosOpen(s.outputName, kDosWrite);
  if (s.outputHandle == -1) failOpenOutput();
  dosSetDeviceInfo(s.outputHandle, kDosRawDevice);
}

bool outputPasses() {
  const PrintSettings& s = settings;
  if (s.dryRun) return false;
  if (s.pageRangeState == kBeforeRange) return false;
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
      // Spool files are not the printer: their failures are not the run's.
      if (spool.savedOutputHandle == 0) realOutputFailed = true;
      return;
    }
    bytes += piece;
    count -= piece;
  }
}

bool outputFailed() { return realOutputFailed; }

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
  std::printf("\nCannot Open %s\n", settings.outputName);
  std::fflush(stdout);
  std::exit(255);
}
