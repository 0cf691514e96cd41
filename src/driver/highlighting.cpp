// Syntax highlighting in the run: the reconciliation of /Y (is the
// highlighter there, does it know the language named), the language of
// each file to print, and the list of languages for the folian command.

#include <cstdio>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "engine/engine.h"
#include "files/files.h"
#include "highlight/highlight.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

std::string& leftOffReason() {
  static auto* reason = new std::string;
  return *reason;
}

}  // namespace

const std::string& highlightingLeftOff() { return leftOffReason(); }

bool reconcileHighlighting(OptionError* error, std::string* notes) {
  PrintSettings& s = settings;
  leftOffReason().clear();
  // Colours only where the listing is drawn as PDF: a printer gets the
  // same PCL as without them.
  if (s.highlightColour && (s.highlightMode == kHighlightOff || !outputDrawnAsPdf())) {
    s.highlightColour = 0;
  }
  if (s.highlightMode == kHighlightOff) return true;
  std::string why;
  if (!loadHighlighting(&why)) {
    if (!s.highlightQuiet) {
      *notes += "\nIgnoring Syntax Highlighting /Y Option\n";
      leftOffReason() = why;
    }
    s.highlightMode = kHighlightOff;
    return true;
  }
  if (s.highlightMode == kHighlightNamed) {
    const std::string language = languageNamed(s.highlightLanguage);
    if (language.empty() || language.size() > kLanguageNameSize) {
      error->refusal = Refusal::UnknownLanguage;
      error->letter = 'Y';
      error->name = s.highlightLanguage;
      return false;
    }
    std::memcpy(s.highlightLanguage, language.c_str(), language.size() + 1);
  }
  return true;
}

std::string languageFileName(const FileEntry* entry) {
  if (settings.highlightName[0] != '\0') return settings.highlightName;
  // The list holds DOS paths in upper case; the library's patterns need
  // the name as the host spells it ("Makefile", "CMakeLists.txt"). A copy
  // of standard input or a FIFO goes by the name it was given.
  const char* shown = shownPath(entry->text);
  std::string path = shown;
  std::string host;
  if (shown == entry->text && dosHostPath(entry->text, &host)) path = host;
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool anyFileHighlighted() {
  const PrintSettings& s = settings;
  if (s.highlightMode == kHighlightOff) return false;
  listRestoreSlot(kFilesSlot);
  for (const FileEntry* e = listFirst(); e != nullptr; e = e->next) {
    const std::string name = languageFileName(e);
    if (!chooseFileLanguage(name.c_str(), -1).empty()) return true;
    if (s.highlightMode != kHighlightByName) continue;
    const int16_t handle = dosOpenRegular(e->text);
    if (handle < 0) continue;
    const bool found = !chooseFileLanguage(name.c_str(), handle).empty();
    dosClose(handle);
    if (found) return true;
  }
  return false;
}

void highlightByDefault() {
  settings.highlightMode = kHighlightByName;
  settings.highlightLanguage[0] = '\0';
  settings.highlightName[0] = '\0';
  settings.highlightQuiet = 1;
}

void noHighlighting() {
  settings.highlightMode = kHighlightOff;
  settings.highlightLanguage[0] = '\0';
  settings.highlightName[0] = '\0';
}

int printLanguages() {
  std::string why;
  if (!loadHighlighting(&why)) {
    std::fprintf(stderr, "no syntax highlighting: %s\n", consoleText(why.c_str()).c_str());
    return 1;
  }
  for (const LanguageEntry& language : listLanguages()) {
    std::printf("%-32s %s\n", consoleText(language.name.c_str()).c_str(),
                consoleText(language.section.c_str()).c_str());
  }
  std::fflush(stdout);
  return 0;
}
