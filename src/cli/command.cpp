// The `folian` command's run: start-up, the files named (with the host's
// names, and the binary ones left out), and its own front end of the run
// loop: GNU messages, the closing line and the exit status.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "charset/charset.h"
#include "cli/cli.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "engine/engine.h"
#include "files/files.h"
#include "output/output.h"
#include "printers/printers.h"
#include "settings/settings.h"

namespace {

// A file whose first 64 KiB hold a NUL byte is binary: printed, it would
// come out as sheets of symbols.
constexpr int32_t kBinaryWindow = 65536;

// The name of the listed file `path` as the user knows it, for messages.
std::string typedName(const char* path) {
  const HostNames* names = hostNames(path);
  return consoleText(names != nullptr ? names->typed.c_str() : shownPath(path));
}

// True when the first 64 KiB of the file hold a NUL byte. A file that
// cannot be opened is not judged here: printing it says why.
bool looksBinary(const char* path) {
  const int16_t handle = dosOpenRegular(path);
  if (handle < 0) return false;
  char buffer[8192];
  int32_t seen = 0;
  bool binary = false;
  while (!binary && seen < kBinaryWindow) {
    const int32_t got = dosRead(handle, buffer, sizeof buffer);
    if (got <= 0) break;
    const int32_t looked = got < kBinaryWindow - seen ? got : kBinaryWindow - seen;
    binary = std::memchr(buffer, '\0', static_cast<size_t>(looked)) != nullptr;
    seen += got;
  }
  dosClose(handle);
  return binary;
}

// Says why each specification listed nothing. Returns how many.
int sayProblems(const std::vector<SpecProblem>& problems) {
  for (const SpecProblem& problem : problems) {
    const std::string name = consoleText(problem.typed.c_str());
    switch (problem.kind) {
      case SpecProblem::Kind::TooLong:
      case SpecProblem::Kind::InvalidPath:
        say(name + ": not a path this program can name");
        break;
      case SpecProblem::Kind::NoMatch: {
        std::string reason;
        if (std::strpbrk(problem.typed.c_str(), "*?") == nullptr) {
          reason = dosFileProblem(problem.path.c_str());
        }
        say(name + ": " + (reason.empty() ? std::string("No such file or directory") : reason));
        break;
      }
      case SpecProblem::Kind::NoMemory:
        say("not enough memory for the list of files");
        break;
      case SpecProblem::Kind::CannotCopy:
        say((problem.typed == "-" ? std::string("stdin") : name) +
            ": cannot be kept in the temporary directory");
        break;
      case SpecProblem::Kind::CannotKeep:
        say((problem.typed == "-" ? std::string("stdin") : name) + ": " + problem.reason);
        break;
    }
  }
  return static_cast<int>(problems.size());
}

// Leaves the binary files out of the list, each with its message. Returns
// how many.
int leaveOutBinaryFiles() {
  int left = 0;
  listRestoreSlot(kFilesSlot);
  for (FileEntry* entry = listFirst(); entry != nullptr;) {
    FileEntry* next = entry->next;
    if (looksBinary(entry->text)) {
      say(typedName(entry->text) + ": binary file, not printed");
      listRemove(entry);
      ++left;
    }
    entry = next;
  }
  listSaveSlot(kFilesSlot);
  return left;
}

int countListed() {
  int count = 0;
  listRestoreSlot(kFilesSlot);
  for (FileEntry* entry = listFirst(); entry != nullptr; entry = entry->next) ++count;
  return count;
}

// True when the run's output is LPT1 left to its default (no -o, -P or
// FOLIAN_LPT1) and neither its device nor a default CUPS queue exists.
bool noPrinterAtAll(const RunFailure& failure) {
  if (settings.outputKind != 0) return false;
  const char* setting = std::getenv("FOLIAN_LPT1");
  if (setting != nullptr && *setting != '\0') return false;
  return printerPortAddress(failure.name) == "/dev/lp0" &&
         failure.reason.find("No such file or directory") != std::string::npos &&
         defaultPrintQueue().empty();
}

// The command's names, words and statuses in the shared run loop.
class CommandFront : public RunFront {
 public:
  CommandFront(const CommandLine& line, int missed, int listed)
      : line_(line), missed_(missed), listed_(listed) {}

  std::string consoleName(const char* path) override { return typedName(path); }

  // Titles show the host's own name of the file, in its own case.
  std::string titleName(const char* path) override {
    const HostNames* names = hostNames(path);
    return names != nullptr ? names->base : shownPath(path);
  }

  bool tellsTheRun() override { return line_.verbose; }

  void highlightingUnavailable(const std::string& why) override {
    say("no syntax highlighting: " + consoleText(why.c_str()));
  }

  void cannotOpen(const char* path) override {
    // Said once, though copies and passes try the file again.
    if (!unopened_.insert(path).second) return;
    const std::string reason = dosFileProblem(path);
    say(typedName(path) + ": " + (reason.empty() ? std::string("cannot be opened") : reason));
  }

  int refused(const OptionError& error) override {
    say(reconcileRefusalText(error));
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kCommandName);
    return kCommandTrouble;
  }

  int failed(const RunFailure& failure) override {
    const std::string output = destinationText(printerPortAddress(failure.name));
    auto withReason = [&failure](const std::string& text) {
      return failure.reason.empty() ? text : text + ": " + failure.reason;
    };
    switch (failure.kind) {
      case RunFailure::Kind::CannotOpen:
        // The default printer on a machine with neither a parallel port
        // nor a default CUPS queue: say what to do, not which device.
        if (noPrinterAtAll(failure)) {
          say("no printer: no default CUPS queue and no /dev/lp0");
          std::fprintf(stderr,
                       "Name a queue with '-P QUEUE' (lpstat -e lists them), or write a file "
                       "with '-o FILE' ('-o listing.pdf' for PDF).\n");
          break;
        }
        // The host's reason may name the output already ("/dev/lp0: No
        // such file or directory").
        if (failure.reason.compare(0, output.size() + 1, output + ":") == 0) {
          say(failure.reason);
        } else {
          say(withReason("cannot open " + output));
        }
        break;
      case RunFailure::Kind::MacroNotRegular:
        say(consoleText(failure.name.c_str()) + ": the macro file is not a regular file");
        break;
      case RunFailure::Kind::MacroDownload:
        say(consoleText(failure.name.c_str()) + ": the macro file could not be sent");
        break;
      case RunFailure::Kind::WriteFailed:
        say(withReason("error writing " + output));
        break;
      case RunFailure::Kind::BrokenPipe:
        // The reader of the listing has gone: ended as the signal would
        // end it, without a word.
        return 128 + 13;
      case RunFailure::Kind::Spool:
        say(std::string("error ") + (failure.reading ? "reading" : "writing") +
            " the temporary file " + failure.name);
        break;
      case RunFailure::Kind::NoMemory:
        say("not enough memory");
        break;
    }
    return kCommandTrouble;
  }

  int finished() override {
    const PrintSettings& s = settings;
    const int printed = listed_ - static_cast<int>(unopened_.size());
    if (!line_.quiet) {
      say(closingText(printed, sheetsFor(s.sidesPrinted), s.copies, s.dryRun != 0,
                      destinationText(printerPortAddress(s.outputName))));
    }
    return missed_ != 0 || !unopened_.empty() ? kCommandFilesMissed : kCommandDone;
  }

 private:
  const CommandLine& line_;
  int missed_;  // files named that never reached the list
  int listed_;  // files in the list
  std::unordered_set<std::string> unopened_;
};

// The FOLIAN variable's options when its value is shorter than 128
// characters (as FOLIAN.EXE takes them); null without them.
const char* environmentOptions() {
  const char* value = dosGetEnv("FOLIAN");
  return value != nullptr && std::strlen(value) < kEnvironmentOptionsLimit ? value : nullptr;
}

// The settings before the options: the user's own alternate font (typsel
// --user) for /A, syntax highlighting by default, the host's paper, the
// font geometry, the start-up defaults.
void prepareSettings() {
  useUserAltFont(true);
  highlightByDefault();
  settings.paper = hostPaper(dosGetEnv("PAPERSIZE"), kHostPapersizePath);
  recomputeFontGeometry();
  setStartupDefaults();
  // The command marks continued lines unless told not to.
  setMarkWrappedLines(true);
}

}  // namespace

int runFolianCommand(int argc, char** argv) {
  prepareSettings();
  CommandLine line;
  const char* environment = environmentOptions();
  if (int status = readCommandLine(environment, argc, argv, &line); status != kCommandGoesOn) {
    releaseOptionsAndFiles();
    return status;
  }
  recomputeFontGeometry();
  // A font file of the user's that cannot be used leaves /A with the
  // program's own record: said when /A asks for it.
  if (settings.altFontOn && !userAltFontProblem().empty()) {
    say(userAltFontProblem() + " (the alternate font set in the program is used)");
  }
  if (line.queueGiven) {
    setPrinterPortAddress(1, (line.rawQueue ? "cups:" : "cups+pdf:") + line.queue);
  }

  // Standard output carries the listing when it is the output, and nothing
  // else: every word of the run goes to standard error. A key wait (the
  // back-side prompt of manual duplex) reads the terminal.
  if (!dosConsoleToStandardError()) {
    say("standard error cannot take the console");
    releaseOptionsAndFiles();
    return kCommandTrouble;
  }
  dosKeysFromTerminal();
  setBackSidePrompt(
      "folian: the front sides are printed; put the sheets back in the tray and press any key "
      "for the back sides ");
  usePrinterWaitWords(true);
  // Without -v no page counter runs.
  if (!line.verbose) dosSetConsoleTerminal(0);
  if (line.verbose && environment != nullptr) {
    std::printf("\nUsing FOLIAN Environment Variable Options: %s\n", environment);
  }

  if (line.files.empty()) {
    if (!dosStandardInputHasText()) {
      say("no file to print (name a FILE, or - for standard input)");
      std::fprintf(stderr, "Try '%s --help' for more information.\n", kCommandName);
      releaseOptionsAndFiles();
      return kCommandTrouble;
    }
    line.files.push_back("-");
  }
  // The file list upper-cases what it is given: copies, so that the names
  // stay as typed.
  std::vector<std::vector<char>> texts;
  std::vector<char*> specs;
  for (const std::string& file : line.files) {
    texts.emplace_back(file.c_str(), file.c_str() + file.size() + 1);
  }
  for (std::vector<char>& text : texts) specs.push_back(text.data());
  std::vector<SpecProblem> problems;
  expandFileSpecs(static_cast<int>(specs.size()), specs.data(), settings.alphabetizeMode, SIZE_MAX,
                  &problems);
  int missed = sayProblems(problems);
  if (!line.binary) missed += leaveOutBinaryFiles();

  CommandFront front(line, missed, countListed());
  return printListing(front, TextTaking::InRuns);
}
