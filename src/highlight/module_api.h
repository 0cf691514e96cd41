// The calls between the highlighting module (folianhighlight.so, the only
// code that includes Qt and KSyntaxHighlighting headers) and the program
// that loads it: plain C types only, so that neither side needs the other's
// headers. Internal to src/highlight.
#pragma once

#include <cstddef>
#include <cstdint>

// Raised whenever a call changes: the loader refuses a module of another
// version, so that a stale module left beside a new program is never used.
constexpr uint32_t kHighlightModuleVersion = 1;

struct HighlightModuleCalls {
  uint32_t version;

  // Builds the library's repository of definitions (once; again after
  // release). Returns 0 when it cannot.
  int (*start)();

  // A definition by name ignoring case, else by the file extension `name`;
  // by a file name through the library's patterns. Each writes the
  // definition's name, NUL-terminated, into `out` (`size` bytes) and
  // returns its length, or 0 for none (also when it does not fit).
  size_t (*findByName)(const char* name, char* out, size_t size);
  size_t (*findByFileName)(const char* fileName, char* out, size_t size);

  // Definitions that are not hidden: their count, then the name and
  // section of number `index`, as above.
  size_t (*languageCount)();
  size_t (*languageName)(size_t index, char* out, size_t size);
  size_t (*languageSection)(size_t index, char* out, size_t size);

  // Starts a file in the definition `name` from a first line, `table`
  // (kSyntaxStyleCount bytes, copied) giving the byte for each semantic
  // style. Returns 0 when no such definition exists.
  int (*begin)(const char* name, const uint8_t* table);

  // One line of `length` UTF-16 code units: a style byte for each into
  // `styles`, the definition's state carried on to the next line.
  void (*line)(const char16_t* text, size_t length, uint8_t* styles);

  // Frees the highlighter and the repository.
  void (*release)();
};

// The one symbol the module exports.
extern "C" const HighlightModuleCalls* folianHighlightModule();
constexpr char kHighlightModuleSymbol[] = "folianHighlightModule";
constexpr char kHighlightModuleFile[] = "folianhighlight.so";
