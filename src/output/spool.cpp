// Part files of held duplex columns: made, copied to the output and
// deleted here, in the run's private directory. Which column is held and
// where it is placed is decided by the engine.

#include <cstdio>
#include <string>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "output/output.h"
#include "settings/settings.h"

SpoolState spool;

namespace {

// The name of part file `kind` of back position `position` in the run's
// private directory. Part files are never made in the working directory,
// where a file or link of the same name would be emptied or followed, and
// are reached through the private directory's own descriptor.
std::string spoolName(int position, char kind) {
  char name[32];
  std::snprintf(name, sizeof name, "FLNTMP%d%c.FLN", position, kind);
  return name;
}

// The part file being written or read, for the message when it fails.
std::string currentSpoolName;

}  // namespace

void failSpool(bool reading) {
  if (!spool.failure.failed) {
    const std::string& dir = dosPrivateDir();
    spool.failure.failed = true;
    spool.failure.reading = reading;
    spool.failure.path = joinPath(dir, currentSpoolName, '\\');
  }
  if (spool.savedOutputHandle != 0) {
    dosClose(settings.outputHandle);
    settings.outputHandle = spool.savedOutputHandle;
    spool.savedOutputHandle = 0;
  }
}

bool spoolFailed() { return spool.failure.failed; }

bool spoolWritePart(int position, char kind) {
  if (spool.failure.failed || !spoolClose()) return false;
  currentSpoolName = spoolName(position, kind);
  const int16_t handle = dosCreatePrivate(currentSpoolName.c_str());
  if (handle == -1) {
    failSpool(false);
    return false;
  }
  spool.savedOutputHandle = settings.outputHandle;
  settings.outputHandle = handle;
  return true;
}

bool spoolClose() {
  // Whenever a part file is open: output must never stay pointed at one
  // once writing into it has ended.
  if (spool.savedOutputHandle == 0) return true;
  const bool closed = dosClose(settings.outputHandle) == 0;
  settings.outputHandle = spool.savedOutputHandle;
  spool.savedOutputHandle = 0;
  if (!closed) failSpool(false);
  return closed;
}

bool spoolCopyPart(int position, char kind, bool mustExist) {
  if (spool.failure.failed) return false;
  currentSpoolName = spoolName(position, kind);
  const int16_t input = dosOpenPrivate(currentSpoolName.c_str());
  if (input < 0) {
    if (mustExist) failSpool(true);
    return !mustExist;
  }
  // A failed copy that is not the printer's failure is the part file's.
  if (copyHandleToOutput(input) == kCopyInputFailed) {
    failSpool(true);
    return false;
  }
  return true;
}

void spoolDeletePart(int position, char kind) {
  dosDeletePrivate(spoolName(position, kind).c_str());
}
