// Duplex spool files: columns of short-edge duplex that belong on a back
// side are held in files FLNTMPnK.FLN while the front is still being filled,
// and copied into their places, mirrored, when the back side is reached.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/dos.h"
#include "engine/engine.h"
#include "output/output.h"
#include "settings/settings.h"

SpoolState spool;

namespace {

constexpr int kCopyBufferLargest = 30720;
constexpr int kCopyBufferStep = 2048;
constexpr int kCopyBufferSmallest = 4096;

// The name of spool file `position` (1..5), part `kind`, in the run's
// private directory. Spool files are never made in the working directory,
// where a file or link of the same name would be emptied or followed, and
// are reached through the private directory's own descriptor.
std::string spoolName(int position, char kind) {
  char name[32];
  std::snprintf(name, sizeof name, "FLNTMP%d%c.FLN", position, kind);
  return name;
}

bool isBackPosition(int position) { return position >= 1 && position <= 5; }

// The bit of part `kind` in partsWritten.
uint8_t partBit(char kind) { return kind == 'T' ? 1 : kind == 'H' ? 2 : 4; }

// The spool file being written or read, for the message when it fails.
std::string currentSpoolName;

}  // namespace

int16_t spoolSwitch(char kind, bool removeAfterCopy) {
  PrintSettings& s = settings;
  if (spool.savedOutputHandle != 0) spoolClose();

  if (engine.spoolWriting) {
    const int position = s.columnsPerPage - spool.spoolFileCount;
    if (isBackPosition(position)) {
      spool.heldBeforeRange[position] = s.pageRangeState == kBeforeRange;
    }
    // A dry run sends nothing anywhere, so it holds nothing either: the
    // column is only counted.
    if (!s.dryRun) {
      currentSpoolName = spoolName(position, kind);
      int16_t handle = dosCreatePrivate(currentSpoolName.c_str());
      if (handle == -1) failSpool(false);
      spool.savedOutputHandle = s.outputHandle;
      s.outputHandle = handle;
      if (isBackPosition(position)) spool.partsWritten[position] |= partBit(kind);
    }
    if (kind == 'X') ++spool.spoolFileCount;
    return 0;
  }

  if (engine.spoolReading) {
    const int position = s.columnOnSide;
    const bool dropped = spoolReplayDropped();
    const std::string name = spoolName(position, kind);
    if (!dropped) {
      // A part this run wrote must be there to be placed; one it did not
      // write (a column without a title or header) is simply left out.
      const bool written =
          isBackPosition(position) && (spool.partsWritten[position] & partBit(kind)) != 0;
      currentSpoolName = name;
      int16_t input = dosOpenPrivate(name.c_str());
      if (input < 0 && written) failSpool(true);
      // A failed copy that is not the printer's failure is the spool file's.
      if (input >= 0 && copyHandleToOutput(input) != 0 && !outputFailed()) failSpool(true);
    }
    if (removeAfterCopy) {
      dosDeletePrivate(name.c_str());
      if (isBackPosition(position)) spool.partsWritten[position] &= ~partBit(kind);
    }
    if (kind == 'X') {
      // A back side of columns before the page range is not ejected either.
      const uint8_t rangeState = s.pageRangeState;
      if (dropped) s.pageRangeState = kBeforeRange;
      nextColumn();
      s.pageRangeState = rangeState;
      if (isBackPosition(position)) spool.heldBeforeRange[position] = 0;
      engine.spoolReading = 0;
      --spool.spoolFileCount;
    }
    return 1;
  }
  return 0;
}

bool spoolReplayDropped() {
  const int position = settings.columnOnSide;
  return engine.spoolReading && isBackPosition(position) && spool.heldBeforeRange[position];
}

void spoolClose() {
  // Whenever a spool file is open, whatever the flags say: output must
  // never stay pointed at a spool file once writing into it has ended.
  if (spool.savedOutputHandle == 0) return;
  const bool closed = dosClose(settings.outputHandle) == 0;
  settings.outputHandle = spool.savedOutputHandle;
  spool.savedOutputHandle = 0;
  if (!closed) failSpool(false);
}

void failSpool(bool reading) {
  const std::string& dir = dosPrivateDir();
  const std::string path = dir.empty() ? currentSpoolName : dir + "\\" + currentSpoolName;
  std::printf("\nError %s Spool File %s\n", reading ? "Reading" : "Writing", path.c_str());
  std::fflush(stdout);
  // The output goes back to the real one, which the end closes.
  if (spool.savedOutputHandle != 0) {
    dosClose(settings.outputHandle);
    settings.outputHandle = spool.savedOutputHandle;
    spool.savedOutputHandle = 0;
  }
  dosRemovePrivateDir();
  std::exit(255);
}

void spoolFlush() {
  PrintSettings& s = settings;
  engine.spoolFlushing = 1;
  // Close a spool file still open before anything is written, so that the
  // front's form feed reaches the printer and not the held column.
  spoolClose();
  engine.spoolWriting = 0;
  if (s.currentSide != 2) {
    ejectSide();
    s.columnOnSide = 1;
  }

  // Back positions without a held column stay empty.
  for (int position = s.columnOnSide; position <= s.columnsPerPage - spool.spoolFileCount;
       ++position) {
    nextColumn();
  }

  // Each column start replays the held column of its position; the count
  // goes down as they are replayed, so take it first.
  engine.spoolReading = 1;
  const int held = spool.spoolFileCount;
  for (int i = 0; i < held; ++i) startColumn();

  if (s.columnOnSide != 1) {
    ejectSide();
    s.columnOnSide = 1;
  }
  engine.spoolReading = 0;
  spool.spoolFileCount = 0;
  for (uint8_t& before : spool.heldBeforeRange) before = 0;
  for (uint8_t& parts : spool.partsWritten) parts = 0;
  engine.spoolFlushing = 0;
}

int16_t copyFileToOutput(const char* path) { return copyHandleToOutput(dosOpenRegular(path)); }

int16_t copyHandleToOutput(int16_t input) {
  if (input <= 0) return -1;
  int size = kCopyBufferLargest;
  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  while (buffer == nullptr) {
    if (size <= kCopyBufferSmallest) {
      dosClose(input);
      return -1;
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
      if (spool.savedOutputHandle == 0) noteOutputFailure();
      failed = true;
      break;
    }
  }

  dosClose(input);
  std::free(buffer);
  return failed ? -1 : 0;
}
