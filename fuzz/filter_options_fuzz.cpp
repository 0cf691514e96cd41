// Fuzz target: the CUPS filter's table of what a print job may ask. The
// input is the job's title, a NUL, and CUPS's option text. Whatever the
// filter accepts, FOLIAN's own option reader must read as options only,
// with the listing on standard output and no file, output or program named;
// whatever it refuses, it says in one line; the title compiles as text.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cups/cups.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "output/output.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

bool oneLine(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  }
  return true;
}

void checkAccepted(const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    if (option.size() < 2 || option[0] != '/' || option[1] < 'A' || option[1] > 'Z') {
      fail("an argument that is not an upper-case option", option);
    }
    if (std::strchr("JMOU", option[1]) != nullptr || option.compare(0, 3, "/H@") == 0) {
      fail("an option a job may not give", option);
    }
    if (dosIsHostFileSpec(option.c_str())) fail("an argument FOLIAN takes for a file", option);
  }
  // FOLIAN's reader over the arguments as the filter passes them.
  std::vector<std::string> words = {"FOLIAN.EXE"};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), {"/O-", "--", "-"});
  ArgumentVector arguments(words[0].c_str(),
                           std::vector<std::string>(words.begin() + 1, words.end()));
  recomputeFontGeometry();
  setStartupDefaults();
  int first = -1;
  OptionError error;
  if (!readOptions(nullptr, arguments.argc(), arguments.argv(), &first, &error))
    return;  // FOLIAN's refusal
  if (first != arguments.argc() - 1) fail("FOLIAN stopped reading options early", words[first]);
  const PrintSettings& s = settings;
  if (s.outputKind != kOutputStandard || s.macroFileOn || s.networkJobOn ||
      s.headerFileHandle != 0) {
    fail("an accepted job named an output or a file", words.back());
  }
}

void checkTitle(const std::string& title) {
  const std::string option = jobTitleOption(title);
  if (option.compare(0, 2, "/T") != 0 || !oneLine(option)) fail("a title option", option);
  const std::string source = option.substr(2);
  if (compileTemplate(TemplateKind::Title, false, source.c_str(), source.size()) != 1) {
    fail("a job title that is not one line", option);
  }
  // The title's own text holds no field: only FOLIAN's date, time and page.
  if (compiledTitle.fieldCount[0] != 3 || compiledTitle.fieldKind[0][0] != FileDateShort ||
      compiledTitle.fieldKind[0][2] != PageNumber) {
    fail("a job title that became a template", option);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDir("filter_options");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetProgramState();
  std::vector<std::string> pieces = splitInput(data, size, '\0');
  FilterJob job;
  job.title = pieces[0];
  if (pieces.size() > 1) job.options = pieces[1];
  std::vector<std::string> options;
  JobRefusalReport report;
  if (folianOptionsForJob(job, &options, &report)) {
    checkAccepted(options);
  } else {
    const std::string text = jobRefusalText(report);
    if (report.refusal == JobRefusal::None || text.empty() || !oneLine(text)) {
      fail("a refusal without its one-line reason", text);
    }
  }
  resetProgramState();
  checkTitle(job.title);
  resetProgramState();
  return 0;
}
