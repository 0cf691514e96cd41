// TYPSEL's run: open FOLIAN.EXE, find the record, take the new values from
// the command line or the console, and write them back keeping the file's
// date and time.

#include "typsel/typsel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "settings/settings.h"

namespace {

constexpr char kTypselVersion[] = "1.4";
constexpr char kFolianExe[] = "FOLIAN.EXE";

// The FOLIAN.EXE this run works on, as messages name it: the one in the
// working directory, else the one beside TYPSEL's own executable.
std::string folianExe = kFolianExe;
constexpr char kMinimumFolian[] = "3.00";
constexpr size_t kInputLineSize = 256;  // 255 characters and the NUL

constexpr const char* kPrompts[kAltFieldCount] = {"new symbol set ", "new pitch      ",
                                                  "new point      ", "new style      ",
                                                  "new weight     ", "new face       "};

struct Run {
  int16_t handle = -1;
  int32_t recordOffset = 0;
  AltSlots slots;
  char symbolSetName[kNormalisedSize] = {};
  bool batch = false;
  bool changed = false;  // set once any value is replaced, never cleared
  char** arguments = nullptr;
};

void bell() { std::fputs("\x07", stdout); }

// The endings that leave FOLIAN.EXE untouched. Nothing was written, so the
// result of the close does not matter.
int endUnchanged(Run& run, int status) {
  std::printf("\nNo changes made to %s\n", folianExe.c_str());
  if (run.handle >= 0) dosClose(run.handle);
  return status;
}

// A failed file operation: say which, never report success. Before the
// writing starts the file is known to be unchanged, and that is said too.
int endFileError(Run& run, bool unchanged, const char* before, const char* after = "") {
  std::printf("\n%s%s%s\n", before, folianExe.c_str(), after);
  bell();
  if (unchanged) return endUnchanged(run, kTypselFileError);
  dosClose(run.handle);
  return kTypselFileError;
}

int endOfInput(Run& run) {
  std::printf("\nEnd of input\n");
  bell();
  return endUnchanged(run, kTypselEndOfInput);
}

void showValues(const Run& run) {
  std::printf("\nsymbol set     %s (%s)\n", run.slots.text[0], run.symbolSetName);
  std::printf("pitch          %s\n", run.slots.text[1]);
  std::printf("point          %s\n", run.slots.text[2]);
  std::printf("style          %s\n", run.slots.text[3]);
  std::printf("stroke weight  %s\n", run.slots.text[4]);
  std::printf("typeface       %s\n\n", run.slots.text[5]);
}

// Replaces the field's text when the normalised one differs. Only the new
// text and its NUL are copied; the slot's later bytes stay as they were.
void takeValue(Run& run, int field, const char* normalised) {
  char* current = run.slots.text[field];
  if (std::strcmp(current, normalised) == 0) return;
  std::memcpy(current, normalised, std::strlen(normalised) + 1);
  run.changed = true;
}

enum class PassResult { Done, Rejected, EndOfInput };

// One editing pass over the six fields.
PassResult editFields(Run& run) {
  char line[kInputLineSize];
  for (int field = 0; field < kAltFieldCount; ++field) {
    for (;;) {
      std::string argument;
      char* input = line;
      if (run.batch) {
        argument = run.arguments[field];
        input = argument.data();
      } else {
        std::fputs(kPrompts[field], stdout);
        if (dosReadLine(line, sizeof line) < 0) return PassResult::EndOfInput;
      }
      if (input[0] == '\0') break;  // empty input keeps the field
      char normalised[kNormalisedSize];
      if (normaliseField(static_cast<AltField>(field), input, normalised)) {
        takeValue(run, field, normalised);
        break;
      }
      bell();
      if (run.batch) return PassResult::Rejected;
    }
  }
  return PassResult::Done;
}

enum class Answer { Yes, No, EndOfInput };

Answer confirm() {
  char line[kInputLineSize];
  for (;;) {
    std::fputs("\nAll OK ? [Y/N] ", stdout);
    if (dosReadLine(line, sizeof line) < 0) return Answer::EndOfInput;
    if (line[0] == 'Y' || line[0] == 'y') return Answer::Yes;
    if (line[0] == 'N' || line[0] == 'n') return Answer::No;
  }
}

// Writes the slots and puts the file's date and time back before closing.
int writeRecord(Run& run) {
  uint16_t date = 0;
  uint16_t time = 0;
  if (dosGetFileTime(run.handle, &date, &time) != 0) {
    return endFileError(run, true, "Cannot read the date and time of ");
  }
  if (!writeAltSlots(run.handle, run.recordOffset, run.slots)) {
    return endFileError(run, false, "Error writing ");
  }
  // Setting the time flushes the writes still buffered, so its failure may
  // be either.
  if (dosSetFileTime(run.handle, date, time) != 0) {
    return endFileError(run, false, "Error writing ", " or setting its date and time");
  }
  // Success is reported only once the date is on the disk as well.
  if (dosCommitFile(run.handle) != 0) {
    return endFileError(run, false, "Error writing ", " or setting its date and time");
  }
  int16_t closed = dosClose(run.handle);
  run.handle = -1;
  if (closed != 0) {
    std::printf("\nError closing %s\n", folianExe.c_str());  // the last writes may be lost
    bell();
    return kTypselFileError;
  }
  std::printf("\nChanges completed to %s\n", folianExe.c_str());
  return kTypselDone;
}

// Opens FOLIAN.EXE for reading and writing: in the working directory, else
// beside TYPSEL's own executable (an installed TYPSEL changes the installed
// FOLIAN). Returns the handle, or -1.
int16_t openFolian() {
  int16_t handle = dosOpen(kFolianExe, kDosReadWrite);
  if (handle >= 0) return handle;
  std::string dosDir;
  std::string hostDir;
  if (!dosProgramDirectory(&dosDir, &hostDir)) return -1;
  handle = dosOpen(joinPath(dosDir, kFolianExe, '\\').c_str(), kDosReadWrite);
  if (handle >= 0) folianExe = joinPath(hostDir, kFolianExe, '/');
  return handle;
}

// The typsel command ------------------------------------------------------------

// True when the program was started under the name `typsel` (the command
// the package installs), not as the DOS program TYPSEL.EXE.
bool startedAsCommand(const char* argv0) {
  if (argv0 == nullptr) return false;
  const char* slash = std::strrchr(argv0, '/');
  return std::strcmp(slash ? slash + 1 : argv0, "typsel") == 0;
}

// The host path of the FOLIAN.EXE openFolian would open, found the same
// way; false when there is none.
bool folianHostPath(std::string* hostPath) {
  int16_t handle = dosOpen(kFolianExe, kDosRead);
  if (handle < 0) {
    std::string dosDir;
    std::string hostDir;
    if (!dosProgramDirectory(&dosDir, &hostDir)) return false;
    handle = dosOpen(joinPath(dosDir, kFolianExe, '\\').c_str(), kDosRead);
    if (handle < 0) return false;
  }
  const bool known = dosHandleHostPath(handle, hostPath);
  dosClose(handle);
  return known;
}

// Before the typsel command rewrites FOLIAN.EXE: one that a Debian package
// owns (its next update would undo the change, and the package check would
// report the file as changed) or that the user may not write is left alone,
// and the user is pointed to --user. Returns true when it may go on.
bool mayRewrite() {
  std::string host;
  if (!folianHostPath(&host)) return true;  // the usual message follows
  const std::string package = dosOwningPackage(host);
  if (!package.empty()) {
    std::fprintf(stderr,
                 "typsel: %s belongs to the package %s: a change would be undone by its next "
                 "update\n",
                 host.c_str(), package.c_str());
  } else if (!dosMayWrite(host)) {
    std::fprintf(stderr, "typsel: %s: you may not change it\n", host.c_str());
  } else {
    return true;
  }
  std::fprintf(stderr,
               "typsel: 'typsel --user' sets the alternate font of your own runs of folian\n");
  return false;
}

// The font as delivered, for a user's first choice when no FOLIAN.EXE is
// found to start from.
constexpr const char* kDeliveredValues[kAltFieldCount] = {"341 ", "16.66", "8.50 ",
                                                          "0  ",  "0 ",    "0   "};

// The values a user's choice starts from: the user's file where it names
// them, else FOLIAN.EXE's record (opened for reading only), else the font
// as delivered.
void startingValues(AltSlots* slots) {
  for (int i = 0; i < kAltFieldCount; ++i) std::strcpy(slots->text[i], kDeliveredValues[i]);
  std::string host;
  if (folianHostPath(&host)) {
    std::string dos = "C:" + host;
    int16_t handle = dosOpen(dos.c_str(), kDosRead);
    int32_t offset = 0;
    AltSlots record;
    if (handle >= 0 && findAltRecord(handle, &offset) == RecordSearch::Found &&
        readAltSlots(handle, offset, &record)) {
      *slots = record;
    }
    if (handle >= 0) dosClose(handle);
  }
  std::string text;
  if (dosReadUserFile(kUserAltFontFile, kUserAltFontLimit, &text) <= 0) return;
  char values[kAltFieldCount][8];
  bool given[kAltFieldCount];
  std::string problem;
  if (!parseUserAltFont(text, values, given, &problem)) {
    std::printf("%s: %s; it will be replaced\n", folianExe.c_str(), problem.c_str());
    return;
  }
  for (int i = 0; i < kAltFieldCount; ++i) {
    if (given[i]) std::memcpy(slots->text[i], values[i], sizeof values[i]);
  }
}

// Writes the user's file; the messages as for FOLIAN.EXE.
int writeUserFont(Run& run) {
  const char* values[kAltFieldCount];
  for (int i = 0; i < kAltFieldCount; ++i) values[i] = run.slots.text[i];
  std::string written;
  if (!dosWriteUserFile(kUserAltFontFile, formatUserAltFont(values), &written)) {
    std::printf("\nError writing %s\n", dosLastHostError().c_str());
    bell();
    return kTypselFileError;
  }
  std::printf("\nChanges completed to %s\n", folianExe.c_str());
  return kTypselDone;
}

// The editing passes and the ending, on FOLIAN.EXE or on the user's file.
int editAndWrite(Run& run, int argc, char** argv, bool user) {
  run.batch = argc == 7;
  run.arguments = argv + 1;
  for (;;) {
    symbolSetName(run.slots.text[0], run.symbolSetName);
    if (!run.batch) showValues(run);
    switch (editFields(run)) {
      case PassResult::Done:
        break;
      case PassResult::Rejected:
        return endUnchanged(run, kTypselRejected);
      case PassResult::EndOfInput:
        return endOfInput(run);
    }
    if (!run.changed) return endUnchanged(run, kTypselDone);
    symbolSetName(run.slots.text[0], run.symbolSetName);
    showValues(run);
    if (run.batch) return user ? writeUserFont(run) : writeRecord(run);
    switch (confirm()) {
      case Answer::Yes:
        return user ? writeUserFont(run) : writeRecord(run);
      case Answer::No:
        continue;
      case Answer::EndOfInput:
        return endOfInput(run);
    }
  }
}

// typsel --user [six values]: the same dialogue, on the user's own file.
int runUserFont(int argc, char** argv) {
  std::string dir;
  if (!dosUserConfigDir(&dir)) {
    std::printf("Cannot tell the settings directory: neither XDG_CONFIG_HOME nor HOME is set.\n");
    bell();
    return kTypselCannotOpen;
  }
  folianExe = dir + "/" + kUserAltFontFile;
  Run run;
  startingValues(&run.slots);
  return editAndWrite(run, argc, argv, true);
}

}  // namespace

int runTypsel(int argc, char** argv) {
  const bool command = startedAsCommand(argc > 0 ? argv[0] : nullptr);
  if (command && argc >= 2 && std::strcmp(argv[1], "--user") == 0) {
    // The rest are the values, as for TYPSEL itself.
    argv[1] = argv[0];
    std::printf("\nTYPSEL - FOLIAN Alternate Font Configuration Utility - v%s\n", kTypselVersion);
    return runUserFont(argc - 1, argv + 1);
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    if (command) {
      std::printf(
          "Usage: typsel [--user] [symbolSet pitch point style weight typeface]\n"
          "Sets the alternate font of folian /A. With --user, your own choice, kept in\n"
          "$XDG_CONFIG_HOME/folian/%s (~/.config/folian/%s); without it, the\n"
          "font of FOLIAN.EXE (in the working directory, else beside typsel), unless a\n"
          "package owns it or you may not write it. Without values it asks for each one.\n",
          kUserAltFontFile, kUserAltFontFile);
      return 0;
    }
    std::printf(
        "Usage: TYPSEL [symbolSet pitch point style weight typeface]\n"
        "Sets the alternate font of FOLIAN.EXE (in the working directory, else\n"
        "beside TYPSEL). Without values it asks for each one.\n");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("TYPSEL %s\n", kTypselVersion);
    return 0;
  }
  std::printf("\nTYPSEL - FOLIAN Alternate Font Configuration Utility - v%s\n", kTypselVersion);

  if (command && !mayRewrite()) return kTypselCannotOpen;
  Run run;
  run.handle = openFolian();
  if (run.handle < 0) {
    std::printf("Cannot open %s with read/write access.\n", kFolianExe);
    bell();
    return kTypselCannotOpen;
  }

  switch (findAltRecord(run.handle, &run.recordOffset)) {
    case RecordSearch::Found:
      break;
    case RecordSearch::NotFound:
      std::printf("This version of TYPSEL can only be used with FOLIAN v%s or greater.\n",
                  kMinimumFolian);
      bell();
      dosClose(run.handle);
      return kTypselNoRecord;
    case RecordSearch::ReadError:
      return endFileError(run, true, "Error reading ");
  }
  if (!readAltSlots(run.handle, run.recordOffset, &run.slots)) {
    return endFileError(run, true, "Error reading ");
  }

  return editAndWrite(run, argc, argv, false);
}
