// Text line processing: reads the open file through the 2048-byte window,
// interprets every byte, expands tabs, wraps or truncates long lines and
// hands each finished segment to emitLine.

#include <algorithm>
#include <cstring>

#include "charset/charset.h"
#include "dos/dos.h"
#include "engine/engine.h"
#include "engine/internal.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

constexpr uint8_t kNul = 0;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kSpace = 32;

// State of one composeFile call.
struct Composer {
  int16_t blanksInSegment = 0;     // columns of blanks taken into the segment
  int16_t nonBlanksInSegment = 0;  // non-blank bytes taken into the segment
  uint8_t previousByte = kSpace;   // after substitutions
  bool segmentEnded = false;       // a segment was just written
  bool blankRun = false;           // the last CR-ended text line was blank
  bool skipArmed = true;           // the column-range skip may still cut this line
  bool continuationEmpty = false;  // the continuation holds only its indent
  bool lastSegmentKept = false;    // the last ended segment was written
  bool endOfFileSeen = false;
  int16_t maxSegmentColumns = 0;
  // Where the last blank or tab of the segment ends (lineFill and
  // segmentColumn right after it); 0 when the segment holds none. Word wrap
  // moves what follows it to the next segment.
  uint16_t lastBlankFill = 0;
  int16_t lastBlankColumn = 0;
  // Bytes moved back by word wrap, read again before the window.
  uint16_t tailFill = 0;
  uint16_t tailPos = 0;
  // The file's line ends, told by its first one. With Unix line ends each
  // LF that no CR stands before is taken as CR LF: its CR is given first
  // while the LF waits in the window (pendingLineFeed).
  enum class LineEnds : uint8_t { Unknown, Dos, Unix } lineEnds = LineEnds::Unknown;
  bool pendingLineFeed = false;
  uint8_t lastWindowByte = 0;  // the last byte of the window before the refill
  // Highlighting: the window's bytes come with their print styles, and
  // every byte stored carries the style of the byte taken (byteStyle) into
  // the line, through tabs, word wrap and continuations.
  bool highlighted = false;
  uint8_t byteStyle = 0;
};

// The text line state of the file being composed; composeFile starts it afresh.
Composer composer;

// The open file, read as the host holds it: UTF-8 comes to the engine in
// the printer's set; Unix line ends are taken below.
HostTextReader reader;

// The page range has run out, or a part file of a held column has failed
// (the run ends with its message).
bool stopped() { return settings.pageRangeState == kPastRange || spoolFailed(); }

// Reads the next window. One read per window; a short read is the end of
// the file, a failed read counts as none.
bool refillWindow() {
  if (engine.windowFill > 0) composer.lastWindowByte = engine.textBuffer[engine.windowFill - 1];
  engine.readPos = 0;
  engine.windowFill = 0;
  if (composer.endOfFileSeen) return false;
  int32_t got = composer.highlighted
                    ? readHighlighted(engine.textBuffer, engine.windowStyle, kWindowSize)
                    : reader.read(engine.textBuffer, kWindowSize);
  if (got < kWindowSize) composer.endOfFileSeen = true;
  if (got <= 0) return false;
  engine.windowFill = static_cast<int16_t>(got);
  return true;
}

// True when the LF at readPos stands for CR LF: the file's first line end
// was a bare LF (this one, when none came before), and no CR stands
// before this one.
bool lineFeedStandsForCrLf() {
  if (composer.lineEnds == Composer::LineEnds::Unknown) {
    composer.lineEnds = Composer::LineEnds::Unix;
  }
  if (composer.lineEnds != Composer::LineEnds::Unix) return false;
  const uint8_t before = engine.readPos > 0
                             ? static_cast<uint8_t>(engine.textBuffer[engine.readPos - 1])
                             : composer.lastWindowByte;
  return before != kCarriageReturn;
}

bool nextByte(uint8_t* byte) {
  if (composer.tailPos < composer.tailFill) {
    if (composer.highlighted) composer.byteStyle = wrapTailStyle()[composer.tailPos];
    *byte = static_cast<uint8_t>(wrapTail()[composer.tailPos++]);
    return true;
  }
  composer.tailPos = composer.tailFill = 0;
  if (composer.pendingLineFeed) {
    // The LF of a bare LF, after its CR.
    composer.pendingLineFeed = false;
    ++engine.readPos;
    *byte = kLineFeed;
    composer.byteStyle = 0;
    return true;
  }
  if (engine.readPos >= static_cast<uint16_t>(engine.windowFill) && !refillWindow()) return false;
  const uint8_t next = static_cast<uint8_t>(engine.textBuffer[engine.readPos]);
  if (composer.highlighted) composer.byteStyle = engine.windowStyle[engine.readPos];
  if (next == kCarriageReturn && composer.lineEnds == Composer::LineEnds::Unknown) {
    composer.lineEnds = Composer::LineEnds::Dos;
  } else if (next == kLineFeed && lineFeedStandsForCrLf()) {
    composer.pendingLineFeed = true;
    *byte = kCarriageReturn;
    return true;
  }
  ++engine.readPos;
  *byte = next;
  return true;
}

void store(uint8_t byte) {
  if (composer.highlighted) engine.lineStyle[engine.lineFill] = composer.byteStyle;
  engine.lineBuffer[engine.lineFill++] = static_cast<char>(byte);
  composer.continuationEmpty = false;
}

void forgetBlanks() {
  composer.blanksInSegment = 0;
  composer.nonBlanksInSegment = 0;
  composer.lastBlankFill = 0;
  composer.lastBlankColumn = 0;
}

// Ends the segment through a carriage return or an overflow.
void endSegment(bool truncatedOverflow) {
  bool wasContinuation = engine.continuation != 0;
  // A kept segment that ends its printed line is written with its line end.
  bool kept = emitSegment(!truncatedOverflow);
  if (wasContinuation) ++settings.wrappedLines;
  composer.segmentEnded = true;
  composer.lastSegmentKept = kept;
  composer.skipArmed = true;
  engine.continuation = 0;
  bool lineEnds = kept && !truncatedOverflow;
  engine.segmentColumn = 0;
  forgetBlanks();
  if (lineEnds) advanceLine();
}

void startContinuation() {
  int16_t indent = settings.wrapIndent > 0 ? settings.wrapIndent : 0;
  size_t room = engine.segmentCapacity / 2;
  if (static_cast<size_t>(indent) > room) indent = static_cast<int16_t>(room);
  std::memset(engine.lineBuffer, kSpace, static_cast<size_t>(indent));
  placeWrapMark(engine.lineBuffer, indent);
  if (composer.highlighted) std::memset(engine.lineStyle, 0, static_cast<size_t>(indent));
  engine.lineFill = static_cast<uint16_t>(indent);
  engine.segmentColumn = indent;
  engine.continuation = 1;
  composer.continuationEmpty = true;
  composer.lastBlankFill = 0;
  composer.lastBlankColumn = 0;
}

// The text line ended right after an overflow: nothing of it is left, so
// the continuation that was opened for it prints nothing and counts as
// neither a blank nor a wrapped line.
void dropEmptyContinuation() {
  engine.lineFill = 0;
  engine.segmentColumn = 0;
  engine.continuation = 0;
  composer.continuationEmpty = false;
  forgetBlanks();
}

bool emptyContinuation() { return engine.continuation && composer.continuationEmpty; }

// The segment has grown past maxSegmentColumns with the byte just stored.
void overflow(bool lastWasBlank) {
  // Word wrap: what follows the segment's last blank moves to the next
  // segment. The walk runs over the segment itself, so replaced bytes,
  // expanded tabs and dropped blanks cannot misalign it, and the blank
  // always stays behind: the whole segment never moves.
  if (!lastWasBlank && composer.blanksInSegment != 0 && !settings.truncateLongLines &&
      composer.lastBlankFill > 0 && composer.lastBlankFill < engine.lineFill) {
    uint16_t moved = static_cast<uint16_t>(engine.lineFill - composer.lastBlankFill);
    uint16_t rest = static_cast<uint16_t>(composer.tailFill - composer.tailPos);
    if (static_cast<size_t>(moved) + rest <= wrapTailCapacity()) {
      char* tail = wrapTail();
      std::memmove(tail + moved, tail + composer.tailPos, rest);
      std::memcpy(tail, engine.lineBuffer + composer.lastBlankFill, moved);
      if (composer.highlighted) {
        // The moved bytes keep their styles in the next segment.
        uint8_t* styles = wrapTailStyle();
        std::memmove(styles + moved, styles + composer.tailPos, rest);
        std::memcpy(styles, engine.lineStyle + composer.lastBlankFill, moved);
      }
      composer.tailFill = static_cast<uint16_t>(moved + rest);
      composer.tailPos = 0;
      engine.lineFill = composer.lastBlankFill;
      engine.segmentColumn = composer.lastBlankColumn;
    }
  }
  engine.wrapped = 1;
  endSegment(settings.truncateLongLines != 0);
}

// Checks after a stored byte: truncated remainder, column range, width.
void afterStore(bool byteIsBlank) {
  const PrintSettings& s = settings;
  if (engine.wrapped && s.truncateLongLines) {
    engine.lineFill = 0;
    engine.segmentColumn = 0;
    return;
  }
  if (s.rangeFirst[kRangeColumns] != 0 && composer.skipArmed && !engine.wrapped &&
      engine.segmentColumn == static_cast<int32_t>(s.rangeFirst[kRangeColumns]) - 1) {
    engine.lineFill = 0;
    engine.segmentColumn = 0;
    composer.skipArmed = false;
    forgetBlanks();
    return;
  }
  if (engine.segmentColumn <= composer.maxSegmentColumns) return;
  overflow(byteIsBlank);
}

// A space or NUL (or a tab, line end or form feed under compression).
void takeBlank(uint8_t asPrevious) {
  bool drop = (settings.compressText && composer.previousByte == kSpace) ||
              (composer.nonBlanksInSegment == 0 && engine.wrapped);
  composer.previousByte = asPrevious;
  if (drop) return;
  store(kSpace);
  ++engine.segmentColumn;
  ++composer.blanksInSegment;
  composer.lastBlankFill = engine.lineFill;
  composer.lastBlankColumn = engine.segmentColumn;
  afterStore(true);
}

void takeTab() {
  const PrintSettings& s = settings;
  int16_t width = s.tabWidth > 0 ? s.tabWidth : 1;
  int16_t n = s.expandTabsOn ? width : static_cast<int16_t>(width - engine.segmentColumn % width);
  for (int16_t i = 0; i < n; ++i) store(kSpace);
  engine.segmentColumn = static_cast<int16_t>(engine.segmentColumn + n);
  composer.blanksInSegment = static_cast<int16_t>(composer.blanksInSegment + n);
  composer.lastBlankFill = engine.lineFill;
  composer.lastBlankColumn = engine.segmentColumn;
  composer.previousByte = kTab;
  afterStore(true);
}

void takeBackspace() {
  store(kBackspace);
  if (engine.segmentColumn > 0) --engine.segmentColumn;
  composer.previousByte = kBackspace;
  afterStore(false);
}

void takeOther(uint8_t byte) {
  store(byte);
  ++engine.segmentColumn;
  ++composer.nonBlanksInSegment;
  composer.previousByte = byte;
  afterStore(false);
}

void takeCarriageReturn() {
  const PrintSettings& s = settings;
  if (s.compressText) {
    takeBlank(kSpace);
    return;
  }
  bool truncatedLine = engine.wrapped && s.truncateLongLines;
  engine.wrapped = 0;
  composer.skipArmed = true;
  if (composer.previousByte == kCarriageReturn) return;
  composer.previousByte = kCarriageReturn;
  if (truncatedLine) {
    // The line's first segment is out; its cut remainder was dropped.
    engine.lineFill = 0;
    engine.segmentColumn = 0;
    if (composer.lastSegmentKept) {
      endPrintedLine();
      advanceLine();
    }
    composer.blankRun = false;
    return;
  }
  if (emptyContinuation()) {
    dropEmptyContinuation();
    composer.blankRun = false;
    return;
  }
  if (engine.lineFill == 0) {
    ++settings.blankLines;
    if (s.squeezeBlankLines && composer.blankRun) return;
    composer.blankRun = true;
  } else {
    composer.blankRun = false;
  }
  endSegment(false);
}

void takeLineFeed() {
  const PrintSettings& s = settings;
  bool truncatedLine = engine.wrapped && s.truncateLongLines;
  engine.wrapped = 0;
  composer.skipArmed = true;
  if (composer.previousByte == kCarriageReturn || composer.previousByte == kFormFeed) {
    composer.previousByte = kLineFeed;
    return;
  }
  if (s.compressText) {
    takeBlank(kSpace);
    return;
  }
  composer.previousByte = kLineFeed;
  if (truncatedLine) {
    engine.lineFill = 0;
    engine.segmentColumn = 0;
    if (composer.lastSegmentKept) {
      writeFiltered("\n");
      advanceLine();
    }
    return;
  }
  if (emptyContinuation()) {
    dropEmptyContinuation();
    return;
  }
  // The printer moves down a line without returning the carriage: the
  // column count and the continuation state carry on.
  composer.byteStyle = 0;
  store(kLineFeed);
  composer.continuationEmpty = false;
  bool kept = emitSegment(false);
  composer.segmentEnded = true;
  composer.lastBlankFill = 0;
  composer.lastBlankColumn = 0;
  if (kept) advanceLine();
}

void takeFormFeed() {
  const PrintSettings& s = settings;
  if (s.formFeedAsLineEnd || s.compressText) {
    takeCarriageReturn();
    return;
  }
  if (s.rangeFirst[kRangeLines] != 0) {
    uint32_t line = engine.fileLineNumber + (engine.continuation ? 0 : 1);
    if (line < s.rangeFirst[kRangeLines]) {
      composer.previousByte = kFormFeed;
      return;
    }
  }
  bool truncatedLine = engine.wrapped && s.truncateLongLines;
  engine.wrapped = 0;
  composer.skipArmed = true;
  composer.previousByte = kFormFeed;
  if (truncatedLine || emptyContinuation()) {
    // The line is printed already: only the column changes.
    if (truncatedLine) {
      engine.lineFill = 0;
    } else {
      dropEmptyContinuation();
    }
    nextColumn();
  } else {
    // Also an empty segment: it starts the column, so its furniture shows.
    emitSegment(false);
    composer.segmentEnded = true;
    if (!stopped()) nextColumn();
  }
  engine.segmentColumn = 0;
  composer.lastBlankFill = 0;
  composer.lastBlankColumn = 0;
}

void takeByte(uint8_t byte) {
  const PrintSettings& s = settings;
  switch (byte) {
    case kNul:
      takeBlank(kNul);
      break;
    case kBackspace:
      takeBackspace();
      break;
    case kTab:
      if (s.compressText) {
        takeBlank(kSpace);
      } else {
        takeTab();
      }
      break;
    case kLineFeed:
      takeLineFeed();
      noteLineFeed();
      break;
    case kFormFeed:
      takeFormFeed();
      break;
    case kCarriageReturn:
      takeCarriageReturn();
      break;
    case kSpace:
      takeBlank(kSpace);
      break;
    case kEscape:
      // The substitute takes the escape's place and is handled as what it
      // is; the escape itself (substitute 27) is an ordinary glyph.
      if (s.escapeSubstitute == kEscape) {
        takeOther(kEscape);
      } else {
        takeByte(s.escapeSubstitute);
      }
      break;
    default:
      takeOther(byte);
      break;
  }
}

// Takes the plain bytes, blanks and tabs that follow in the window while
// none of the special rules can apply: no wrapped-away tail pending, no
// column range, no truncated remainder, no compression, no blank to drop at
// the start of a continuation, and room in the segment and its width. Each
// byte gets exactly what takeOther, takeBlank or takeTab would give it. The
// state is worked on in locals and stored once at the end.
void takeRunOfText(size_t reserve) {
  const PrintSettings& s = settings;
  if (composer.tailPos < composer.tailFill || composer.segmentEnded || s.compressText ||
      s.rangeFirst[kRangeColumns] != 0 || (engine.wrapped && s.truncateLongLines)) {
    return;
  }
  if (engine.wrapped && composer.nonBlanksInSegment == 0) return;
  const int32_t tabWidth = s.tabWidth > 0 ? s.tabWidth : 1;
  const bool expandTabs = s.expandTabsOn != 0;
  // Tab stops at a power of two (the usual 8) need no division.
  const bool tabPowerOfTwo = (tabWidth & (tabWidth - 1)) == 0;
  const uint8_t* window = reinterpret_cast<const uint8_t*>(engine.textBuffer);
  char* const line = engine.lineBuffer;
  const bool highlighted = composer.highlighted;
  const uint8_t* const windowStyle = engine.windowStyle;
  uint8_t* const lineStyle = engine.lineStyle;
  const int32_t maxColumn = composer.maxSegmentColumns;
  const int32_t roomEnd =
      static_cast<int32_t>(engine.segmentCapacity) - static_cast<int32_t>(reserve);
  const int32_t windowEnd = engine.windowFill;
  int32_t fill = engine.lineFill;
  int32_t column = engine.segmentColumn;
  int32_t pos = engine.readPos;
  int32_t blanks = 0;
  int32_t nonBlanks = 0;
  int32_t lastBlankFill = -1;
  int32_t lastBlankColumn = 0;
  int32_t previous = -1;
  for (;;) {
    int32_t limit = std::min(maxColumn - column, std::min(roomEnd - fill, windowEnd - pos));
    if (limit <= 0) break;
    const uint8_t* from = window + pos;
    int32_t n = 0;
    if (from[0] >= kSpace) {  // not a tab after a tab, nor the line end
      RunScan scan = scanPlain(from, line + fill, limit);
      n = scan.taken;
      if (highlighted) std::memcpy(lineStyle + fill, windowStyle + pos, static_cast<size_t>(n));
      if (scan.lastBlank >= 0) {
        lastBlankFill = fill + scan.lastBlank + 1;
        lastBlankColumn = column + scan.lastBlank + 1;
      }
      fill += n;
      column += n;
      pos += n;
      nonBlanks += n - scan.blanks;
      blanks += scan.blanks;
      previous = from[n - 1];
    }
    if (n == limit || from[n] != kTab) break;
    // A tab that leaves the segment inside its width and its buffer.
    int32_t tabBlanks = expandTabs      ? tabWidth
                        : tabPowerOfTwo ? tabWidth - (column & (tabWidth - 1))
                                        : tabWidth - column % tabWidth;
    if (column + tabBlanks > maxColumn ||
        static_cast<size_t>(fill) + reserve > engine.segmentCapacity) {
      break;
    }
    std::memset(line + fill, kSpace, static_cast<size_t>(tabBlanks));
    if (highlighted) {
      std::memset(lineStyle + fill, windowStyle[pos], static_cast<size_t>(tabBlanks));
    }
    fill += tabBlanks;
    column += tabBlanks;
    blanks += tabBlanks;
    lastBlankFill = fill;
    lastBlankColumn = column;
    previous = kTab;
    ++pos;
  }
  if (previous < 0) return;
  engine.lineFill = static_cast<uint16_t>(fill);
  engine.segmentColumn = static_cast<int16_t>(column);
  engine.readPos = static_cast<uint16_t>(pos);
  composer.nonBlanksInSegment = static_cast<int16_t>(composer.nonBlanksInSegment + nonBlanks);
  composer.blanksInSegment = static_cast<int16_t>(composer.blanksInSegment + blanks);
  if (lastBlankFill >= 0) {
    composer.lastBlankFill = static_cast<uint16_t>(lastBlankFill);
    composer.lastBlankColumn = static_cast<int16_t>(lastBlankColumn);
  }
  composer.previousByte = static_cast<uint8_t>(previous);
  composer.continuationEmpty = false;
}

// Takes runs of text and the carriage return and line feed that end their
// lines, one line after another, until something else comes: each line end
// gets exactly what the main loop would give it, without the loop's work
// for every byte.
void takeRun(size_t reserve) {
  const PrintSettings& s = settings;
  const uint8_t* window = reinterpret_cast<const uint8_t*>(engine.textBuffer);
  for (;;) {
    takeRunOfText(reserve);
    // What the main loop checks before it takes a byte: not stopped, no
    // wrapped-away tail to read first, room left in the segment.
    auto nextIs = [&](uint8_t byte) {
      return !stopped() && composer.tailPos >= composer.tailFill &&
             engine.readPos < static_cast<uint16_t>(engine.windowFill) &&
             window[engine.readPos] == byte && engine.lineFill + reserve <= engine.segmentCapacity;
    };
    if (composer.segmentEnded) return;
    if (nextIs(kCarriageReturn)) {
      if (composer.lineEnds == Composer::LineEnds::Unknown) {
        composer.lineEnds = Composer::LineEnds::Dos;
      }
      ++engine.readPos;
    } else if (composer.lineEnds != Composer::LineEnds::Dos && !composer.pendingLineFeed &&
               nextIs(kLineFeed) && lineFeedStandsForCrLf()) {
      // A bare LF of Unix text: its CR now, the LF itself below.
      composer.pendingLineFeed = true;
    } else {
      return;
    }
    takeCarriageReturn();
    if (!nextIs(kLineFeed)) return;
    if (composer.segmentEnded && engine.wrapped && !s.truncateLongLines) startContinuation();
    composer.segmentEnded = false;
    ++engine.readPos;
    composer.pendingLineFeed = false;
    takeLineFeed();
    noteLineFeed();
  }
}

int16_t segmentWidth() {
  const PrintSettings& s = settings;
  int32_t width = s.charsPerColumn + 1;
  if (s.rangeFirst[kRangeColumns] != 0 && s.rangeLast[kRangeColumns] != kRangeToEnd &&
      s.rangeLast[kRangeColumns] >= s.rangeFirst[kRangeColumns]) {
    width = s.rangeLast[kRangeColumns] - s.rangeFirst[kRangeColumns];
  }
  // The line buffer is sized for this width; never let a setting outgrow it.
  int32_t most = static_cast<int32_t>(engine.segmentCapacity / 5);
  if (width > most) width = most;
  return static_cast<int16_t>(width < 0 ? 0 : width);
}

}  // namespace

void resetTextLines() { composer = Composer(); }

void composeFile(TextTaking taking) {
  const PrintSettings& s = settings;
  composer = Composer();
  composer.maxSegmentColumns = segmentWidth();
  engine.readPos = 0;
  engine.windowFill = 0;
  engine.lineFill = 0;
  engine.segmentColumn = 0;
  engine.wrapped = 0;
  engine.fileLineNumber = 0;
  engine.stoppedByPageRange = 0;
  startLineMarks();
  engine.fileHighlighted = 0;
  if (engine.textBuffer == nullptr || engine.lineBuffer == nullptr) return;
  if (!reader.open(s.inputHandle, findSymbolSet(symbolSetValue(s.fontSymbolSet)), false)) return;
  composer.highlighted = s.highlightMode != kHighlightOff && engine.windowStyle != nullptr &&
                         engine.lineStyle != nullptr && beginHighlightedFile(&reader);
  engine.fileHighlighted = composer.highlighted;
  if (!refillWindow()) return;  // an empty file prints nothing at all
  if (!engine.fileStarted) startFile();

  // Room a single byte may need: a tab's blanks or a line feed.
  const size_t reserve = static_cast<size_t>(s.tabWidth > 0 ? s.tabWidth : 1) + 2;
  uint8_t byte = 0;
  while (!stopped() && nextByte(&byte)) {
    if (engine.lineFill + reserve > engine.segmentCapacity) {
      // Overstrike runs add bytes without columns: the segment ends at the
      // buffer's capacity as if it had overflowed, without word wrap.
      engine.wrapped = 1;
      endSegment(s.truncateLongLines != 0);
      if (stopped()) break;
    }
    if (composer.segmentEnded && engine.wrapped && !s.truncateLongLines) startContinuation();
    composer.segmentEnded = false;
    takeByte(byte);
    if (taking == TextTaking::InRuns) takeRun(reserve);
  }
  if (engine.lineFill > 0 && !stopped() && !emptyContinuation()) emitLine();
  engine.lineFill = 0;
  writeEndOfFileMarks(composer.previousByte == kLineFeed ||
                      composer.previousByte == kCarriageReturn);
  if (engine.fileStarted) endFile();
  engine.fileHighlighted = 0;
}
