// Whole projects on paper: the options that ask for them, the facts each
// file's titles show (pages and sheets from the counting pass, its last
// commit and the checked-out revision), its line marks (wrap marks, change
// bars), and the contents sheet's text.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "driver/internal.h"
#include "engine/engine.h"
#include "files/files.h"
#include "output/output.h"
#include "repo/repo.h"
#include "settings/settings.h"
#include "titles/titles.h"

RunCount runCount;

namespace {

constexpr char kContentsFile[] = "FLNTOC.FLN";
bool contentsWritten = false;  // kContentsFile is in the private directory

// Per file of the list: its repository facts in the printer's set, and its
// change map once made (null: none, the file lies outside a repository).
std::vector<FileFacts> repositoryFacts;
// The contents' links, by line of its text: the destination of each file.
std::vector<std::string> contentsLinks;
std::vector<std::unique_ptr<LineChangeMap>> changeMaps;
std::vector<bool> changeMapMade;

// A file's comparison going on beside its printing, handing the engine
// each line's marks once final.
class RepoFeed : public LineChangeFeed {
 public:
  explicit RepoFeed(std::unique_ptr<RepoLineStream> stream) : stream_(std::move(stream)) {}
  uint32_t waitThrough(uint32_t line, std::vector<ChangedLine>* lines) override {
    found_.clear();
    const uint32_t known = stream_->waitThrough(line, &found_);
    for (const RepoLineMark& m : found_) lines->push_back({m.line, m.flags});
    return known;
  }

 private:
  std::unique_ptr<RepoLineStream> stream_;
  std::vector<RepoLineMark> found_;
};
// The comparisons, each kept until the run ends (a thread of its own
// until its file is compared); the last one started.
std::vector<std::unique_ptr<RepoFeed>> changeFeeds;
LineChangeMap* lastFed = nullptr;

std::vector<bool> tooLargeToCompare;  // not yet said

// Lets the comparison started last finish, so that only one reads a
// repository at a time.
void finishLastComparison() {
  if (lastFed != nullptr && lastFed->feed != nullptr) {
    lastFed->knownThrough = lastFed->feed->waitThrough(UINT32_MAX, &lastFed->lines);
    lastFed->feed = nullptr;
  }
  lastFed = nullptr;
}

// Starts comparing file `index` (host path `host`, empty for none) with
// the revision, beside whatever the run does meanwhile.
void startComparison(size_t index, const std::string& host) {
  changeMapMade[index] = true;
  if (host.empty()) return;
  finishLastComparison();
  RepoLineChangeStart found = repoStartLineChanges(host, settings.changesRevision);
  tooLargeToCompare[index] = found.status == RepoLineChanges::Status::TooLarge;
  if (found.status != RepoLineChanges::Status::Compared) return;
  auto map = std::make_unique<LineChangeMap>();
  map->allNew = found.allNew;
  if (found.stream != nullptr) {
    changeFeeds.push_back(std::make_unique<RepoFeed>(std::move(found.stream)));
    map->feed = changeFeeds.back().get();
    map->knownThrough = 0;
    lastFed = map.get();
  }
  changeMaps[index] = std::move(map);
}

const SymbolSet* printerSet() { return findSymbolSet(symbolSetValue(settings.fontSymbolSet)); }

// True for standard input or a FIFO copied for the run: it lies in no
// repository and goes by another name.
bool copiedInput(const FileEntry* entry) { return shownPath(entry->text) != entry->text; }

// The host path of a listed file; empty when there is none.
std::string hostPathOf(const FileEntry* entry) {
  std::string host;
  if (copiedInput(entry) || !dosHostPath(entry->text, &host)) return "";
  return host;
}

// Appends `c` to `out` in UTF-8.
void appendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A file's entry in a PDF's outline: its path as the host names it, from
// the working directory when below it, else whole (standard input by its
// name); its control bytes as "?".
std::string outlineTitle(const FileEntry* entry, const std::string& workingDirectory) {
  std::string name = hostPathOf(entry);
  if (name.empty()) {
    name = shownPath(entry->text);
  } else if (name.size() > workingDirectory.size() &&
             name.compare(0, workingDirectory.size(), workingDirectory) == 0) {
    name.erase(0, workingDirectory.size());
  }
  maskControlBytes(name.data(), name.size());
  return name;
}

// A file's name as the contents sheet shows it: its outline title. The
// contents text is read back like any listing, so the name is written in
// UTF-8 as the characters its title would show; with an unknown symbol
// set, as it is.
std::string contentsName(const FileEntry* entry, const std::string& workingDirectory) {
  const std::string name = outlineTitle(entry, workingDirectory);
  const SymbolSet* set = printerSet();
  if (set == nullptr) return name;
  const std::string printed = toPrinterText(name, set);
  std::string text;
  for (unsigned char byte : printed) {
    const char32_t c = byte < 0x80 ? byte : symbolSetChar(set, byte);
    appendUtf8(&text, c != 0 ? c : U'?');
  }
  return text;
}

// The name of the page file `index` (-1: the contents) begins on in copy
// `copy`, in a PDF's navigation.
std::string destinationName(int copy, long index) {
  return "c" + std::to_string(copy) + (index < 0 ? "toc" : "f" + std::to_string(index));
}

// The host's working directory with a "/" behind it.
std::string workingDirectoryPrefix() {
  std::string dos;
  std::string host;
  if (dosGetCurrentDir(0, &dos) != 0 || !dosHostPath(("C:\\" + dos).c_str(), &host)) return "";
  if (host.empty() || host.back() != '/') host += '/';
  return host;
}

uint32_t digitsOf(uint32_t value) {
  uint32_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// The UTF-8 characters of `text`, each as its bytes.
std::vector<std::string> charactersOf(const std::string& text) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    length = std::min(length, text.size() - i);
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

// `name` in at most `room` characters: whole, or "~" and its end.
std::string fitName(const std::string& name, size_t room) {
  const std::vector<std::string> characters = charactersOf(name);
  if (characters.size() <= room) return name;
  if (room == 0) return "";
  std::string fitted = "~";
  for (size_t i = characters.size() - (room - 1); i < characters.size(); ++i) {
    fitted += characters[i];
  }
  return fitted;
}

}  // namespace

// Options ------------------------------------------------------------------------

void setChangeBars(const char* revision) {
  settings.changeBarsOn = 1;
  settings.changesRevision = revision != nullptr ? revision : "";
}

void setMarkWrappedLines(bool on) { settings.markWrappedLines = on ? 1 : 0; }

// Contents text ----------------------------------------------------------------------

std::string contentsText(const std::vector<ContentsEntry>& entries, int width) {
  uint32_t sheets = 0, sides = 0, pages = 0;
  for (const ContentsEntry& e : entries) {
    sheets = std::max(sheets, e.sheet);
    sides = std::max(sides, e.side);
    pages = std::max(pages, e.pages);
  }
  const int sheetWidth = static_cast<int>(std::max<uint32_t>(5, digitsOf(sheets)));
  const int sideWidth = static_cast<int>(std::max<uint32_t>(4, digitsOf(sides)));
  const int pageWidth = static_cast<int>(std::max<uint32_t>(5, digitsOf(pages)));
  auto numbers = [&](const std::string& sheet, const std::string& side, const std::string& page) {
    char text[96];
    std::snprintf(text, sizeof text, "%*s  %*s  %*s", sheetWidth, sheet.c_str(), sideWidth,
                  side.c_str(), pageWidth, page.c_str());
    return std::string(text);
  };
  // The name, at least one blank, then the numbers at the right edge.
  auto line = [&](const std::string& name, const std::string& right) {
    const int room = width - static_cast<int>(right.size()) - 1;
    const std::string shown = fitName(name, room > 0 ? static_cast<size_t>(room) : 0);
    const int used = static_cast<int>(charactersOf(shown).size());
    const int blanks = std::max(1, width - used - static_cast<int>(right.size()));
    return shown + std::string(static_cast<size_t>(blanks), ' ') + right + "\r\n";
  };
  std::string text = line("File", numbers("Sheet", "Side", "Pages")) + "\r\n";
  for (const ContentsEntry& e : entries) {
    if (e.printed) {
      text += line(e.name, numbers(std::to_string(e.sheet), std::to_string(e.side),
                                   std::to_string(e.pages)));
    } else {
      text += line(e.name, numbers("-", "-", std::to_string(e.pages)));
    }
  }
  return text;
}

// Facts and marks ---------------------------------------------------------------------

bool countingNeeded() {
  return settings.contentsFirst || templatesUse(PagesOfFile) || templatesUse(SheetsOfRun);
}

bool prepareProject(OptionError* error) {
  const PrintSettings& s = settings;
  std::vector<std::string> hosts;
  listRestoreSlot(kFilesSlot);
  for (const FileEntry* e = listFirst(); e != nullptr; e = e->next) hosts.push_back(hostPathOf(e));
  if (s.changeBarsOn) {
    for (const std::string& host : hosts) {
      std::string reason;
      if (!host.empty() && !repoRevisionKnown(host, s.changesRevision, &reason)) {
        error->refusal = Refusal::UnknownRevision;
        error->name = s.changesRevision.empty() ? "HEAD" : s.changesRevision;
        error->reason = reason;
        return false;
      }
    }
    lastFed = nullptr;
    changeFeeds.clear();
    changeMaps.clear();
    changeMaps.resize(hosts.size());
    changeMapMade.assign(hosts.size(), false);
    tooLargeToCompare.assign(hosts.size(), false);
  }
  repositoryFacts.assign(hosts.size(), FileFacts());
  if (templatesUse(CommitHash) || templatesUse(CommitDate) || templatesUse(CommitAuthor) ||
      templatesUse(WorkingRevision)) {
    // Files that are no host file (standard input) ask for nothing.
    const std::vector<RepoFileFacts> found = repoFileFacts(hosts);
    const SymbolSet* set = printerSet();
    for (size_t i = 0; i < found.size(); ++i) {
      if (hosts[i].empty()) continue;
      FileFacts& facts = repositoryFacts[i];
      facts.commitHash = toPrinterText(found[i].commitHash, set);
      facts.commitDate = toPrinterText(found[i].commitDate, set);
      facts.commitAuthor = toPrinterText(found[i].commitAuthor, set);
      facts.revision = toPrinterText(found[i].revision, set);
    }
  }
  // The first file's comparison goes on while the run gets ready to print
  // it (the highlighter's lookup, the output, a counting pass).
  if (s.changeBarsOn && !hosts.empty()) startComparison(0, hosts[0]);
  return true;
}

void beginProjectFile(size_t index, const FileEntry* entry, bool counting, int copy) {
  const PrintSettings& s = settings;
  fileFacts = index < repositoryFacts.size() ? repositoryFacts[index] : FileFacts();
  if (index < runCount.files.size()) fileFacts.pagesOfFile = runCount.files[index].pagesOfFile;
  fileFacts.sheetsOfRun = runCount.sheets;

  lineMarks = LineMarks();
  if (counting) return;  // nothing is written: marks change no place on the paper
  if (s.markWrappedLines) lineMarks.wrapMark = wrapMarkByte(printerSet());
  lineMarks.destination = destinationName(copy, static_cast<long>(index));
  if (!s.changeBarsOn || index >= changeMaps.size()) return;
  if (!changeMapMade[index]) startComparison(index, hostPathOf(entry));
  if (tooLargeToCompare[index]) {
    tooLargeToCompare[index] = false;  // said once, at the file's first printing
    std::printf("\nNo Change Bars For %s - Larger Than %u MiB\n",
                consoleText(shownPath(entry->text)).c_str(),
                static_cast<unsigned>(kRepoLargestCompared >> 20));
  }
  lineMarks.changes = changeMaps[index].get();
}

void beginContentsFacts(int copy, bool counting) {
  const PrintSettings& s = settings;
  fileFacts = FileFacts();
  fileFacts.pagesOfFile = runCount.contentsPages;
  fileFacts.sheetsOfRun = runCount.sheets;
  lineMarks = LineMarks();
  if (counting) return;
  lineMarks.destination = destinationName(copy, -1);
  // The heading and a blank line come first: file i is on line i + 3.
  contentsLinks.assign(runCount.files.size() + 3, "");
  for (size_t i = 0; i < runCount.files.size(); ++i) {
    if (runCount.files[i].opened && runCount.files[i].firstSide != 0) {
      contentsLinks[i + 3] = destinationName(copy, static_cast<long>(i));
    }
  }
  lineMarks.rowLinks = &contentsLinks;
  // The whole row, its blank number columns included.
  lineMarks.linkColumns = s.charsPerColumn + 1 + (s.lineNumbersOn ? 6 : 0);
}

int16_t openContents(bool counting) {
  const PrintSettings& s = settings;
  std::vector<ContentsEntry> entries;
  const std::string workingDirectory = workingDirectoryPrefix();
  const bool duplex = s.duplexMode != 0;
  listRestoreSlot(kFilesSlot);
  size_t index = 0;
  for (const FileEntry* e = listFirst(); e != nullptr; e = e->next, ++index) {
    ContentsEntry entry;
    entry.name = contentsName(e, workingDirectory);
    if (!counting && index < runCount.files.size()) {
      const FileCount& count = runCount.files[index];
      entry.printed = count.opened && count.firstSide != 0;
      entry.side = count.firstSide;
      entry.sheet = duplex ? (count.firstSide + 1) / 2 : count.firstSide;
      entry.pages = count.pagesPrinted;
    }
    entries.push_back(entry);
  }
  // The lines fill the width the listing's text has (the line-number
  // columns stay blank on the contents sheet).
  const std::string text = contentsText(entries, s.charsPerColumn + 1);
  int16_t handle = dosCreatePrivate(kContentsFile);
  if (handle < 0) return -1;
  contentsWritten = true;
  bool written = true;
  for (size_t at = 0; at < text.size() && written;) {
    const uint16_t chunk = static_cast<uint16_t>(std::min<size_t>(text.size() - at, 32768));
    written = dosWrite(handle, text.data() + at, chunk) == chunk;
    at += chunk;
  }
  if (dosClose(handle) != 0 || !written) return -1;
  return dosOpenPrivate(kContentsFile);
}

void writeOutline() {
  const PrintSettings& s = settings;
  const std::string workingDirectory = workingDirectoryPrefix();
  DosNavigation entry;
  entry.kind = DosNavigation::Kind::OutlineEntry;
  if (s.contentsFirst) {
    entry.name = destinationName(1, -1);
    entry.title = "Contents";
    writeNavigation(entry);
  }
  listRestoreSlot(kFilesSlot);
  long index = 0;
  for (const FileEntry* e = listFirst(); e != nullptr; e = e->next, ++index) {
    entry.name = destinationName(1, index);
    entry.title = outlineTitle(e, workingDirectory);
    writeNavigation(entry);
  }
}

void releaseProject() {
  runCount = RunCount();
  repositoryFacts.clear();
  contentsLinks.clear();
  lineMarks = LineMarks();
  lastFed = nullptr;
  changeFeeds.clear();  // each comparison stopped and its thread ended
  changeMaps.clear();
  changeMapMade.clear();
  tooLargeToCompare.clear();
  if (contentsWritten) dosDeletePrivate(kContentsFile);
  contentsWritten = false;
  repoRelease();
}
