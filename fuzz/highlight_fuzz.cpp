// Fuzz target: the highlighted path through a whole run. The first byte
// chooses the language (or the file's name and first line), the second
// the options; the rest is the text, which with the second byte's top bit
// is made one long line (line ends taken out, the text repeated): 64 KiB,
// pieced by the highlighter, or for one input in eight a megabyte.
// The run must end normally, and its PCL without the face commands must be
// the PCL of the same run without highlighting: the faces move nothing; and
// taken byte by byte it must be the same.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "engine/engine.h"
#include "fuzz_support.h"
#include "settings/settings.h"

namespace {

constexpr size_t kLongLine = 1 << 16;
constexpr size_t kMegabyteLine = 1 << 20;

int printRun(const std::vector<std::string>& words, TextTaking taking = TextTaking::InRuns) {
  ArgumentVector arguments("FOLIAN.EXE", words);
  return runFolian(arguments.argc(), arguments.argv(), taking);
}

// The PCL without the face commands and with the job header's own face,
// in one pass (the listing of a megabyte line is large). The text's own
// escapes, sent as transparent print data, are left as they are.
std::string withoutFaces(const std::string& pcl) {
  static const std::string kFaces[] = {"\x1b(s0b0S", "\x1b(s3b0S", "\x1b(s0b1S", "\x1b(s3b1S"};
  // Courier in a job header, where the motion index follows (in the text a
  // "0s0b4099T" is followed by no escape but a glyph's).
  static const std::string kCourier = "0s0b4099T\x1b&k";
  std::string out;
  out.reserve(pcl.size());
  for (size_t i = 0; i < pcl.size();) {
    // An escape of the text, printed as its glyph, is no command.
    if (pcl.compare(i, 5, "\x1b&p1X") == 0 && i + 5 < pcl.size()) {
      out.append(pcl, i, 6);
      i += 6;
      continue;
    }
    bool skipped = false;
    for (const std::string& face : kFaces) {
      if (pcl.compare(i, face.size(), face) == 0) {
        i += face.size();
        skipped = true;
        break;
      }
    }
    if (skipped) continue;
    if (pcl.compare(i, kCourier.size(), kCourier) == 0) {
      out += "0s0b0T\x1b&k";
      i += kCourier.size();
      continue;
    }
    out += pcl[i++];
  }
  return out;
}

std::vector<std::string> chooseOptions(uint8_t b) {
  std::vector<std::string> o;
  o.push_back("/C" + std::to_string(b % 5 + 1));
  static const char* const kWrap[] = {nullptr, "/W", "/W4", "/N"};
  if (const char* w = kWrap[(b >> 3) & 3]) o.push_back(w);
  static const char* const kMore[] = {nullptr, "/F3", "/RC3-20", "/U46"};
  if (const char* m = kMore[(b >> 5) & 3]) o.push_back(m);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDir("highlight");
  // The definitions that come with the library only.
  setenv("XDG_DATA_HOME", "/nonexistent", 1);
  setenv("XDG_DATA_DIRS", "/nonexistent", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const char* const kLanguages[] = {"/Y",     "/YC++",        "/YPython", "/YBash",
                                           "/YYAML", "/YJavaScript", "/YRust",   "/YHTML"};
  const char* language = kLanguages[data[0] % 8];
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  if ((data[1] & 0x80) && !text.empty()) {
    std::string line;
    for (char c : text) {
      if (c != '\r' && c != '\n') line.push_back(c);
    }
    if (line.empty()) line = "x";
    text.clear();
    const size_t length = (data[0] & 0x38) == 0x38 ? kMegabyteLine : kLongLine;
    while (text.size() < length) text += line;
    text += "\n";
  }
  resetProgramState();
  writeHostFile("IN.TXT", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::vector<std::string> words = chooseOptions(data[1]);
  words.push_back("/OOUT.PCL");
  words.push_back("IN.TXT");
  const int plainStatus = printRun(words);
  const std::string plain = readHostFile("OUT.PCL");
  resetProgramState();
  words.insert(words.begin(), language);
  const int status = printRun(words);
  if (status != plainStatus) {
    std::fprintf(stderr, "highlighting ended the run with %d, without it %d\n", status,
                 plainStatus);
    std::abort();
  }
  const std::string highlighted = readHostFile("OUT.PCL");
  if (status == 0 && withoutFaces(highlighted) != plain) {
    std::fprintf(stderr, "the faces changed the listing\n");
    std::abort();
  }
  // Text taken in runs gets the faces it gets byte by byte (the long lines
  // are left out: taken byte by byte they take long).
  if (status == 0 && !(data[1] & 0x80)) {
    resetProgramState();
    printRun(words, TextTaking::ByteByByte);
    if (readHostFile("OUT.PCL") != highlighted) {
      std::fprintf(stderr, "taking text in runs changed the faces\n");
      std::abort();
    }
  }
  resetProgramState();
  return 0;
}
