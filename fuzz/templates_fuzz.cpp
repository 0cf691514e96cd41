// Fuzz target: the template compiler and renderer. The input's first
// bytes choose the template kind and mode, the file's name, date and time
// and the page number; the rest is the template source. Each input is
// compiled and rendered directly, then printed in a whole run through /T,
// /H or /H@ so that header lines go through the column as they do in use.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

constexpr size_t kOptionBytes = 7;

// A host name as long as a name can be, with printf conversions in it.
const std::string kLongName = std::string(180, 'L') + "%s%n%99999d.TXT";

// Compiles the source as the reconciliation would and renders the title
// the way the page renderer asks for it.
void compileAndRender(int mode, bool longName, uint32_t hostTime, uint16_t page,
                      const uint8_t* source, size_t length) {
  resetProgramState();
  recomputeFontGeometry();
  setStartupDefaults();
  computeColumnGeometry();
  std::snprintf(settings.fileName, sizeof settings.fileName, "%s",
                longName ? kLongName.c_str() : "IN.TXT");
  uint16_t date, time;
  packDosDateTime(hostTime, &date, &time);
  unpackDosDate(date, &settings.fileYear, &settings.fileMonth, &settings.fileDay);
  unpackDosTime(time, &settings.fileHour, &settings.fileMinute, &settings.fileSecond);
  settings.pageNumber = page;

  // The callers' limits: a /T or /H text is kept to 300 characters, a
  // header file to its first 4000 bytes. An exact-size copy catches any
  // read past the given length.
  const bool fromFile = mode == 2;
  length = std::min(length, fromFile ? kScratchSize : kTemplateTextSize);
  std::unique_ptr<char[]> copy(new char[length ? length : 1]);
  if (length) std::memcpy(copy.get(), source, length);

  TemplateKind kind = mode == 0 ? TemplateKind::Title : TemplateKind::Header;
  uint8_t lines = compileTemplate(kind, fromFile, copy.get(), length);
  if (lines > kTemplateLines) {
    std::fprintf(stderr, "compileTemplate compiled %u lines\n", lines);
    std::abort();
  }
  if (kind == TemplateKind::Title && lines == 1) {
    char title[kScratchSize];
    if (renderTitle(title, sizeof title) != strnlen(title, sizeof title) ||
        strnlen(title, sizeof title) > kTitleTextMax) {
      std::fprintf(stderr, "the title is not terminated or too long\n");
      std::abort();
    }
  }
  for (int line = 0; kind == TemplateKind::Header && line <= lines; ++line) {
    char text[kScratchSize];
    const int32_t length = renderHeaderLine(line, text, sizeof text);
    if ((line < lines) != (length >= 0) ||
        (length >= 0 && strnlen(text, sizeof text) != static_cast<size_t>(length))) {
      std::fprintf(stderr, "header line %d: %d characters\n", line, length);
      std::abort();
    }
  }
}

// The same source in a whole run of a short file.
void printWithTemplate(int mode, bool longName, bool pageFormat, const uint8_t* source,
                       size_t length) {
  resetProgramState();
  std::vector<std::string> words;
  std::string text(reinterpret_cast<const char*>(source), length);
  if (mode == 2) {
    writeHostFile("HEAD.TXT", source, length);
    words.push_back("/H@HEAD.TXT");
  } else {
    // An argument ends at its first NUL and must not be empty to count.
    text = text.c_str();
    words.push_back((mode == 0 ? "/T" : "/H") + text);
  }
  if (pageFormat) words.push_back("/FP");
  words.push_back("/OOUT.PCL");
  // A specification is at most 100 characters: the long name is reached
  // through a wildcard.
  words.push_back(longName ? "L*" : "IN.TXT");
  ArgumentVector arguments("FOLIAN.EXE", words);
  // A refused template ends in the usage screen (255); a run that starts
  // ends with 0.
  const int status = runFolian(arguments.argc(), arguments.argv());
  if (status != 0 && status != 255) {
    std::fprintf(stderr, "the run ended with status %d\n", status);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDir("templates");
  const char text[] = "first line\r\n\tsecond\r\nthird\r\n";
  writeHostFile("IN.TXT", reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  writeHostFile(kLongName.c_str(), reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kOptionBytes) return 0;
  const int mode = data[0] % 4 % 3;  // 0 title, 1 header text, 2 header file
  const bool pageFormat = data[0] & 0x04;
  const bool longName = data[0] & 0x08;
  uint32_t hostTime;
  std::memcpy(&hostTime, data + 1, sizeof hostTime);
  const uint16_t page = static_cast<uint16_t>(data[5] | data[6] << 8);
  const uint8_t* source = data + kOptionBytes;
  const size_t length = size - kOptionBytes;

  compileAndRender(mode, longName, hostTime, page, source, length);
  printWithTemplate(mode, longName, pageFormat, source, length);
  resetProgramState();
  return 0;
}
