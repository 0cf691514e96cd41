// ASCII letters and path pieces for every module: DOS names are upper-cased
// and compared in ASCII only (never by the host's locale), DOS and host paths
// are joined and their separators turned the same way everywhere. Header
// only, with no OS header, so that src/dos and the rest share it.
#pragma once

#include <string>
#include <string_view>

// True for 'A'..'Z' and 'a'..'z'.
constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `c` upper-cased when it is 'a'..'z', else `c` as it is (bytes from 128 up
// too).
constexpr char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `c` lower-cased when it is 'A'..'Z', else `c` as it is.
constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `a` and `b` are equal ignoring ASCII case.
constexpr bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// True for a directory separator of a DOS path: '\' or '/'.
constexpr bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Turns every '\' and '/' of `path` into `separator`: '\' for a DOS path,
// '/' for a host path.
inline void useSeparator(std::string* path, char separator) {
  for (char& c : *path) {
    if (isSeparator(c)) c = separator;
  }
}

// `dir` and `name` joined by `separator` ('\' for DOS, '/' for the host),
// which is left out when `dir` already ends in it; `name` alone when `dir`
// is empty (the working directory).
inline std::string joinPath(std::string_view dir, std::string_view name, char separator) {
  std::string joined(dir);
  if (!joined.empty() && joined.back() != separator) joined += separator;
  joined += name;
  return joined;
}
