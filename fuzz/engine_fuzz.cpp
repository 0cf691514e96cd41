// Fuzz target: the text engine through a whole run. The first three bytes
// choose the options (columns, page format, wrap or truncate, tabs, line
// numbers, ranges, duplex, frames, squeeze, form feeds, header, title);
// the rest is the text file. The run prints it into a scratch PCL file, and
// once more taking every byte on its own: both runs must give the same PCL
// and the same counts. Text with Unix line ends or in UTF-8 is printed a
// third time in the DOS form it stands for, made here in one piece: the
// reader that converts it window by window must give the same.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "settings/settings.h"

namespace {

// A whole run of FOLIAN with `words` as its arguments, the engine taking
// plain text as `taking` says; returns its status.
int printRun(const std::vector<std::string>& words, TextTaking taking = TextTaking::InRuns) {
  ArgumentVector arguments("FOLIAN.EXE", words);
  return runFolian(arguments.argc(), arguments.argv(), taking);
}

// The PCL and the report counts of the last run.
std::string outcome() {
  return readHostFile("OUT.PCL") + "|" + std::to_string(settings.linesOfText) + " " +
         std::to_string(settings.wrappedLines) + " " + std::to_string(settings.blankLines) + " " +
         std::to_string(settings.columnsPrinted) + " " + std::to_string(settings.sidesPrinted);
}

// The options chosen by the three option bytes.
std::vector<std::string> chooseOptions(uint8_t a, uint8_t b, uint8_t c) {
  std::vector<std::string> o;
  o.push_back("/C" + std::to_string(a % 8 % 5 + 1));
  if (a & 0x08) o.push_back("/F3");
  if (a & 0x10) o.push_back("/FP");
  static const char* const kWrap[] = {nullptr, "/W", "/W4", "/W40"};
  if (const char* w = kWrap[(a >> 5) & 3]) o.push_back(w);
  if (a & 0x80) o.push_back("/K");

  static const char* const kTabs[] = {nullptr, "/E4", "/S8", "/E1"};
  if (const char* t = kTabs[b & 3]) o.push_back(t);
  static const char* const kNumbers[] = {nullptr, "/N", "/N0", "/N5"};
  if (const char* n = kNumbers[(b >> 2) & 3]) o.push_back(n);
  static const char* const kRanges[] = {nullptr, "/RP2-3",   "/RL5-40", "/RC3-30",
                                        "/RP1-", "/RL1000-", "/RC-5",   "/RP3"};
  if (const char* r = kRanges[(b >> 4) & 7]) o.push_back(r);
  if (b & 0x80) o.push_back("/F2");

  static const char* const kDuplex[] = {nullptr, "/D", "/DS", "/DM"};
  if (const char* d = kDuplex[c & 3]) o.push_back(d);
  if (c & 0x04) o.push_back("/F0");
  if (c & 0x08) o.push_back("/F1");
  if (c & 0x10) o.push_back("/T");
  if (c & 0x20) o.push_back("/B");
  if (c & 0x40) o.push_back("/U46");
  if (c & 0x80) o.push_back("/H$FN$MC$PN~$JR$Fd $Ft");
  return o;
}

// The DOS text that `text` stands for: UTF-8 (a byte-order mark, or UTF-8
// text in the first 64 KiB) in the built-in set, then each bare LF as
// CR LF when the first line end is a bare LF.
std::string dosForm(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t window = std::min<size_t>(text.size(), 65536);
  std::string characters = text;
  const bool mark = text.compare(0, 3, "\xef\xbb\xbf") == 0;
  if (mark || isUtf8Text(bytes, window, text.size() > window)) {
    const SymbolSet* pc = findSymbolSet(symbolSetValue("10U"));
    characters.clear();
    for (size_t i = mark ? 3 : 0; i < text.size();) {
      char32_t c;
      int taken = decodeUtf8(bytes + i, text.size() - i, &c);
      if (taken <= 0) {
        characters.push_back(text[i++]);
        continue;
      }
      characters.push_back(static_cast<char>(printerByte(pc, c)));
      i += static_cast<size_t>(taken);
    }
  }
  const size_t end = characters.find_first_of("\r\n");
  if (end == std::string::npos || characters[end] == '\r') return characters;
  std::string dos;
  for (size_t i = 0; i < characters.size(); ++i) {
    if (characters[i] == '\n' && (i == 0 || characters[i - 1] != '\r')) dos.push_back('\r');
    dos.push_back(characters[i]);
  }
  return dos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDir("engine");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  resetProgramState();
  writeHostFile("IN.TXT", data + 3, size - 3);
  std::vector<std::string> words = chooseOptions(data[0], data[1], data[2]);
  words.push_back("/OOUT.PCL");
  words.push_back("IN.TXT");
  const int status = printRun(words);
  // A refused combination of options ends in the usage screen (255); a
  // run that starts ends with 0.
  if (status != 0 && status != 255) {
    std::fprintf(stderr, "the run ended with status %d\n", status);
    std::abort();
  }
  const bool printed = status == 0;
  // Every side written ends with a form feed, and the text never passes
  // one on: the sides counted are the form feeds in the output. (Ranges,
  // kept files and two-pass runs count differently by design.)
  const bool countable = !(data[1] & 0x70) && !(data[0] & 0x80) && (data[2] & 3) != 3;
  if (printed && countable) {
    std::string pcl = readHostFile("OUT.PCL");
    long sides = static_cast<long>(std::count(pcl.begin(), pcl.end(), '\f'));
    if (sides != settings.sidesPrinted) {
      std::fprintf(stderr, "%ld sides written, %u counted\n", sides, settings.sidesPrinted);
      std::abort();
    }
  }
  // Escapes of the text print as glyphs, but never as the Universal Exit
  // Language command that printers look for below the PCL level.
  if (readHostFile("OUT.PCL").find("\x1b%-12345X") != std::string::npos) {
    std::fprintf(stderr, "a Universal Exit Language command reached the PCL\n");
    std::abort();
  }
  if (printed) {
    const std::string bulk = outcome();
    resetProgramState();
    printRun(words, TextTaking::ByteByByte);
    if (outcome() != bulk) {
      std::fprintf(stderr, "taking text in runs changed the output or the counts\n");
      std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string dos = dosForm(text);
    if (dos != text) {
      resetProgramState();
      // The same file time, or a minute passing would change the titles.
      std::error_code error;
      const auto written = std::filesystem::last_write_time("IN.TXT", error);
      writeHostFile("IN.TXT", reinterpret_cast<const uint8_t*>(dos.data()), dos.size());
      if (!error) std::filesystem::last_write_time("IN.TXT", written, error);
      printRun(words);
      if (outcome() != bulk) {
        std::fprintf(stderr, "host text printed otherwise than the DOS text it stands for\n");
        std::abort();
      }
    }
  }
  resetProgramState();
  return 0;
}
