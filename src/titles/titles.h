// Titles and headers: the template language of the title line and the
// header lines, compiled once per run and rendered for every page or column.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kTemplateLines = 10;
constexpr int kTemplateFields = 10;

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
};

// Justifications.
constexpr int16_t kJustifyLeft = 0;
constexpr int16_t kJustifyCenter = 1;
constexpr int16_t kJustifyRight = 2;

struct CompiledTemplate {
  int16_t fillMark[kTemplateLines] = {};  // 0: no mark
  int16_t justification[kTemplateLines] = {};
  int16_t fieldCount[kTemplateLines] = {};
  int16_t fieldKind[kTemplateLines][kTemplateFields] = {};
  int16_t fieldPosition[kTemplateLines][kTemplateFields] = {};
};

// Written by compileTemplate, read by renderTemplate.
extern CompiledTemplate compiledHeader;
extern CompiledTemplate compiledTitle;

// Month names by number 0..12; index 0 is empty.
extern const char* const monthNames[13];

// Compiles `length` bytes of `source` (text mode, or file mode for a /H@
// header file; the source also ends at its first NUL) into the line list of
// `which` and its tables. Returns the number of complete lines, 0..10.
uint8_t compileTemplate(TemplateKind which, bool fromFile, const char* source, size_t length);

// Renders the compiled lines of `which` for the page or column being
// started. Header lines are written into the column through the line
// output; the title is left, NUL-terminated, in scratchBuffer.
void renderTemplate(TemplateKind which);

// Clears both compiled templates (start-up and test fixtures).
void resetTemplates();
