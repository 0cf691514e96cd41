// Fuzz target: host text on the paper and on the console. The input is a
// host file name (any bytes). Its masked form must hold no control byte
// and differ only where the name held one; its console form must hold no
// control byte and read back to the name; a title of the name rendered from
// the file fields must hold no control byte; and a whole run over a file
// of that name must put no Universal Exit Language command and no raw
// control byte of the name into the PCL.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

bool hasControlByte(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (isControlByte(static_cast<unsigned char>(text[i]))) return true;
  }
  return false;
}

// Reads caret notation back; every "^" of the console form begins one.
std::string fromConsole(const std::string& shown) {
  std::string name;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '^' && i + 1 < shown.size()) {
      char c = shown[++i];
      name += c == '?' ? '\x7f' : static_cast<char>(c - 64);
    } else {
      name += shown[i];
    }
  }
  return name;
}

void checkTexts(const std::string& name) {
  std::string masked = name;
  size_t replaced = maskControlBytes(masked.data(), masked.size());
  size_t differing = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (masked[i] == name[i]) continue;
    ++differing;
    if (masked[i] != '?' || !isControlByte(static_cast<unsigned char>(name[i]))) {
      fail("the mask changed a byte that is not a control byte");
    }
  }
  if (differing != replaced || hasControlByte(masked.data(), masked.size())) {
    fail("the mask left a control byte or miscounted");
  }
  std::string shown = consoleText(name.c_str());
  if (hasControlByte(shown.data(), shown.size())) fail("the console form has a control byte");
  if (name.find('^') == std::string::npos && fromConsole(shown) != name) {
    fail("the console form does not read back to the name");
  }
}

// The title "$FN $FN" for a file of this name.
void checkTitle(const std::string& name) {
  resetProgramState();
  recomputeFontGeometry();
  setStartupDefaults();
  computeColumnGeometry();
  std::snprintf(settings.fileName, sizeof settings.fileName, "%s", name.c_str());
  const char source[] = "$FN $FN";
  if (compileTemplate(TemplateKind::Title, false, source, sizeof source - 1) != 1) {
    fail("the title template did not compile");
  }
  char title[kTitleTextMax + 1];
  renderTitle(title, sizeof title);
  if (hasControlByte(title, std::strlen(title))) {
    fail("a control byte of the name reached the title");
  }
}

// A whole run over a file of this name (a name may hold neither "/" nor
// NUL), between two markers so that the name cannot be mistaken for other
// bytes of the PCL.
void checkRun(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  name = "zq" + name + "zq";
  resetProgramState();
  const std::string path = "run/" + name;
  const char text[] = "text\r\n";
  writeHostFile(path.c_str(), reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  ArgumentVector arguments("FOLIAN.EXE", {"/OOUT.PCL", "/H$FN", "RUN\\*"});
  runFolian(arguments.argc(), arguments.argv());
  std::string pcl = readHostFile("OUT.PCL");
  if (pcl.find("\x1b%-12345X") != std::string::npos) fail("a UEL command reached the PCL");
  if (hasControlByte(name.data(), name.size())) {
    std::string upper = name;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    if (pcl.find(upper) != std::string::npos) fail("the raw name reached the PCL");
  }
  std::remove("OUT.PCL");
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDir("names");
  std::system("mkdir run");  // the directory of the file of each run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A host name: at most 251 bytes (and the markers of the run), no NUL.
  std::string name(reinterpret_cast<const char*>(data), size < 251 ? size : 251);
  name = name.c_str();
  checkTexts(name);
  checkTitle(name);
  checkRun(name);
  resetProgramState();
  return 0;
}
