// CUPS filter: the options a print job may give, turned into FOLIAN's. The
// job decides the layout and the text of its listing and nothing else: no
// option that names a file, an output or a program reaches FOLIAN, and no
// argument FOLIAN could take for a file to print.

#include <string>
#include <string_view>
#include <vector>

#include "ascii/ascii.h"
#include "cups/cups.h"
#include "dos/dos.h"

namespace {

// What a job may ask of FOLIAN, one row per option letter. A letter that is
// not here is refused: /O (the output), /M (a macro file sent to the
// printer), /J (a capture program run first), /U (the text's escape bytes
// sent to the printer as commands).
struct JobOption {
  char letter;
  // A value of this option the job may not give (null: any value).
  JobRefusal (*refuses)(std::string_view value);
};

JobRefusal headerFile(std::string_view value) {
  return !value.empty() && value[0] == '@' ? JobRefusal::NamesFile : JobRefusal::None;
}

constexpr JobOption kJobOptions[] = {
    {'A', nullptr},     // the alternate font
    {'B', nullptr},     // binder margin
    {'C', nullptr},     // columns
    {'D', nullptr},     // duplex
    {'E', nullptr},     // tabs expanded
    {'F', nullptr},     // format, frames, blank lines
    {'G', nullptr},     // paper size
    {'H', headerFile},  // header text, not a header file
    {'I', nullptr},     // indents
    {'K', nullptr},     // keep files together
    {'L', nullptr},     // lines per column
    {'N', nullptr},     // line numbers
    {'P', nullptr},     // paper source
    {'Q', nullptr},     // contents sheet first
    {'R', nullptr},     // page, line and column ranges
    {'S', nullptr},     // tab stops
    {'T', nullptr},     // title text
    {'V', nullptr},     // wrapped lines marked
    {'W', nullptr},     // wrapping
    {'X', nullptr},     // copies
    {'Y', nullptr},     // syntax highlighting
    {'Z', nullptr},     // sort
};

// Letters refused with a reason of their own.
struct RefusedLetter {
  char letter;
  JobRefusal refusal;
};

constexpr RefusedLetter kRefusedLetters[] = {
    {'O', JobRefusal::NamesOutput},
    {'M', JobRefusal::NamesFile},
    {'J', JobRefusal::RunsProgram},
};

const JobOption* findJobOption(char letter) {
  for (const JobOption& option : kJobOptions) {
    if (option.letter == letter) return &option;
  }
  return nullptr;
}

bool refuse(JobRefusalReport* report, JobRefusal refusal, std::string_view word) {
  report->refusal = refusal;
  report->word = word;
  return false;
}

// An argument FOLIAN would take for a file (or a pattern of files) rather
// than an option: an existing path, or a pattern in an existing directory.
bool takenForFile(const std::string& argument) { return dosIsHostFileSpec(argument.c_str()); }

// Adds `argument`, made from the job's `word`, unless FOLIAN would take it
// for a file.
bool addArgument(std::string argument, std::string_view word, std::vector<std::string>* options,
                 JobRefusalReport* report) {
  if (takenForFile(argument)) return refuse(report, JobRefusal::ExistingPath, word);
  options->push_back(std::move(argument));
  return true;
}

// Adds the option `word` of the job ("/" a letter and a value) when the
// table allows it. The letter is passed upper-case: no directory of the
// root starts with a capital, so a job cannot make its option a path by
// creating one after the check; the word as given is checked too, so that
// folian=/etc/passwd is refused by its own name.
bool addJobWord(std::string_view word, std::vector<std::string>* options,
                JobRefusalReport* report) {
  if (word.size() < 2 || word[0] != '/' || !isAsciiLetter(word[1])) {
    return refuse(report, JobRefusal::NotAnOption, word);
  }
  if (takenForFile(std::string(word))) return refuse(report, JobRefusal::ExistingPath, word);
  const char letter = upperAscii(word[1]);
  for (const RefusedLetter& refused : kRefusedLetters) {
    if (refused.letter == letter) return refuse(report, refused.refusal, word);
  }
  const JobOption* option = findJobOption(letter);
  if (option == nullptr) return refuse(report, JobRefusal::NotForJobs, word);
  const std::string_view value = word.substr(2);
  if (option->refuses != nullptr) {
    if (JobRefusal refusal = option->refuses(value); refusal != JobRefusal::None) {
      return refuse(report, refusal, word);
    }
  }
  return addArgument(std::string("/") + letter + std::string(value), word, options, report);
}

// A FOLIAN paper name for a CUPS media or PageSize value ("A4",
// "iso_a4_210x297mm", "Letter,Tray1"); empty for none of FOLIAN's papers.
std::string paperForMedia(std::string_view value) {
  struct Name {
    const char* cups;
    const char* paper;
  };
  static constexpr Name kNames[] = {
      {"letter", "LETTER"}, {"na_letter_8.5x11in", "LETTER"},
      {"a4", "A4"},         {"iso_a4_210x297mm", "A4"},
      {"legal", "LEGAL"},   {"na_legal_8.5x14in", "LEGAL"},
  };
  // media may list a size, a type and a source: the first size counts.
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    std::string_view item = value.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    for (const Name& name : kNames) {
      if (equalIgnoringCase(item, name.cups)) return name.paper;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return "";
}

// The option that highlights the job, or "" for none: the queue's default
// or the job's highlight= (true, on or yes, or nothing; false, off or no;
// anything else names the language). The job's text comes on standard
// input, without a name: the job's title, most often the printed file's
// name, tells the language (/Y@NAME), else the text's first line does.
std::string highlightWord(const FilterJob& job) {
  bool on = job.ppdHighlight;
  std::string language;
  for (const CupsOption& option : parseCupsOptions(job.options)) {
    if (!equalIgnoringCase(option.name, "highlight")) continue;
    const std::string& v = option.value;
    on = !(equalIgnoringCase(v, "false") || equalIgnoringCase(v, "off") ||
           equalIgnoringCase(v, "no"));
    const bool yes = v.empty() || equalIgnoringCase(v, "true") || equalIgnoringCase(v, "on") ||
                     equalIgnoringCase(v, "yes");
    language = on && !yes ? v : "";
  }
  if (!on) return "";
  if (!language.empty()) return "/Y" + language;
  // The title's last component, without control bytes, as a file name.
  std::string_view title = job.title;
  if (size_t slash = title.rfind('/'); slash != std::string_view::npos) {
    title.remove_prefix(slash + 1);
  }
  std::string name;
  for (char c : title) {
    if (static_cast<unsigned char>(c) >= 32 && c != 127 && name.size() < 60) name += c;
  }
  return name.empty() ? "/Y" : "/Y@" + name;
}

// The bytes of the UTF-8 character at the start of `text` (1 for a byte
// that does not start a whole one): a cut never splits a character.
size_t characterLength(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                  : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xC0 && lead < 0xE0 ? 2
                                                : 1;
  if (length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

std::vector<CupsOption> parseCupsOptions(std::string_view text) {
  std::vector<CupsOption> options;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    CupsOption option;
    while (i < text.size() && text[i] != '=' && text[i] != ' ') option.name += text[i++];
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
          option.value += text[i++];
        } else {
          option.value += c;
        }
      }
    }
    if (!option.name.empty()) options.push_back(std::move(option));
  }
  return options;
}

std::vector<std::string> splitFolianWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : text) {
    if (quote == 0 && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (quote == 0 && (c == '\'' || c == '"')) {
      quote = c;
    } else if (c == quote) {
      quote = 0;
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string jobRefusalText(const JobRefusalReport& report) {
  const char* why = "";
  switch (report.refusal) {
    case JobRefusal::None:
      return "";
    case JobRefusal::NotAnOption:
      why = "not a FOLIAN option";
      break;
    case JobRefusal::NamesFile:
      why = "a print job may not name a file";
      break;
    case JobRefusal::NamesOutput:
      why = "a print job may not choose the output";
      break;
    case JobRefusal::RunsProgram:
      why = "a print job may not run a program";
      break;
    case JobRefusal::ExistingPath:
      why = "a print job may not name a file";
      break;
    case JobRefusal::NotForJobs:
      why = "not an option a print job may give";
      break;
  }
  return "Print job option " + cupsMessageText(report.word, 80) + " refused: " + why;
}

std::string jobTitleOption(std::string_view title) {
  // The title's text and FOLIAN's fields stay one line: at most 150 bytes
  // of the option (a "$", "~" or "_" takes two) and of the compiled line
  // (a "%" takes two there), well within its 199 and the option's 300.
  constexpr size_t kTitleBytes = 150;
  std::string text = "/T";
  size_t optionBytes = 0;
  size_t lineBytes = 0;
  for (size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    const size_t length = characterLength(title.substr(i));
    if (c < 32 || c == 127) {
      ++i;
      continue;
    }
    const bool code = c == '$' || c == '~' || c == '_';
    const size_t option = length + (code ? 1 : 0);
    const size_t line = length + (c == '%' ? 1 : 0);
    if (optionBytes + option > kTitleBytes || lineBytes + line > kTitleBytes) break;
    optionBytes += option;
    lineBytes += line;
    if (code) text += '$';
    text.append(title.substr(i, length));
    i += length;
  }
  return text + "$MC$Fd  $Ft  Pg $PN";
}

namespace {

// The value of the PPD's line `keyword` ("*DefaultPageSize:"), without
// the blanks around it; empty when there is none.
std::string_view ppdDefault(std::string_view ppdText, std::string_view keyword) {
  size_t at = 0;
  while (at < ppdText.size()) {
    size_t end = ppdText.find('\n', at);
    std::string_view line =
        ppdText.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.substr(0, keyword.size()) == keyword) {
      std::string_view value = line.substr(keyword.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
      }
      while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) {
        value.remove_suffix(1);
      }
      return value;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return "";
}

}  // namespace

std::string ppdDefaultPaper(std::string_view ppdText) {
  const std::string_view value = ppdDefault(ppdText, "*DefaultPageSize:");
  return value.empty() ? "" : paperForMedia(value);
}

bool ppdDefaultHighlight(std::string_view ppdText) {
  return equalIgnoringCase(ppdDefault(ppdText, "*DefaultHighlight:"), "True");
}

bool folianOptionsForJob(const FilterJob& job, std::vector<std::string>* options,
                         JobRefusalReport* report) {
  *report = {};
  options->clear();
  // The job's title stands in the place of the file name: the job text
  // reaches FOLIAN as its standard input, whose name means nothing to the
  // reader. A /T among the job's options comes later and wins.
  if (!job.title.empty() && !addArgument(jobTitleOption(job.title), job.title, options, report)) {
    return false;
  }
  if (!job.ppdPaper.empty()) options->push_back("/G" + job.ppdPaper);
  if (job.copies > 1) options->push_back("/X" + std::to_string(job.copies));
  if (std::string word = highlightWord(job); !word.empty() && !addJobWord(word, options, report)) {
    return false;
  }
  for (const CupsOption& option : parseCupsOptions(job.options)) {
    const std::string& name = option.name;
    const std::string& value = option.value;
    bool added = true;
    // The values of CUPS's own options are FOLIAN's to check: columns=9
    // fails the job with FOLIAN's reason, as /C9 would.
    if (name == "columns") {
      added = addJobWord("/C" + value, options, report);
    } else if (name == "page-ranges" && !value.empty()) {
      added = addJobWord("/RP" + value.substr(0, value.find(',')), options, report);
    } else if (name == "sides" && value == "two-sided-long-edge") {
      options->push_back("/DL");
    } else if (name == "sides" && value == "two-sided-short-edge") {
      options->push_back("/DS");
    } else if (name == "media" || name == "PageSize") {
      if (std::string paper = paperForMedia(value); !paper.empty()) {
        options->push_back("/G" + paper);
      }
    } else if (name == "folian") {
      for (const std::string& word : splitFolianWords(value)) {
        if (!addJobWord(word, options, report)) return false;
      }
    } else if (name[0] == '/') {
      // lp -o folian="/N /W4" typed in a shell reaches the filter as
      // folian=/N and a name /W4: the shell took the quotes, and lp split
      // the rest at the blank. A bare -o /N is the same.
      added = addJobWord(value.empty() ? name : name + "=" + value, options, report);
    }
    if (!added) return false;
  }
  return true;
}
