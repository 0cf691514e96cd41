// CUPS filter: prints a text/plain job as a FOLIAN listing. Run by CUPS as
//   texttofolian job user title copies options [file]
// it runs FOLIAN.EXE with the job's options and /O-, passes the PCL on to
// standard output (or, as texttofolianpdf, draws it as PDF there) and tells
// CUPS each side with "PAGE: n 1". FOLIAN's console goes to standard error,
// where CUPS keeps it as debug lines.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ascii/ascii.h"
#include "render/render.h"

extern char** environ;

namespace {

volatile sig_atomic_t stopRequested = 0;

void onTerm(int) { stopRequested = 1; }

// Splits the CUPS option string into name=value words; values may be
// quoted with ' or " or hold backslash escapes.
std::vector<std::pair<std::string, std::string>> parseOptions(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> options;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::string name;
    while (i < text.size() && text[i] != '=' && text[i] != ' ') name += text[i++];
    std::string value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      char quote = 0;
      while (i < text.size() && (quote != 0 || text[i] != ' ')) {
        char c = text[i++];
        if (quote == 0 && (c == '\'' || c == '"')) {
          quote = c;
        } else if (c == quote) {
          quote = 0;
        } else if (c == '\\' && i < text.size()) {
          value += text[i++];
        } else {
          value += c;
        }
      }
    }
    if (!name.empty()) options.emplace_back(name, value);
  }
  return options;
}

// Words of the folian= option, quotes kept together as the FOLIAN variable
// takes them.
std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  char quote = 0;
  for (char c : text) {
    if (quote == 0 && c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    if (quote == 0 && (c == '\'' || c == '"')) {
      quote = c;
      continue;
    }
    if (c == quote) {
      quote = 0;
      continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A FOLIAN option the filter passes on: "/", a letter, a value; never an
// /O, since the filter writes to standard output itself.
bool isFolianOption(const std::string& word) {
  return word.size() >= 2 && word[0] == '/' && isAsciiLetter(word[1]) && upperAscii(word[1]) != 'O';
}

// The FOLIAN options for a job's CUPS options and copies: columns=N,
// page-ranges=A-B (the first range), sides (duplex), media or PageSize
// (Letter, A4, Legal), copies, and any FOLIAN options in folian="..."
// (but /O: the filter writes to standard output); others are ignored.
std::vector<std::string> folianOptionsForJob(const std::string& optionText, int copies) {
  std::vector<std::string> args;
  if (copies > 1) args.push_back("/X" + std::to_string(copies));
  for (const auto& [name, value] : parseOptions(optionText)) {
    if (name == "columns" && value.size() == 1 && value[0] >= '1' && value[0] <= '5') {
      args.push_back("/C" + value);
    } else if (name == "page-ranges" && !value.empty()) {
      args.push_back("/RP" + value.substr(0, value.find(',')));
    } else if (name == "sides" && value == "two-sided-long-edge") {
      args.push_back("/DL");
    } else if (name == "sides" && value == "two-sided-short-edge") {
      args.push_back("/DS");
    } else if ((name == "media" || name == "PageSize") && !value.empty()) {
      std::string paper;
      for (char c : value) paper += upperAscii(c);
      if (paper == "LETTER" || paper == "A4" || paper == "LEGAL") args.push_back("/G" + paper);
    } else if (name == "folian") {
      for (const std::string& word : splitWords(value)) {
        if (isFolianOption(word)) args.push_back(word);
      }
    } else if (isFolianOption(name) && value.empty()) {
      // lp -o folian="/N /W4" reaches the filter as folian=/N and /W4: the
      // shell took the quotes, and lp split the rest at the blank.
      args.push_back(name);
    }
  }
  return args;
}

// Counts the sides of the stream without drawing them.
class CountingSink : public PageSink {
 public:
  bool beginPage(double, double) override { return true; }
  void fillRect(double, double, double, double, double) override {}
  void drawText(double, double, const char32_t*, size_t, const FontSpec&) override {}
  bool endPage() override { return true; }
  bool finish() override { return true; }
  const std::string& error() const override { return none_; }

 private:
  std::string none_;
};

// FOLIAN.EXE: FOLIAN_EXE when set, else the one beside this filter's own
// file (a build directory), else the installed one.
std::string folianProgram() {
  if (const char* path = std::getenv("FOLIAN_EXE"); path != nullptr && *path) return path;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string beside(self, static_cast<size_t>(n));
    beside = beside.substr(0, beside.rfind('/') + 1) + "FOLIAN.EXE";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return FOLIAN_INSTALLED_EXE;
}

// The default title with the job's title in the place of the file name:
// CUPS hands the filter a spool file whose name means nothing to the user.
std::string titleOption(const std::string& jobTitle) {
  std::string text;
  for (char c : jobTitle) {
    if (c == '$') text += '$';
    if (static_cast<unsigned char>(c) >= 32) text += c;
  }
  return "/T" + text.substr(0, 200) + "$MC$Fd  $Ft  Pg $PN";
}

}  // namespace

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// for the life of the process (the PDF outputs use it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job user title copies options [file]\n", argv[0]);
    return 1;
  }
  if (argc == 7 && access(argv[6], R_OK) != 0) {
    std::fprintf(stderr, "ERROR: cannot open %s: %s\n", argv[6], std::strerror(errno));
    return 1;
  }
  // CUPS names the queue in argv[0] and the final type in the environment;
  // run by hand, the filter's own name tells (texttofolianpdf).
  const std::string self = argv[0];
  const char* finalType = std::getenv("FINAL_CONTENT_TYPE");
  const bool pdf = finalType != nullptr && *finalType
                       ? std::strcmp(finalType, "application/pdf") == 0
                       : self.size() >= 3 && self.compare(self.size() - 3, 3, "pdf") == 0;
  std::vector<std::string> args = {folianProgram()};
  // Options of the job (a /T among them) come after the title.
  if (argv[3][0] != '\0') args.push_back(titleOption(argv[3]));
  for (const std::string& option : folianOptionsForJob(argv[5], std::atoi(argv[4]))) {
    args.push_back(option);
  }
  args.push_back("/O-");
  // The job's file reaches FOLIAN as its standard input: CUPS's spool
  // directory cannot be listed by the filter's user, and its file name
  // means nothing to the reader anyway.
  args.push_back("--");
  args.push_back("-");
  if (argc == 7) {
    int file = open(argv[6], O_RDONLY | O_CLOEXEC);
    if (file < 0 || dup2(file, STDIN_FILENO) < 0) {
      std::fprintf(stderr, "ERROR: cannot open %s: %s\n", argv[6], std::strerror(errno));
      return 1;
    }
    close(file);
  }

  struct sigaction term {};
  term.sa_handler = onTerm;
  sigaction(SIGTERM, &term, nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    std::fprintf(stderr, "ERROR: cannot make a pipe: %s\n", std::strerror(errno));
    return 1;
  }
  std::vector<char*> childArgv;
  for (std::string& arg : args) childArgv.push_back(arg.data());
  childArgv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t child;
  int failed = posix_spawn(&child, args[0].c_str(), &actions, nullptr, childArgv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (failed != 0) {
    std::fprintf(stderr, "ERROR: cannot run %s: %s\n", args[0].c_str(), std::strerror(failed));
    return 1;
  }

  CountingSink counter;
  std::unique_ptr<PageSink> pdfSink;
  std::string error;
  if (pdf) {
    pdfSink = makePdfSink("-", &error);
    if (!pdfSink) {
      std::fprintf(stderr, "ERROR: %s\n", error.c_str());
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
      return 1;
    }
  }
  PclInterpreter interpreter(pdf ? pdfSink.get() : &counter);
  int32_t told = 0;
  bool stoppedEarly = false;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size_t count = static_cast<size_t>(n);
    if (stopRequested) {
      // Stopped: the bytes up to the end of the side in hand go out, then
      // the job is closed with a reset. FOLIAN ends every side with a form
      // feed, and none stands in its text.
      const void* end = std::memchr(buffer, '\f', count);
      if (end != nullptr) {
        count = static_cast<size_t>(static_cast<const char*>(end) - buffer) + 1;
        stoppedEarly = true;
      }
    }
    if (!pdf) fwrite(buffer, 1, count, stdout);
    interpreter.feed(buffer, count);
    for (; told < interpreter.sides(); ++told) {
      std::fflush(stdout);
      std::fprintf(stderr, "PAGE: %d 1\n", told + 1);
    }
    if (stoppedEarly) {
      if (!pdf)
        std::fputs(
            "\x1b"
            "E",
            stdout);
      kill(child, SIGTERM);
      break;
    }
  }
  close(pipeFds[0]);
  // A stopped job's last side is whole already; the PDF is still finished.
  if (!stoppedEarly || pdf) interpreter.finish();
  if (!stoppedEarly) {
    for (; told < interpreter.sides(); ++told) std::fprintf(stderr, "PAGE: %d 1\n", told + 1);
  }
  std::fflush(stdout);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (stoppedEarly) return 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "ERROR: FOLIAN ended with status %d\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 1;
  }
  return 0;
}
