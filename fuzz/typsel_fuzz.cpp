// Fuzz target: TYPSEL's record search and its batch mode. The input is
// the part of FOLIAN.EXE from byte 40000 on (where the search starts);
// the first byte chooses the arguments: six empty ones (the file must not
// change), or six taken from the input's first six lines.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "settings/settings.h"
#include "typsel/typsel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDir("typsel");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool givenValues = data[0] & 1;
  // Bits 1..3 shorten the part before the search start, so that files
  // that end before it are tried too.
  const size_t shortBy = (data[0] >> 1) & 7;
  std::vector<std::string> words(6);
  const uint8_t* rest = data + 1;
  size_t restSize = size - 1;
  if (givenValues) {
    // Six lines of at most 40 characters each become the arguments.
    for (std::string& w : words) {
      while (restSize > 0 && *rest != '\n') {
        if (w.size() < 40) w.push_back(static_cast<char>(*rest));
        ++rest;
        --restSize;
      }
      if (restSize > 0) {
        ++rest;
        --restSize;
      }
    }
  }
  std::string file(kAltSearchStart - shortBy * 5000, '\0');
  file.append(reinterpret_cast<const char*>(rest), restSize);
  writeHostFile("FOLIAN.EXE", reinterpret_cast<const uint8_t*>(file.data()), file.size());

  ArgumentVector arguments("TYPSEL.EXE", words);
  const int s = runTypsel(arguments.argc(), arguments.argv());
  // 0 done, 2 no record, 3 a file error once the record is found (a
  // record cut off by the end of the file), 4 input ended, 99 a rejected
  // value; 1 (cannot open) cannot happen here.
  if (s != 0 && s != 2 && s != 3 && s != 4 && s != 99) {
    std::fprintf(stderr, "TYPSEL ended with status %d\n", s);
    std::abort();
  }
  // Every ending but the writing leaves the file as it was; six empty
  // arguments change nothing.
  if ((!givenValues || s != 0) && readHostFile("FOLIAN.EXE") != file) {
    std::fprintf(stderr, "TYPSEL changed FOLIAN.EXE without writing a change (status %d)\n", s);
    std::abort();
  }
  if (givenValues && s == 0 && readHostFile("FOLIAN.EXE").size() != file.size()) {
    std::fprintf(stderr, "TYPSEL changed the size of FOLIAN.EXE\n");
    std::abort();
  }
  return 0;
}
