// Marks beside the printed lines of a file: the wrap mark that shows a
// continuation for what it is, and the change bars in the gutter left of
// the lines that changed. Each mark is drawn from the printed line's own
// position (its cursor saved, moved and restored), so a held column placed
// on its back side carries its marks along.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "engine/engine.h"
#include "engine/internal.h"
#include "output/output.h"
#include "settings/settings.h"

LineMarks lineMarks;
uint32_t sourceLine = 1;

namespace {

constexpr char32_t kArrow = U'\u2192';
constexpr char32_t kGuillemet = U'\u00BB';

// The next entry of the change map to look at: lines are printed in order.
size_t changeCursor = 0;
// The line whose deletion mark was drawn last (a line printed in several
// segments gets it once, on its first).
uint32_t deletionMarkedLine = 0;

// The change flags of `line`.
uint8_t changeFlags(uint32_t line) {
  LineChangeMap* map = lineMarks.changes;
  if (map == nullptr) return 0;
  if (map->allNew) return kLineChanged;
  if (map->feed != nullptr && line > map->knownThrough) {
    map->knownThrough = map->feed->waitThrough(line, &map->lines);
    if (map->knownThrough == UINT32_MAX) map->feed = nullptr;
  }
  while (changeCursor < map->lines.size() && map->lines[changeCursor].line < line) ++changeCursor;
  if (changeCursor < map->lines.size() && map->lines[changeCursor].line == line) {
    return map->lines[changeCursor].flags;
  }
  return 0;
}

// The gutter's sizes in dots: a character's width and a line's height.
int characterDots() { return static_cast<int>(std::lround(300.0 / settings.fontPitch)); }
double lineDots() { return 300.0 / settings.linesPerInch; }

// Appends one mark to `out`: the cursor saved, taken to the left margin of
// its row, moved by (dx, dy) dots, `what` written there, the cursor back.
void appendMark(std::string* out, int dx, int dy, const std::string& what) {
  char move[64];
  std::snprintf(move, sizeof move, "\x1b&f0S\r\x1b*p%+dx%+dY", dx, dy);
  *out += move;
  *out += what;
  *out += "\x1b&f1S";
}

std::string rectangle(int width, int height) {
  char command[48];
  std::snprintf(command, sizeof command, "\x1b*c%da%dbP", width, height);
  return command;
}

// A solid bar over the whole height of the row whose baseline the cursor
// is on, in the gutter left of the text (which starts one character inside
// the frame); consecutive rows' bars join.
void appendBar(std::string* out, int rowOffset) {
  const int g = characterDots();
  const double line = lineDots();
  const int up = static_cast<int>(std::lround(0.75 * line));
  const int height = static_cast<int>(std::lround(line));
  const int width = std::max(2, static_cast<int>(std::lround(0.3 * g)));
  appendMark(out, -static_cast<int>(std::lround(0.8 * g)), rowOffset - up,
             rectangle(width, height));
}

// A short mark across the gutter on the upper edge of the row whose
// baseline is `rowOffset` dots below the cursor: where lines were deleted.
void appendDeletion(std::string* out, int rowOffset) {
  const int g = characterDots();
  const double line = lineDots();
  const int up = static_cast<int>(std::lround(0.75 * line));
  const int height = std::max(2, static_cast<int>(std::lround(line / 8)));
  const int width = std::max(3, static_cast<int>(std::lround(0.85 * g)));
  appendMark(out, -static_cast<int>(std::lround(0.95 * g)), rowOffset - up - height / 2,
             rectangle(width, height));
}

void writeMarks(const std::string& marks) {
  if (!marks.empty() && outputPasses()) writeOutput(marks.data(), marks.size());
}

}  // namespace

uint8_t wrapMarkByte(const SymbolSet* set) {
  if (set == nullptr) return '>';
  for (int byte = 1; byte < 256; ++byte) {
    if (symbolSetChar(set, static_cast<uint8_t>(byte)) == kArrow) return static_cast<uint8_t>(byte);
  }
  const uint8_t guillemet = symbolSetByte(set, kGuillemet);
  return guillemet != 0 ? guillemet : '>';
}

void startLineMarks() {
  sourceLine = 1;
  changeCursor = 0;
  deletionMarkedLine = 0;
}

void placeWrapMark(char* indent, int16_t length) {
  if (lineMarks.wrapMark == 0 || length < 1) return;
  // One blank stays between the mark and the text when the indent has
  // room for it.
  indent[length >= 2 ? length - 2 : 0] = static_cast<char>(lineMarks.wrapMark);
}

void writeFileStartMarks(const std::string& destination) {
  if (destination.empty()) return;
  DosNavigation page;
  page.name = destination;
  writeNavigation(page);
}

void writeLineMarksOfRow() {
  const std::vector<std::string>* links = lineMarks.rowLinks;
  if (links != nullptr && !engine.continuation && sourceLine < links->size() &&
      !(*links)[sourceLine].empty()) {
    DosNavigation link;
    link.kind = DosNavigation::Kind::LinkRow;
    link.name = (*links)[sourceLine];
    link.columns = lineMarks.linkColumns;
    writeNavigation(link);
  }
  if (lineMarks.changes == nullptr && (lineMarks.wrapMark == 0 || !engine.continuation)) return;
  std::string marks;
  const uint8_t flags = changeFlags(sourceLine);
  if ((flags & kDeletedBefore) && !engine.continuation && deletionMarkedLine != sourceLine) {
    appendDeletion(&marks, 0);
    deletionMarkedLine = sourceLine;
  }
  if (flags & kLineChanged) appendBar(&marks, 0);
  // A continuation without an indent shows its mark in the gutter, a
  // character left of the text; with line numbers its prefix marks it.
  if (engine.continuation && lineMarks.wrapMark != 0 && settings.wrapIndent <= 0 &&
      !settings.lineNumbersOn) {
    char glyph[2] = {static_cast<char>(lineMarks.wrapMark), '\0'};
    appendMark(&marks, -characterDots(), 0, glyph);
  }
  writeMarks(marks);
}

void writeEndOfFileMarks(bool lineEnded) {
  if (lineMarks.changes == nullptr || !engine.columnStarted ||
      settings.pageRangeState == kPastRange)
    return;
  // Lines deleted after the last one: marked under it. After its line end
  // the cursor is on the row below it already.
  const uint32_t after = lineEnded ? sourceLine : sourceLine + 1;
  if (!(changeFlags(after) & kDeletedBefore)) return;
  std::string marks;
  appendDeletion(&marks, lineEnded ? 0 : static_cast<int>(std::lround(lineDots())));
  writeMarks(marks);
}
