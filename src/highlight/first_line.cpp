// The language of a script by its first line: "#!" and the interpreter,
// also through env, mapped by a small table of our own (the library knows
// file names, not interpreters).

#include <cstring>
#include <string>

#include "highlight/highlight.h"

namespace {

struct Interpreter {
  const char* name;
  const char* language;  // the definition's name
};

// Interpreters by their name without a version ("python3.11" is python).
constexpr Interpreter kInterpreters[] = {
    {"sh", "Bash"},
    {"bash", "Bash"},
    {"dash", "Bash"},
    {"ash", "Bash"},
    {"ksh", "Bash"},
    {"mksh", "Bash"},
    {"zsh", "Zsh"},
    {"csh", "Tcsh"},
    {"tcsh", "Tcsh"},
    {"fish", "Fish"},
    {"python", "Python"},
    {"pypy", "Python"},
    {"perl", "Perl"},
    {"ruby", "Ruby"},
    {"node", "JavaScript"},
    {"nodejs", "JavaScript"},
    {"ts-node", "TypeScript"},
    {"php", "PHP (HTML)"},
    {"lua", "Lua"},
    {"luajit", "Lua"},
    {"tclsh", "Tcl/Tk"},
    {"wish", "Tcl/Tk"},
    {"expect", "Tcl/Tk"},
    {"awk", "AWK"},
    {"gawk", "AWK"},
    {"mawk", "AWK"},
    {"nawk", "AWK"},
    {"sed", "sed"},
    {"make", "Makefile"},
    {"Rscript", "R Script"},
    {"julia", "Julia"},
    {"guile", "Scheme"},
    {"escript", "Erlang"},
    {"elixir", "Elixir"},
    {"groovy", "Groovy"},
    {"swift", "Swift"},
    {"runhaskell", "Haskell"},
    {"runghc", "Haskell"},
    {"pwsh", "PowerShell"},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The words of `text` split at blanks.
std::string nextWord(const std::string& text, size_t* at) {
  while (*at < text.size() && isBlank(text[*at])) ++*at;
  size_t start = *at;
  while (*at < text.size() && !isBlank(text[*at])) ++*at;
  return text.substr(start, *at - start);
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string shebangInterpreter(const std::string& line) {
  if (line.compare(0, 2, "#!") != 0) return "";
  size_t at = 2;
  std::string program = baseName(nextWord(line, &at));
  if (program != "env") return program;
  // env: its options and VAR=value settings come before the program
  // ("env -S perl -w", "env LC_ALL=C python3").
  for (std::string word = nextWord(line, &at); !word.empty(); word = nextWord(line, &at)) {
    if (word[0] == '-') {
      // "-S" may carry the program itself ("-Sperl").
      if (word.size() > 2 && word[1] == 'S') return baseName(word.substr(2));
      continue;
    }
    if (word.find('=') != std::string::npos) continue;
    return baseName(word);
  }
  return "";
}

const char* interpreterLanguage(const std::string& interpreter) {
  // The version behind the name goes: python3.11, perl5.36, guile-3.0.
  size_t end = interpreter.size();
  while (end > 0 && (std::strchr("0123456789.-", interpreter[end - 1]) != nullptr)) --end;
  const std::string name = interpreter.substr(0, end);
  for (const Interpreter& known : kInterpreters) {
    if (name == known.name) return known.language;
  }
  return "";
}
