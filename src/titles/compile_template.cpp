// Template compiler: turns the title template or the header source into
// per-line format texts (kept in the file list slots) and the tables that
// say what each placeholder stands for, where the fill mark is and how the
// line is justified.

#include <cstring>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "files/files.h"
#include "titles/titles.h"

CompiledTemplate compiledHeader;
CompiledTemplate compiledTitle;
FileFacts fileFacts;

void resetTemplates() {
  compiledHeader = CompiledTemplate();
  compiledTitle = CompiledTemplate();
  fileFacts = FileFacts();
}

bool templatesUse(int16_t kind) {
  for (const CompiledTemplate* table : {&compiledHeader, &compiledTitle}) {
    for (int line = 0; line < kTemplateLines; ++line) {
      for (int field = 0; field < table->fieldCount[line] && field < kTemplateFields; ++field) {
        if (table->fieldKind[line][field] == kind) return true;
      }
    }
  }
  return false;
}

namespace {

constexpr int kEnd = -1;

// A source character (or kEnd) upper-cased in ASCII.
char upper(int c) { return upperAscii(static_cast<char>(c)); }

// The source characters: up to `length` bytes, ending early at a NUL; in
// text mode one carriage return follows so that the last line is ended.
struct SourceReader {
  const char* text;
  size_t length;
  bool textMode;
  size_t position = 0;
  bool returnGiven = false;

  int next() {
    if (position < length && text[position] != '\0') {
      return static_cast<unsigned char>(text[position++]);
    }
    position = length;
    if (textMode && !returnGiven) {
      returnGiven = true;
      return '\r';
    }
    return kEnd;
  }

  // The character next() would give, left to be taken.
  int peek() {
    const size_t position0 = position;
    const bool returnGiven0 = returnGiven;
    const int c = next();
    position = position0;
    returnGiven = returnGiven0;
    return c;
  }
};

// The format text of the line being compiled. Once a piece does not fit,
// the line is cut: nothing more is appended to it, so no "%s" or "%%" pair
// is ever split and nothing after the cut can reappear.
struct FormatLine {
  char text[kFormatTextMax + 1] = {};
  size_t length = 0;
  bool cut = false;

  bool append(const char* piece, size_t count) {
    if (cut || length + count > kFormatTextMax) {
      cut = true;
      return false;
    }
    std::memcpy(text + length, piece, count);
    length += count;
    text[length] = '\0';
    return true;
  }
  bool append(char c) { return append(&c, 1); }
  void clear() {
    length = 0;
    cut = false;
    text[0] = '\0';
  }
};

// Today's date or time for a "$T" code, read afresh for each code. Returns
// false for a code letter that is none of D, d, T, t.
bool todayText(int code, char* out, size_t size) {
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
  dosGetDate(&year, &month, &day, nullptr);
  dosGetTime(&hour, &minute, nullptr, nullptr);
  if (code == 'D') {
    formatDateLong(out, size, year, month, day);
  } else if (code == 'd') {
    formatDateShort(out, size, year, month, day);
  } else if (code == 'T') {
    formatTime12(out, size, hour, minute);
  } else if (code == 't') {
    formatTime24(out, size, hour, minute);
  } else {
    return false;
  }
  return true;
}

// The field a "$G" code letter names (repository facts), or 0 for none.
int16_t repositoryFieldKind(int code) {
  switch (upper(code)) {
    case 'H':
      return CommitHash;
    case 'D':
      return CommitDate;
    case 'A':
      return CommitAuthor;
    case 'R':
      return WorkingRevision;
    default:
      return 0;
  }
}

// The field a "$F" code letter names, or 0 for none.
int16_t fileFieldKind(int code) {
  if (upper(code) == 'N') return FileName;
  switch (code) {
    case 'D':
      return FileDateLong;
    case 'd':
      return FileDateShort;
    case 'T':
      return FileTime24;
    case 't':
      return FileTime12;
    default:
      return 0;
  }
}

}  // namespace

uint8_t compileTemplate(TemplateKind which, bool fromFile, const char* source, size_t length) {
  const bool header = which == TemplateKind::Header;
  CompiledTemplate& table = header ? compiledHeader : compiledTitle;
  const int slot = header ? kHeaderLinesSlot : kTitleLinesSlot;

  // The lines of an earlier compilation of this template are ours to free.
  if (listRestoreSlot(slot)) listFreeAll();
  listClear();
  table = CompiledTemplate();

  SourceReader reader{source, source ? length : 0, !fromFile};
  FormatLine line;
  int index = 0;
  int fields = 0;

  auto addField = [&](int16_t kind) {
    const size_t position = line.length;
    if (!line.append("%s", 2)) return;  // cut off with the rest of the line
    table.fieldKind[index][fields] = kind;
    table.fieldPosition[index][fields] = static_cast<int16_t>(position);
    ++fields;
  };

  for (;;) {
    const int c = reader.next();
    if (c == kEnd) break;
    bool endOfLine = false;
    if (c == '$') {
      const int code = reader.next();
      if (code == kEnd) break;
      const char key = upper(code);
      if (key == 'F') {
        const int16_t kind = fileFieldKind(reader.next());
        if (kind == 0) break;
        addField(kind);
      } else if (key == 'P') {
        const char kind = upper(reader.next());
        if (kind == 'N') {
          addField(PageNumber);
        } else if (kind == 'C') {
          addField(PagesOfFile);
        } else if (kind == 'S') {
          addField(SheetsOfRun);
        } else {
          break;
        }
      } else if (key == 'G' && repositoryFieldKind(reader.peek()) != 0) {
        addField(repositoryFieldKind(reader.next()));
      } else if (key == 'T') {
        char today[32];
        if (!todayText(reader.next(), today, sizeof today)) break;
        line.append(today, std::strlen(today));
      } else if (key == 'M') {
        if (upper(reader.next()) != 'C') break;
        table.fillMark[index] = static_cast<int16_t>(line.length);
      } else if (key == 'J') {
        const char kind = upper(reader.next());
        if (kind == 'L') {
          table.justification[index] = kJustifyLeft;
        } else if (kind == 'C') {
          table.justification[index] = kJustifyCenter;
        } else if (kind == 'R') {
          table.justification[index] = kJustifyRight;
        } else {
          break;
        }
      } else if (code == '%') {
        line.append("%%", 2);
      } else {
        // "$$", "$_", "$~" and any other character: the character as written.
        line.append(static_cast<char>(code));
      }
      endOfLine = fields == kTemplateFields;
    } else if (c == '_' && !fromFile) {
      line.append(' ');
    } else if (c == '\r' || (c == '~' && !fromFile)) {
      endOfLine = true;
    } else if (c == '%') {
      line.append("%%", 2);
    } else if (c != '\n') {
      line.append(static_cast<char>(c));
    }

    if (!endOfLine) continue;
    table.fieldCount[index] = static_cast<int16_t>(fields);
    if (listAppend(line.text, nullptr) == nullptr) break;
    if (++index == kTemplateLines) break;
    table.fillMark[index] = 0;
    table.justification[index] = table.justification[index - 1];
    fields = 0;
    line.clear();
  }

  // A line that was not ended leaves nothing behind.
  if (index < kTemplateLines) {
    table.fillMark[index] = 0;
    table.justification[index] = 0;
    table.fieldCount[index] = 0;
    std::memset(table.fieldKind[index], 0, sizeof table.fieldKind[index]);
    std::memset(table.fieldPosition[index], 0, sizeof table.fieldPosition[index]);
  }
  listSaveSlot(slot);
  return static_cast<uint8_t>(index);
}
