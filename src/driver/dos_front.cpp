// FOLIAN.EXE's own front end: start-up with the banner, the options of the
// FOLIAN variable and the command line, the usage screen, and the DOS
// program's words for what goes wrong, around the shared run loop.

#include <cstdio>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

constexpr char kProgramName[] = "FOLIAN.EXE";

// Exit status of a run whose macro file could not be downloaded.
constexpr int kMacroDownloadFailed = 20;

void printBanner() {
  AltFontBlock block = readAltFontBlock();
  char version[sizeof block.version + 1];
  std::memcpy(version, block.version, sizeof block.version);
  version[sizeof block.version] = '\0';
  std::printf("%c%c%c%c%c%c Version %s  %s\n", kProgramName[0], kProgramName[1], kProgramName[2],
              kProgramName[3], kProgramName[4], kProgramName[5], version, "");
}

// "\n`what` `name`\n" on the console, then the host's reason on standard
// error. Returns 255.
int reportWithReason(const char* what, const std::string& name, const std::string& reason) {
  std::printf("\n%s %s\n", what, name.c_str());
  std::fflush(stdout);
  if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
  return 255;
}

// A refusal of the options: its message, the key wait and the usage screen
// with the numbers of the moment. Returns the exit status, 255.
int refuseOptions(const OptionError& error) {
  const std::string message = refusalMessage(error);
  std::fwrite(message.data(), 1, message.size(), stdout);
  pressAnyKey();
  printUsageScreen();
  return 255;
}

// The DOS program's names, console and statuses.
class DosFront : public RunFront {
 public:
  // The console shows names as the host holds them, control bytes shown
  // plainly; a copied input by the name it goes by.
  std::string consoleName(const char* path) override { return consoleText(shownPath(path)); }

  // Titles name the file without its directory: the upper-cased name of
  // the list (or STDIN).
  std::string titleName(const char* path) override {
    const char* shown = shownPath(path);
    const char* slash = std::strrchr(shown, '\\');
    return slash != nullptr ? slash + 1 : shown;
  }

  bool tellsTheRun() override { return true; }

  void cannotOpen(const char* path) override {
    std::printf("\nCannot Open %s - Not Printed\n", consoleName(path).c_str());
  }

  int refused(const OptionError& error) override { return refuseOptions(error); }

  int failed(const RunFailure& failure) override {
    switch (failure.kind) {
      case RunFailure::Kind::CannotOpen:
        return reportWithReason("Cannot Open", failure.name, failure.reason);
      case RunFailure::Kind::MacroNotRegular:
        std::printf("\nMacro File %s Is Not A Regular File\n", failure.name.c_str());
        break;
      case RunFailure::Kind::MacroDownload:
        std::printf("\nError Downloading Macro File %s\n", failure.name.c_str());
        return kMacroDownloadFailed;
      case RunFailure::Kind::WriteFailed:
        return reportWithReason("Error Writing", failure.name, failure.reason);
      case RunFailure::Kind::BrokenPipe:
        std::printf("\nRun Stopped By SIGPIPE\n");
        std::fflush(stdout);
        return 128 + 13;
      case RunFailure::Kind::Spool:
        std::printf("\nError %s Spool File %s\n", failure.reading ? "Reading" : "Writing",
                    failure.name.c_str());
        break;
      case RunFailure::Kind::NoMemory:
        std::printf("\nCannot Allocate Enough Memory\n");
        break;
    }
    std::fflush(stdout);
    return 255;
  }

  int finished() override { return 0; }
};

// The FOLIAN variable's options when its value is shorter than 128
// characters (a longer one is ignored without a word); null without them.
const char* environmentOptions() {
  const char* value = dosGetEnv("FOLIAN");
  return value != nullptr && std::strlen(value) < kEnvironmentOptionsLimit ? value : nullptr;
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

}  // namespace

int runFolian(int argc, char** argv, TextTaking taking) {
  PrintSettings& s = settings;
  // FOLIAN.EXE's /A is the record in the program, never the user's file
  // (also after a folian run in the same process).
  useUserAltFont(false);
  // Its input limit is FOLIAN_MAX_INPUT's or the default (also after a
  // folian run in the same process).
  dosSetInputLimit(0);
  if (int status = answerHostQuestion(argc, argv); status >= 0) return status;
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
  if (!readOptions(environment, argc, argv, &first, &error)) {
    const int status = refuseOptions(error);
    releaseOptionsAndFiles();
    return status;
  }
  recomputeFontGeometry();
  char standardInput[] = "-";
  char* fromInput[] = {standardInput};
  const bool kept = first >= argc && dosStandardInputHasText()
                        ? expandFileSpecs(1, fromInput, s.alphabetizeMode)
                        : expandFileSpecs(argc - first, argv + first, s.alphabetizeMode);
  if (!kept) {
    // Standard input or a FIFO larger than the limit or the room for it:
    // nothing is printed, and the run is not told as a success.
    releaseOptionsAndFiles();
    dosRemovePrivateDir();
    return 255;
  }
  DosFront front;
  return printListing(front, taking);
}
