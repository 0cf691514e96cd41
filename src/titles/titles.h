// Titles and headers: the template language of the title line and the
// header lines, compiled once per run and rendered for every page or column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kTemplateLines = 10;
constexpr int kTemplateFields = 10;

// Longest format text of one compiled line. A line whose text would grow
// past it is cut there: the rest of its text and placeholders is dropped,
// while its codes still act and compiling goes on with the next line.
constexpr size_t kFormatTextMax = 199;

// Longest title text renderTitle gives: a longer title is cut here, as it
// always has been (the title once waited in a shared 4000-byte text area in
// front of the commands formatted from its byte 1000 on).
constexpr size_t kTitleTextMax = 999;

// Longest line the renderer makes: a line widened or expanded past it is
// cut there.
constexpr size_t kRenderedLineMax = 3999;

// Size of one field text slot: room for a whole host file name (the longest
// date or time text is 19 characters).
constexpr size_t kFieldTextSize = 256;

// Which template: selects compiledHeader/HeaderLinesSlot or
// compiledTitle/TitleLinesSlot.
enum class TemplateKind { Header, Title };

// Field kinds.
enum TemplateField : int16_t {
  FileName = 1,
  FileDateLong = 2,
  FileDateShort = 3,
  FileTime24 = 4,
  FileTime12 = 5,
  PageNumber = 6,
  PagesOfFile = 7,       // "$PC"
  SheetsOfRun = 8,       // "$PS"
  CommitHash = 9,        // "$GH"
  CommitDate = 10,       // "$GD"
  CommitAuthor = 11,     // "$GA"
  WorkingRevision = 12,  // "$GR"
};

// What the fields beyond the file's name, date and page number show, for
// the file being printed: set by the run driver before each file, read by
// the renderer.
struct FileFacts {
  uint32_t pagesOfFile = 0;  // "$PC": the file's pages (counting pass)
  uint32_t sheetsOfRun = 0;  // "$PS": the run's sheets of paper (counting pass)
  // "$GH", "$GD", "$GA", "$GR" in the printer's set; empty outside a
  // repository.
  std::string commitHash;
  std::string commitDate;
  std::string commitAuthor;
  std::string revision;
};
extern FileFacts fileFacts;

// True when a compiled title or header line has a field of `kind`.
bool templatesUse(int16_t kind);

// Justifications.
constexpr int16_t kJustifyLeft = 0;
constexpr int16_t kJustifyCenter = 1;
constexpr int16_t kJustifyRight = 2;

struct CompiledTemplate {
  int16_t fillMark[kTemplateLines] = {};  // position in the format text; 0: no mark
  int16_t justification[kTemplateLines] = {};
  int16_t fieldCount[kTemplateLines] = {};
  int16_t fieldKind[kTemplateLines][kTemplateFields] = {};
  int16_t fieldPosition[kTemplateLines][kTemplateFields] = {};  // of each "%s"
};

// Written by compileTemplate, read by renderTitle and renderHeaderLine.
extern CompiledTemplate compiledHeader;
extern CompiledTemplate compiledTitle;

// Month names by number 0..12; index 0 is empty.
extern const char* const monthNames[13];

// Compiles `length` bytes of `source` (text mode, or file mode for a /H@
// header file; the source also ends at its first NUL) into the line list of
// `which` and its tables. Today's date and time are read for each "$T" code
// and stored as text. The line list of an earlier compilation of `which` is
// released; the new one is saved in the slot of `which` and left current.
// Returns the number of complete lines, 0..10; a bad code stops compiling
// and keeps only the lines ended before it.
uint8_t compileTemplate(TemplateKind which, bool fromFile, const char* source, size_t length);

// Rendering: the compiled lines filled from the file fields and the page
// number in settings for the page or column being started, each kept
// within its band (fitTemplateLine: a title shortens its part before the
// fill mark, a header line is cut). Each result goes NUL-terminated into
// the caller's `out` of `size` >= 1 bytes; nothing is written to the
// output, and the caller's current list is current again on return.

// The title line, cut at kTitleTextMax characters and at size - 1; empty
// when there is no compiled title line (of several, the last one is
// rendered). Returns its length.
size_t renderTitle(char* out, size_t size);

// Header line `line` (0 for the first), widened to the width without the
// line-number columns (header lines carry no line numbers) and cut at
// size - 1. Returns its length, or -1 (`out` empty) when the header has no
// line `line`.
int32_t renderHeaderLine(int line, char* out, size_t size);

// Clears both compiled templates and the file facts (start-up and test
// fixtures). The line lists are left to their slots.
void resetTemplates();

// Line building ---------------------------------------------------------------

// Expands one compiled line into `out` (capacity `size` >= 1; the result is
// NUL-terminated and cut at size - 1): each "%s" of `format` takes the next
// of the `fieldCount` texts of `fields` (an empty text beyond them), "%%"
// gives one "%". When the line is shorter than `width` it is widened: with a
// fill mark (`fillMark` > 0, a position in `format`) by blanks at the mark,
// to exactly `width`; otherwise by leading blanks for Center (half the
// difference, rounded down) and Right (all of it); Left adds nothing.
// Returns the length of the result.
size_t expandTemplateLine(const char* format, int16_t fillMark, int16_t justification,
                          const char* const* fields, int fieldCount, int width, char* out,
                          size_t size);

// The line as expandTemplateLine makes it, kept within its band of `band`
// characters (`band` <= `width`): a line with a fill mark or justified Right
// is widened to the band instead of `width`; a longer line is cut at the
// band's edge, except for a title (`shortenLeft`):
// - a line with a fill mark keeps its part after the mark whole and
//   shortens the part before it, keeping that part's end behind a '~' and
//   one blank;
// - when that leaves no room for one character of the part before the
//   mark, the date fields are left out (with the blanks after them), and
//   when the part before the mark then still does not fit whole with one
//   blank, the time fields too; the rest is fitted as above;
// - a part still longer than the band, or a title without a mark, keeps
//   `band` characters: the first ones, or the ones that end with the last
//   page number when it would be cut.
// `kinds` gives the TemplateField of each of the `fieldCount` fields, or is
// null (no field is known: nothing is left out, no page number kept). A
// line that fits is the same as expandTemplateLine's. Returns the length.
size_t fitTemplateLine(const char* format, int16_t fillMark, int16_t justification,
                       const char* const* fields, const int16_t* kinds, int fieldCount, int width,
                       int band, bool shortenLeft, char* out, size_t size);

// The date and time texts of the fields and "$T" codes, written into `out`
// (capacity `size`, NUL-terminated). Each returns the length written.
// "March 5, 1990" (a month outside 1..12 shows no name).
size_t formatDateLong(char* out, size_t size, int year, int month, int day);
// "3-5-90": the year's last two digits, so 2005 gives "3-5-05" and 2026
// "12-13-26".
size_t formatDateShort(char* out, size_t size, int year, int month, int day);
// "14:07": hour 0..23, not padded.
size_t formatTime24(char* out, size_t size, int hour, int minute);
// "2:07p", "12:05a": hour 1..12 with "a" before noon, "p" from noon on.
size_t formatTime12(char* out, size_t size, int hour, int minute);

