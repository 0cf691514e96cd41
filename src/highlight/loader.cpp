// Loading the highlighting module and calling it: the module is opened by
// its full path, beside the program or where it is installed, never by a
// name searched for along library paths, and only when a run asks for
// highlighting.

#include <dlfcn.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "highlight/highlight.h"
#include "highlight/module_api.h"

namespace {

// Room for a definition's name or section (the longest are some 30 bytes).
constexpr size_t kNameRoom = 256;

const HighlightModuleCalls* calls = nullptr;  // the module's calls, once opened
bool tried = false;                           // the module was looked for
std::string failure;                          // why it could not be had
bool repositoryBuilt = false;

// Opens the first module found; false with the reasons of every place
// tried in `failure`.
bool openModule() {
  const std::vector<std::string> paths = highlightModulePaths();
  if (paths.empty()) {
    failure = "the program's own directory is unknown";
    return false;
  }
  std::string reasons;
  for (const std::string& path : paths) {
    // RTLD_LOCAL: Qt's symbols stay the module's own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      if (!reasons.empty()) reasons += "; ";
      reasons += why != nullptr ? why : path + ": cannot be loaded";
      continue;
    }
    using Entry = const HighlightModuleCalls* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, kHighlightModuleSymbol));
    const HighlightModuleCalls* found = entry != nullptr ? entry() : nullptr;
    if (found == nullptr || found->version != kHighlightModuleVersion) {
      if (!reasons.empty()) reasons += "; ";
      reasons += path + ": not the highlighting module of this program";
      dlclose(handle);
      continue;
    }
    // The module stays loaded for the life of the process: Qt does not
    // take being unloaded well.
    calls = found;
    return true;
  }
  failure = reasons;
  return false;
}

std::string nameFrom(size_t (*find)(const char*, char*, size_t), const std::string& text) {
  if (!repositoryBuilt || text.empty() || text.find('\0') != std::string::npos) return "";
  char out[kNameRoom];
  size_t length = find(text.c_str(), out, sizeof out);
  return length > 0 ? std::string(out, length) : "";
}

}  // namespace

std::vector<std::string> highlightModulePaths() {
  std::string dosPath;
  std::string hostPath;
  if (!dosProgramDirectory(&dosPath, &hostPath)) return {};
  if (hostPath != "/") hostPath += '/';
  std::vector<std::string> paths = {hostPath + kHighlightModuleFile};
#ifdef FOLIAN_HIGHLIGHT_MODULE_DIR
  // Installed: the library directory, named relative to the program's own.
  paths.push_back(hostPath + FOLIAN_HIGHLIGHT_MODULE_DIR + "/" + kHighlightModuleFile);
#endif
  return paths;
}

bool loadHighlighting(std::string* why) {
  if (!tried) {
    tried = true;
    openModule();
  }
  if (calls != nullptr && !repositoryBuilt) {
    repositoryBuilt = calls->start() != 0;
    if (!repositoryBuilt) failure = "the highlighting module found no language definitions";
  }
  if (!repositoryBuilt && why != nullptr) *why = failure;
  return repositoryBuilt;
}

std::string languageNamed(const std::string& name) {
  return calls ? nameFrom(calls->findByName, name) : "";
}

std::string languageForFileName(const std::string& fileName) {
  return calls ? nameFrom(calls->findByFileName, fileName) : "";
}

std::string languageForFirstLine(const std::string& line) {
  const char* language = interpreterLanguage(shebangInterpreter(line));
  return *language != '\0' ? languageNamed(language) : "";
}

std::vector<LanguageEntry> listLanguages() {
  std::vector<LanguageEntry> languages;
  if (!repositoryBuilt) return languages;
  const size_t count = calls->languageCount();
  for (size_t i = 0; i < count; ++i) {
    char name[kNameRoom];
    char section[kNameRoom];
    size_t nameLength = calls->languageName(i, name, sizeof name);
    size_t sectionLength = calls->languageSection(i, section, sizeof section);
    if (nameLength == 0) continue;
    languages.push_back({std::string(name, nameLength), std::string(section, sectionLength)});
  }
  return languages;
}

bool startHighlighting(const std::string& language, const uint8_t table[kSyntaxStyleCount]) {
  if (!repositoryBuilt || language.empty()) {
    if (repositoryBuilt) calls->begin("", table);
    return false;
  }
  return calls->begin(language.c_str(), table) != 0;
}

void highlightLine(const char16_t* text, size_t length, uint8_t* styles) {
  if (!repositoryBuilt) {
    for (size_t i = 0; i < length; ++i) styles[i] = kStylePlain;
    return;
  }
  calls->line(text, length, styles);
}

void releaseHighlighting() {
  if (repositoryBuilt) calls->release();
  repositoryBuilt = false;
}
