// Paper sizes: the logical page of each, its page size command value, and
// the host's paper setting as Debian's tools read it.

#include <cstdio>
#include <cstring>

#include "ascii/ascii.h"
#include "settings/settings.h"

namespace {

// Landscape logical pages and side offsets at 300 dpi, as printers define
// them for each size.
constexpr PaperFacts kPapers[] = {
    {"Letter", "LETTER", 2, 3180, 2550, 3300, 60},
    {"A4", "A4", 26, 3389, 2480, 3507, 59},
    {"Legal", "LEGAL", 3, 4080, 2550, 4200, 60},
};
constexpr Paper kPaperOrder[] = {Paper::Letter, Paper::A4, Paper::Legal};

bool sameName(const char* name, size_t length, const char* option) {
  if (std::strlen(option) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (upperAscii(name[i]) != option[i]) return false;
  }
  return true;
}

// The paper of the first `length` bytes of `name`; Letter when unknown.
Paper paperOrLetter(const char* name, size_t length) {
  for (Paper paper : kPaperOrder) {
    if (sameName(name, length, paperFacts(paper).option)) return paper;
  }
  return Paper::Letter;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

const PaperFacts& paperFacts(Paper paper) {
  size_t index = static_cast<size_t>(paper);
  return kPapers[index < sizeof kPapers / sizeof kPapers[0] ? index : 0];
}

int16_t paperFromName(const char* name, Paper* paper) {
  for (Paper candidate : kPaperOrder) {
    if (sameName(name, std::strlen(name), paperFacts(candidate).option)) {
      *paper = candidate;
      return 0;
    }
  }
  return -1;
}

Paper hostPaper(const char* variable, const char* papersizePath) {
  if (variable != nullptr && variable[0] != '\0') {
    return paperOrLetter(variable, std::strlen(variable));
  }
  if (papersizePath == nullptr) return Paper::Letter;
  std::FILE* file = std::fopen(papersizePath, "r");
  if (file == nullptr) return Paper::Letter;
  char line[256];
  Paper paper = Paper::Letter;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    const char* word = line;
    while (isBlank(*word)) ++word;
    if (*word == '\0' || *word == '#') continue;
    size_t length = 0;
    while (word[length] != '\0' && !isBlank(word[length])) ++length;
    paper = paperOrLetter(word, length);
    break;
  }
  std::fclose(file);
  return paper;
}
