// Fuzz target: normalizePath and the expansion of file specifications on
// a scratch tree (mixed-case names, long names, names with printf
// conversions, a directory and a FIFO that match patterns, a hidden file,
// links). The input's first byte chooses the alphabetize mode; the rest is
// a list of specifications, one per line, from a working directory whose
// host path is long.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/files.h"
#include "fuzz_support.h"

namespace {

void makeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

void makeFile(const std::string& path) {
  writeHostFile(path.c_str(), reinterpret_cast<const uint8_t*>("x\r\n"), 3);
}

[[noreturn]] void fail(const char* what, const std::string& fileSpec, const std::string& result) {
  std::fprintf(stderr, "%s: fileSpec \"%s\" gave \"%s\"\n", what, fileSpec.c_str(), result.c_str());
  std::abort();
}

// A normalised path: a drive character (whatever came before the ":"),
// ":", "\" and the path in upper case with backslashes.
void checkNormalized(const std::string& fileSpec, const std::string& result) {
  if (result.size() < 3 || result[1] != ':' || result[2] != '\\') {
    fail("normalizePath made no drive and root", fileSpec, result);
  }
  for (size_t i = 1; i < result.size(); ++i) {
    char c = result[i];
    if (c == '/' || (c >= 'a' && c <= 'z'))
      fail("normalizePath left a / or lower case", fileSpec, result);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string root = enterScratchDir("paths");
  // A working directory deep enough that its host path alone is longer
  // than a DOS path buffer.
  std::string work = root;
  for (int i = 0; i < 3; ++i) {
    work += "/" + std::string(60, static_cast<char>('a' + i));
    makeDir(work);
  }
  if (chdir(work.c_str()) != 0) std::abort();
  makeFile("a.txt");
  makeFile("B.TXT");
  makeFile("Mixed.Case.c");
  makeFile("noext");
  makeFile("space name.txt");
  makeFile("pct%s%n.txt");
  makeFile(std::string(200, 'n') + ".txt");
  makeFile(".hidden");
  makeDir("sub");
  makeFile("sub/inner.txt");
  makeDir("Dir.txt");
  makeDir("SUB2");
  makeFile("SUB2/x.TXT");
  makeFile("SUB2/X.txt");
  // No FIFO: one named exactly is read from a copy, and waits seconds for
  // its writer.
  if (symlink("a.txt", "link.txt") != 0 || symlink("missing", "broken.txt") != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  resetProgramState();
  const int16_t mode = static_cast<int16_t>(data[0] % 3);
  std::vector<std::string> specs = splitInput(data + 1, size - 1, '\n');

  // normalizePath takes a specification as typed: at most 100 characters
  // (the expansion and the /M option refuse longer ones first).
  for (const std::string& fileSpec : specs) {
    const char* text = fileSpec.c_str();
    if (std::strlen(text) > 100) continue;
    std::string result;
    if (normalizePath(text, &result) == 0) checkNormalized(text, result);
  }

  ArgumentVector arguments("FOLIAN.EXE", specs);
  expandFileSpecs(arguments.argc() - 1, arguments.argv() + 1, mode);
  // Every file found is a full upper-case path (standard input, "-", is
  // listed as its copy); the list is well linked.
  size_t count = 0;
  for (FileEntry* e = listFirst(); e != nullptr; e = e->next) {
    if (shownPath(e->text) == e->text) checkNormalized("(expanded)", e->text);
    if (e->dateTime == nullptr) fail("a file has no date", "(expanded)", e->text);
    if (e->next != nullptr && e->next->prev != e) fail("the list is not linked back", "", e->text);
    if (++count > 100000) fail("the list does not end", "", e->text);
  }
  resetProgramState();
  return 0;
}
