// Template renderer: fills the compiled title or header lines with the
// current file's name, date and time and the page number and widens them to
// the column or page width, into the caller's buffer; the engine positions
// and writes them.

#include <cstdio>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "files/files.h"
#include "settings/settings.h"
#include "titles/titles.h"

namespace {

// Room for the longest expanded line, a full format text whose every
// placeholder is a whole file name; a widened line is cut at this size,
// whatever the size of the caller's buffer.
constexpr size_t kWorkSize = kRenderedLineMax + 1;
static_assert(kFormatTextMax + kTemplateFields * (kFieldTextSize - 1) < kWorkSize);

// Working storage of the renderer: fixed, so rendering never fails for
// want of memory.
char fieldTexts[kTemplateFields][kFieldTextSize];
char workArea[kWorkSize];

// The date and time texts of the current file, made once per file instead
// of once per column: a field kind with the values it was made from.
struct FieldMemo {
  int16_t kind = -1;
  int first = 0;
  int second = 0;
  int third = 0;
  char text[64] = {};
};
FieldMemo fieldMemos[kTemplateFields];

// `value` in decimal into `out` (cut at size - 1).
void numberText(uint32_t value, char* out, size_t size) {
  char digits[12];  // a 32-bit number has up to 10 digits
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  size_t length = n < size ? n : size - 1;
  for (size_t i = 0; i < length; ++i) out[i] = digits[n - 1 - i];
  out[length] = '\0';
}

// `text` into `out` (cut at size - 1).
void copyText(const std::string& text, char* out, size_t size) {
  const size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// The text of one field of the current file and page.
void makeFieldText(int16_t kind, char* out, size_t size) {
  const PrintSettings& s = settings;
  switch (kind) {
    case PagesOfFile:
      numberText(fileFacts.pagesOfFile, out, size);
      return;
    case SheetsOfRun:
      numberText(fileFacts.sheetsOfRun, out, size);
      return;
    case CommitHash:
      copyText(fileFacts.commitHash, out, size);
      return;
    case CommitDate:
      copyText(fileFacts.commitDate, out, size);
      return;
    case CommitAuthor:
      copyText(fileFacts.commitAuthor, out, size);
      return;
    case WorkingRevision:
      copyText(fileFacts.revision, out, size);
      return;
    case FileName: {
      // The whole name, also when it fills its field without a NUL.
      const void* end = std::memchr(s.fileName, '\0', sizeof s.fileName);
      size_t length =
          end ? static_cast<size_t>(static_cast<const char*>(end) - s.fileName) : sizeof s.fileName;
      if (length > size - 1) length = size - 1;
      std::memcpy(out, s.fileName, length);
      out[length] = '\0';
      return;
    }
    case PageNumber:
      numberText(s.pageNumber, out, size);
      return;
    case FileDateLong:
    case FileDateShort:
    case FileTime24:
    case FileTime12:
      break;
    default:
      out[0] = '\0';
      return;
  }
  const bool date = kind == FileDateLong || kind == FileDateShort;
  const int first = date ? s.fileYear : s.fileHour;
  const int second = date ? s.fileMonth : s.fileMinute;
  const int third = date ? s.fileDay : 0;
  FieldMemo& memo = fieldMemos[kind % kTemplateFields];
  if (memo.kind != kind || memo.first != first || memo.second != second || memo.third != third) {
    memo.kind = kind;
    memo.first = first;
    memo.second = second;
    memo.third = third;
    if (kind == FileDateLong) formatDateLong(memo.text, sizeof memo.text, first, second, third);
    if (kind == FileDateShort) formatDateShort(memo.text, sizeof memo.text, first, second, third);
    if (kind == FileTime24) formatTime24(memo.text, sizeof memo.text, first, second);
    if (kind == FileTime12) formatTime12(memo.text, sizeof memo.text, first, second);
  }
  size_t length = std::strlen(memo.text);
  if (length > size - 1) length = size - 1;
  std::memcpy(out, memo.text, length);
  out[length] = '\0';
}

// The width a title or header line is widened to. Header lines carry no
// line number, so in column format their width leaves out its columns.
int lineWidth(bool header) {
  const PrintSettings& s = settings;
  if (s.pageFormat != 0) return s.columnSlotWidth * s.columnsPerPage - 2;
  return s.charsPerColumn + 1 + (s.lineNumbersOn && !header ? 6 : 0);
}

// The characters a line may take before it reaches its band's right edge.
// The title starts one character inside the band and keeps one character
// clear of its right line: the width itself. Header lines start behind the
// left indent; in page format the width does not allow for it, so a header
// line there may take the width less the indent and one more character,
// which brings it up to the frame's right line, never across it.
int bandWidth(bool header) {
  const PrintSettings& s = settings;
  const int width = lineWidth(header);
  if (!header || s.pageFormat == 0) return width;
  const int room = width + 1 - s.leftIndent;
  return room < width ? room : width;
}

// Entry `index` of the line list of `which`, or null when the list is
// shorter. The caller's current list is current again on return; the
// entries stay where they are.
const FileEntry* templateLine(TemplateKind which, int index) {
  if (index < 0 || index >= kTemplateLines || !listPush()) return nullptr;
  const FileEntry* entry =
      listRestoreSlot(which == TemplateKind::Header ? kHeaderLinesSlot : kTitleLinesSlot)
          ? listFirst()
          : nullptr;
  listPop();
  for (int i = 0; entry != nullptr && i < index; ++i) entry = entry->next;
  return entry;
}

// Renders line `index` of `which` into workArea (NUL-terminated). Returns
// its length, or -1 when there is no such line.
int32_t renderLine(TemplateKind which, int index) {
  const FileEntry* entry = templateLine(which, index);
  if (entry == nullptr) return -1;
  const bool header = which == TemplateKind::Header;
  const CompiledTemplate& table = header ? compiledHeader : compiledTitle;
  int count = table.fieldCount[index];
  if (count < 0) count = 0;
  if (count > kTemplateFields) count = kTemplateFields;
  const char* fields[kTemplateFields];
  for (int f = 0; f < kTemplateFields; ++f) fields[f] = fieldTexts[f];
  for (int f = 0; f < count; ++f) {
    makeFieldText(table.fieldKind[index][f], fieldTexts[f], kFieldTextSize);
    // The fields come from the host (the file's name, its date): none of
    // their bytes may act as a printer command.
    maskControlBytes(fieldTexts[f], kFieldTextSize);
  }
  // A line that does not fit its band is shortened to it: a title keeps its
  // right part whole, a header line is cut at the band's edge.
  const size_t length =
      fitTemplateLine(entry->text, table.fillMark[index], table.justification[index], fields,
                      table.fieldKind[index], count, lineWidth(header), bandWidth(header), !header,
                      workArea, sizeof workArea);
  return static_cast<int32_t>(length);
}

// Copies `length` bytes of workArea into `out`, at most `limit` and
// size - 1 of them, NUL-terminated. Returns the count copied.
size_t copyOut(size_t length, size_t limit, char* out, size_t size) {
  size_t kept = length < limit ? length : limit;
  if (kept > size - 1) kept = size - 1;
  std::memcpy(out, workArea, kept);
  out[kept] = '\0';
  return kept;
}

}  // namespace

namespace {

// What expandFields made of a line.
struct Expansion {
  size_t length = 0;
  size_t split = 0;     // where the fill mark stood in the expanded text
  bool marked = false;  // the line has a fill mark
  size_t pageEnd = 0;   // end of the last page number in the text; 0: none
};

// Which fields a title in want of room leaves out.
enum class Drop { Nothing, Dates, DatesAndTimes };

bool dropped(Drop drop, const int16_t* kinds, int field) {
  if (drop == Drop::Nothing || kinds == nullptr) return false;
  const int16_t kind = kinds[field];
  if (kind == FileDateLong || kind == FileDateShort) return true;
  return drop == Drop::DatesAndTimes && (kind == FileTime24 || kind == FileTime12);
}

// Expands the placeholders of one compiled line into `out` (NUL-terminated,
// cut at size - 1). A field left out by `drop` takes the blanks after it
// along, or, at the end of its part, the blanks before it, so that the
// words around it keep one gap.
Expansion expandFields(const char* format, int16_t fillMark, const char* const* fields,
                       const int16_t* kinds, int fieldCount, Drop drop, char* out, size_t size) {
  const size_t limit = size - 1;
  Expansion e;
  size_t partStart = 0;
  int nextField = 0;
  bool afterDropped = false;  // blanks that follow a dropped field go too

  auto put = [&](const char* text, size_t count) {
    if (count > limit - e.length) count = limit - e.length;
    std::memcpy(out + e.length, text, count);
    e.length += count;
  };
  // A part that ends right after a dropped field loses its trailing blanks.
  auto endPart = [&] {
    if (afterDropped) {
      while (e.length > partStart && out[e.length - 1] == ' ') --e.length;
    }
    afterDropped = false;
  };

  // Placeholders are filled here, never by handing the text to printf.
  for (size_t i = 0;; ++i) {
    if (fillMark > 0 && i == static_cast<size_t>(fillMark)) {
      endPart();
      e.split = e.length;
      e.marked = true;
      partStart = e.length;
    }
    const char c = format[i];
    if (c == '\0') break;
    if (c == '%' && format[i + 1] == 's') {
      const int field = nextField++;
      ++i;
      if (field < fieldCount && dropped(drop, kinds, field)) {
        afterDropped = true;
        continue;
      }
      afterDropped = false;
      const char* text = field < fieldCount ? fields[field] : "";
      put(text, std::strlen(text));
      if (kinds != nullptr && field < fieldCount && kinds[field] == PageNumber) {
        e.pageEnd = e.length;
      }
    } else if (c == ' ' && afterDropped) {
      continue;
    } else if (c == '%' && format[i + 1] == '%') {
      afterDropped = false;
      put("%", 1);
      ++i;
    } else {
      afterDropped = false;
      put(&c, 1);
    }
  }
  endPart();
  out[e.length] = '\0';
  if (e.pageEnd > e.length) e.pageEnd = e.length;
  return e;
}

// Widens the expanded line in `out` to `width` as expandTemplateLine says.
size_t widen(char* out, size_t size, const Expansion& e, int16_t justification, int width) {
  const size_t limit = size - 1;
  if (width <= 0 || e.length >= static_cast<size_t>(width)) return e.length;
  size_t target = static_cast<size_t>(width) < limit ? static_cast<size_t>(width) : limit;
  size_t blanks = target - e.length;
  size_t split = e.split;
  if (!e.marked) {
    split = 0;
    if (justification == kJustifyCenter) {
      blanks /= 2;
    } else if (justification != kJustifyRight) {
      return e.length;
    }
  }
  // Text after the split point moves right by the blanks; text before it
  // stays at the left edge.
  std::memmove(out + split + blanks, out + split, e.length - split + 1);
  std::memset(out + split, ' ', blanks);
  return e.length + blanks;
}

// Keeps `band` characters of the `length` characters at `text`, moved to
// `out`: the first ones, unless that would cut the page number ending at
// `pageEnd` (0: none), which then ends the kept text, so that it is whole.
void keepWindow(char* out, const char* text, size_t length, size_t pageEnd, size_t band) {
  size_t start = 0;
  if (pageEnd > band && pageEnd <= length) start = pageEnd - band;
  std::memmove(out, text + start, band);
}

// Shortens a line of `length` characters that is longer than `band` so
// that its part after the split point stays whole: the part before it
// keeps its end behind a '~' and one blank separates the two. When not one
// character of that part finds room it is dropped and the whole part after
// the split ends at the band's right edge; a part after the split that is
// itself longer than the band keeps `band` characters of it (keepWindow).
size_t shortenLeftPart(char* out, const Expansion& e, size_t band) {
  const size_t split = e.split;
  const size_t right = e.length - split;
  if (right >= band) {
    keepWindow(out, out + split, right, e.pageEnd > split ? e.pageEnd - split : 0, band);
  } else if (right + 3 > band) {
    std::memmove(out + (band - right), out + split, right);
    std::memset(out, ' ', band - right);
  } else {
    const size_t kept = band - right - 2;  // the left part's last characters
    std::memmove(out + 1, out + split - kept, kept);
    out[0] = '~';
    out[kept + 1] = ' ';
    std::memmove(out + kept + 2, out + split, right);
  }
  out[band] = '\0';
  return band;
}

// A title with a fill mark whose part after the mark leaves no room for
// the part before it: the dates are left out, and when the part before the
// mark still does not fit whole, the times as well; what is then left is
// fitted as before. The page number and as much of the name as the band
// allows stay.
size_t fitWithoutDates(const char* format, int16_t fillMark, const char* const* fields,
                       const int16_t* kinds, int fieldCount, size_t band, char* out, size_t size) {
  Expansion e;
  for (Drop drop : {Drop::Dates, Drop::DatesAndTimes}) {
    e = expandFields(format, fillMark, fields, kinds, fieldCount, drop, out, size);
    // The two parts fit with a blank between them.
    if (e.length + 1 <= band) return widen(out, size, e, kJustifyLeft, static_cast<int>(band));
  }
  return shortenLeftPart(out, e, band);
}

}  // namespace

size_t expandTemplateLine(const char* format, int16_t fillMark, int16_t justification,
                          const char* const* fields, int fieldCount, int width, char* out,
                          size_t size) {
  if (size == 0) return 0;
  const Expansion e =
      expandFields(format, fillMark, fields, nullptr, fieldCount, Drop::Nothing, out, size);
  return widen(out, size, e, justification, width);
}

size_t fitTemplateLine(const char* format, int16_t fillMark, int16_t justification,
                       const char* const* fields, const int16_t* kinds, int fieldCount, int width,
                       int band, bool shortenLeft, char* out, size_t size) {
  if (size == 0) return 0;
  const Expansion e =
      expandFields(format, fillMark, fields, kinds, fieldCount, Drop::Nothing, out, size);
  // Lines that end at the right edge end at the band's edge.
  const bool anchoredRight = e.marked || justification == kJustifyRight;
  const size_t length =
      widen(out, size, e, justification, anchoredRight && band < width ? band : width);
  if (band <= 0 || length <= static_cast<size_t>(band)) return length;
  const size_t edge = static_cast<size_t>(band);
  if (shortenLeft && e.marked) {
    // A line with a mark was widened to the band at most, so a line longer
    // than the band was not widened: the split is where the mark stood.
    if (e.length - e.split + 3 > edge && kinds != nullptr) {
      return fitWithoutDates(format, fillMark, fields, kinds, fieldCount, edge, out, size);
    }
    return shortenLeftPart(out, e, edge);
  }
  // A title keeps its page number whole; a header line is cut at the edge.
  // Only a line that was not widened can be too long here, so `out` still
  // holds the expansion as it was made.
  if (shortenLeft && length == e.length) keepWindow(out, out, length, e.pageEnd, edge);
  out[edge] = '\0';
  return edge;
}

size_t renderTitle(char* out, size_t size) {
  if (size == 0) return 0;
  out[0] = '\0';
  size_t length = 0;
  for (int index = 0;; ++index) {
    const int32_t rendered = renderLine(TemplateKind::Title, index);
    if (rendered < 0) return length;
    length = copyOut(static_cast<size_t>(rendered), kTitleTextMax, out, size);
  }
}

int32_t renderHeaderLine(int line, char* out, size_t size) {
  if (size == 0) return -1;
  out[0] = '\0';
  const int32_t rendered = renderLine(TemplateKind::Header, line);
  if (rendered < 0) return -1;
  return static_cast<int32_t>(copyOut(static_cast<size_t>(rendered), sizeof workArea, out, size));
}
