// The alternate font a user chose for themselves (typsel --user): a small
// text file in the user's settings directory, read by the folian command
// in place of the record's values, and written by TYPSEL.

#include <cstddef>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "settings/settings.h"

namespace {

// The value slots of the record, in its order, as the file names them.
struct SlotOfName {
  const char* name;
  size_t offset;  // from the record's first byte
  size_t width;
};
const SlotOfName kSlots[kAltFieldTotal] = {
    {"symbol-set", offsetof(AltFontBlock, symset), sizeof AltFontBlock::symset},
    {"pitch", offsetof(AltFontBlock, pitch), sizeof AltFontBlock::pitch},
    {"point", offsetof(AltFontBlock, point), sizeof AltFontBlock::point},
    {"style", offsetof(AltFontBlock, style), sizeof AltFontBlock::style},
    {"stroke-weight", offsetof(AltFontBlock, weight), sizeof AltFontBlock::weight},
    {"typeface", offsetof(AltFontBlock, face), sizeof AltFontBlock::face},
};

bool userFontWanted = false;
bool userFontFound = false;
char userValues[kAltFieldTotal][8];  // the file's texts, NUL-terminated
bool userValueGiven[kAltFieldTotal];
std::string userFontProblem;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A value as the record holds it: a sign, digits and a decimal point.
bool isValueText(const std::string& value) {
  if (value.empty()) return false;
  for (char c : value) {
    if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+') return false;
  }
  return true;
}

}  // namespace

const char* userAltFontName(int field) {
  return field >= 0 && field < kAltFieldTotal ? kSlots[field].name : "";
}

bool parseUserAltFont(const std::string& text, char values[][8], bool given[],
                      std::string* problem) {
  for (int i = 0; i < kAltFieldTotal; ++i) {
    given[i] = false;
    values[i][0] = '\0';
  }
  size_t start = 0;
  for (int lineNumber = 1; start < text.size(); ++lineNumber) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    size_t nameEnd = first;
    while (nameEnd < line.size() && !isBlank(line[nameEnd])) ++nameEnd;
    const std::string name = line.substr(first, nameEnd - first);
    size_t valueStart = nameEnd;
    while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
    size_t valueEnd = line.size();
    while (valueEnd > valueStart && isBlank(line[valueEnd - 1])) --valueEnd;
    const std::string value = line.substr(valueStart, valueEnd - valueStart);
    int field = -1;
    for (int i = 0; i < kAltFieldTotal; ++i) {
      if (name == kSlots[i].name) field = i;
    }
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (field < 0) {
      *problem = where + "unknown name \"" + name + "\"";
      return false;
    }
    // The value must fit its slot with the NUL that ends it.
    if (!isValueText(value) || value.size() > kSlots[field].width - 1) {
      *problem = where + "bad value for " + name;
      return false;
    }
    std::memcpy(values[field], value.c_str(), value.size() + 1);
    given[field] = true;
  }
  return true;
}

std::string formatUserAltFont(const char* const values[]) {
  std::string text = "# The alternate font of folian /A, written by typsel --user.\n";
  for (int i = 0; i < kAltFieldTotal; ++i) {
    text += std::string(kSlots[i].name) + " " + values[i] + "\n";
  }
  return text;
}

void useUserAltFont(bool on) {
  userFontWanted = on;
  userFontFound = false;
  userFontProblem.clear();
  if (!on) return;
  std::string text;
  const int read = dosReadUserFile(kUserAltFontFile, kUserAltFontLimit, &text);
  if (read < 0) {
    userFontProblem = dosLastHostError();
    return;
  }
  if (read == 0) return;
  std::string problem;
  if (!parseUserAltFont(text, userValues, userValueGiven, &problem)) {
    std::string dir;
    dosUserConfigDir(&dir);
    userFontProblem = dir + "/" + kUserAltFontFile + ": " + problem;
    return;
  }
  userFontFound = true;
}

const std::string& userAltFontProblem() { return userFontProblem; }

void applyUserAltFont(AltFontBlock* block) {
  if (!userFontWanted || !userFontFound) return;
  for (int i = 0; i < kAltFieldTotal; ++i) {
    if (!userValueGiven[i]) continue;
    char* slot = reinterpret_cast<char*>(block) + kSlots[i].offset;
    std::memset(slot, 0, kSlots[i].width);
    std::memcpy(slot, userValues[i], std::strlen(userValues[i]));
  }
}
