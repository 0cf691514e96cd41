// Text line processing: reads the open file through the 2048-byte window,
// interprets every byte, expands tabs, wraps or truncates long lines and
// hands each finished segment to emitLine.

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
};

Composer c;

// The open file, read as the host holds it: UTF-8 comes to the engine in
// the printer's set; Unix line ends are taken below.
HostTextReader reader;

// The page range has run out, or a part file of a held column has failed
// (the run ends with its message).
bool stopped() { return settings.pageRangeState == kPastRange || spoolFailed(); }

// Reads the next window. One read per window; a short read is the end of
// the file, a failed read counts as none.
bool refillWindow() {
  if (engine.windowFill > 0) c.lastWindowByte = engine.textBuffer[engine.windowFill - 1];
  engine.readPos = 0;
  engine.windowFill = 0;
  if (c.endOfFileSeen) return false;
  int32_t got = reader.read(engine.textBuffer, kWindowSize);
  if (got < kWindowSize) c.endOfFileSeen = true;
  if (got <= 0) return false;
  engine.windowFill = static_cast<int16_t>(got);
  return true;
}

// True when the LF at readPos stands for CR LF: the file's first line end
// was a bare LF (this one, when none came before), and no CR stands
// before this one.
bool lineFeedStandsForCrLf() {
  if (c.lineEnds == Composer::LineEnds::Unknown) c.lineEnds = Composer::LineEnds::Unix;
  if (c.lineEnds != Composer::LineEnds::Unix) return false;
  const uint8_t before = engine.readPos > 0
                             ? static_cast<uint8_t>(engine.textBuffer[engine.readPos - 1])
                             : c.lastWindowByte;
  return before != kCarriageReturn;
}

bool nextByte(uint8_t* byte) {
  if (c.tailPos < c.tailFill) {
    *byte = static_cast<uint8_t>(wrapTail()[c.tailPos++]);
    return true;
  }
  c.tailPos = c.tailFill = 0;
  if (c.pendingLineFeed) {
    // The LF of a bare LF, after its CR.
    c.pendingLineFeed = false;
    ++engine.readPos;
    *byte = kLineFeed;
    return true;
  }
  if (engine.readPos >= static_cast<uint16_t>(engine.windowFill) && !refillWindow()) return false;
  const uint8_t next = static_cast<uint8_t>(engine.textBuffer[engine.readPos]);
  if (next == kCarriageReturn && c.lineEnds == Composer::LineEnds::Unknown) {
    c.lineEnds = Composer::LineEnds::Dos;
  } else if (next == kLineFeed && lineFeedStandsForCrLf()) {
    c.pendingLineFeed = true;
    *byte = kCarriageReturn;
    return true;
  }
  ++engine.readPos;
  *byte = next;
  return true;
}

void store(uint8_t byte) {
  engine.lineBuffer[engine.lineFill++] = static_cast<char>(byte);
  c.continuationEmpty = false;
}

void forgetBlanks() {
  c.blanksInSegment = 0;
  c.nonBlanksInSegment = 0;
  c.lastBlankFill = 0;
  c.lastBlankColumn = 0;
}

// Ends the segment through a carriage return or an overflow.
void endSegment(bool truncatedOverflow) {
  bool wasContinuation = engine.continuation != 0;
  // A kept segment that ends its printed line is written with its line end.
  bool kept = emitSegment(!truncatedOverflow);
  if (wasContinuation) ++settings.wrappedLines;
  c.segmentEnded = true;
  c.lastSegmentKept = kept;
  c.skipArmed = true;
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
  engine.lineFill = static_cast<uint16_t>(indent);
  engine.segmentColumn = indent;
  engine.continuation = 1;
  c.continuationEmpty = true;
  c.lastBlankFill = 0;
  c.lastBlankColumn = 0;
}

// The text line ended right after an overflow: nothing of it is left, so
// the continuation that was opened for it prints nothing and counts as
// neither a blank nor a wrapped line.
void dropEmptyContinuation() {
  engine.lineFill = 0;
  engine.segmentColumn = 0;
  engine.continuation = 0;
  c.continuationEmpty = false;
  forgetBlanks();
}

bool emptyContinuation() { return engine.continuation && c.continuationEmpty; }

// The segment has grown past maxSegmentColumns with the byte just stored.
void overflow(bool lastWasBlank) {
  // Word wrap: what follows the segment's last blank moves to the next
  // segment. The walk runs over the segment itself, so replaced bytes,
  // expanded tabs and dropped blanks cannot misalign it, and the blank
  // always stays behind: the whole segment never moves.
  if (!lastWasBlank && c.blanksInSegment != 0 && !settings.truncateLongLines &&
      c.lastBlankFill > 0 && c.lastBlankFill < engine.lineFill) {
    uint16_t moved = static_cast<uint16_t>(engine.lineFill - c.lastBlankFill);
    uint16_t rest = static_cast<uint16_t>(c.tailFill - c.tailPos);
    if (static_cast<size_t>(moved) + rest <= wrapTailCapacity()) {
      char* tail = wrapTail();
      std::memmove(tail + moved, tail + c.tailPos, rest);
      std::memcpy(tail, engine.lineBuffer + c.lastBlankFill, moved);
      c.tailFill = static_cast<uint16_t>(moved + rest);
      c.tailPos = 0;
      engine.lineFill = c.lastBlankFill;
      engine.segmentColumn = c.lastBlankColumn;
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
  if (s.rangeFirst[kRangeColumns] != 0 && c.skipArmed && !engine.wrapped &&
      engine.segmentColumn == static_cast<int32_t>(s.rangeFirst[kRangeColumns]) - 1) {
    engine.lineFill = 0;
    engine.segmentColumn = 0;
    c.skipArmed = false;
    forgetBlanks();
    return;
  }
  if (engine.segmentColumn <= c.maxSegmentColumns) return;
  overflow(byteIsBlank);
}

// A space or NUL (or a tab, line end or form feed under compression).
void takeBlank(uint8_t asPrevious) {
  bool drop = (settings.compressText && c.previousByte == kSpace) ||
              (c.nonBlanksInSegment == 0 && engine.wrapped);
  c.previousByte = asPrevious;
  if (drop) return;
  store(kSpace);
  ++engine.segmentColumn;
  ++c.blanksInSegment;
  c.lastBlankFill = engine.lineFill;
  c.lastBlankColumn = engine.segmentColumn;
  afterStore(true);
}

void takeTab() {
  const PrintSettings& s = settings;
  int16_t width = s.tabWidth > 0 ? s.tabWidth : 1;
  int16_t n = s.expandTabsOn ? width : static_cast<int16_t>(width - engine.segmentColumn % width);
  for (int16_t i = 0; i < n; ++i) store(kSpace);
  engine.segmentColumn = static_cast<int16_t>(engine.segmentColumn + n);
  c.blanksInSegment = static_cast<int16_t>(c.blanksInSegment + n);
  c.lastBlankFill = engine.lineFill;
  c.lastBlankColumn = engine.segmentColumn;
  c.previousByte = kTab;
  afterStore(true);
}

void takeBackspace() {
  store(kBackspace);
  if (engine.segmentColumn > 0) --engine.segmentColumn;
  c.previousByte = kBackspace;
  afterStore(false);
}

void takeOther(uint8_t byte) {
  store(byte);
  ++engine.segmentColumn;
  ++c.nonBlanksInSegment;
  c.previousByte = byte;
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
  c.skipArmed = true;
  if (c.previousByte == kCarriageReturn) return;
  c.previousByte = kCarriageReturn;
  if (truncatedLine) {
    // The line's first segment is out; its cut remainder was dropped.
    engine.lineFill = 0;
    engine.segmentColumn = 0;
    if (c.lastSegmentKept) {
      endPrintedLine();
      advanceLine();
    }
    c.blankRun = false;
    return;
  }
  if (emptyContinuation()) {
    dropEmptyContinuation();
    c.blankRun = false;
    return;
  }
  if (engine.lineFill == 0) {
    ++settings.blankLines;
    if (s.squeezeBlankLines && c.blankRun) return;
    c.blankRun = true;
  } else {
    c.blankRun = false;
  }
  endSegment(false);
}

void takeLineFeed() {
  const PrintSettings& s = settings;
  bool truncatedLine = engine.wrapped && s.truncateLongLines;
  engine.wrapped = 0;
  c.skipArmed = true;
  if (c.previousByte == kCarriageReturn || c.previousByte == kFormFeed) {
    c.previousByte = kLineFeed;
    return;
  }
  if (s.compressText) {
    takeBlank(kSpace);
    return;
  }
  c.previousByte = kLineFeed;
  if (truncatedLine) {
    engine.lineFill = 0;
    engine.segmentColumn = 0;
    if (c.lastSegmentKept) {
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
  store(kLineFeed);
  c.continuationEmpty = false;
  bool kept = emitSegment(false);
  c.segmentEnded = true;
  c.lastBlankFill = 0;
  c.lastBlankColumn = 0;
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
      c.previousByte = kFormFeed;
      return;
    }
  }
  bool truncatedLine = engine.wrapped && s.truncateLongLines;
  engine.wrapped = 0;
  c.skipArmed = true;
  c.previousByte = kFormFeed;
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
    c.segmentEnded = true;
    if (!stopped()) nextColumn();
  }
  engine.segmentColumn = 0;
  c.lastBlankFill = 0;
  c.lastBlankColumn = 0;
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

// What a scan of plain text found: bytes taken, blanks among them and the
// offset of the last blank (-1 for none).
struct RunScan {
  int32_t taken = 0;
  int32_t blanks = 0;
  int32_t lastBlank = -1;
};

// Copies bytes from `from` to `to` while they are printable or blanks (all
// bytes from 32 up: none of them is a control byte the engine interprets),
// at most `limit` of them (never more than a window), counting the blanks.
// Sixteen bytes are looked at together where the processor can; the copy
// may write up to 15 bytes past the last byte taken, inside `limit`.
RunScan scanPlain(const uint8_t* from, char* to, int32_t limit) {
  RunScan scan;
  int32_t n = 0;
#if defined(__SSE2__)
  // Blanks are counted per byte lane: a lane takes at most one per block,
  // and a scan never passes a window.
  static_assert(kWindowSize / 16 < 256, "blank counts per lane must fit a byte");
  const __m128i highestControl = _mm_set1_epi8(31);
  const __m128i blank = _mm_set1_epi8(' ');
  __m128i blankLanes = _mm_setzero_si128();
  int32_t lastBlankBlock = -1;
  unsigned lastBlankMask = 0;
  bool controlFound = false;
  for (; n + 16 <= limit; n += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), bytes);
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highestControl), bytes);
    __m128i blanks = _mm_cmpeq_epi8(bytes, blank);
    unsigned controlMask = static_cast<unsigned>(_mm_movemask_epi8(control));
    int32_t take = 16;
    if (controlMask != 0) {
      // Only the blanks before the first control byte count.
      take = __builtin_ctz(controlMask);
      const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      blanks = _mm_and_si128(blanks, _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(take))));
      controlFound = true;
    }
    blankLanes = _mm_sub_epi8(blankLanes, blanks);
    unsigned blankMask = static_cast<unsigned>(_mm_movemask_epi8(blanks));
    if (blankMask != 0) {
      lastBlankBlock = n;
      lastBlankMask = blankMask;
    }
    if (controlFound) {
      n += take;
      break;
    }
  }
  __m128i sums = _mm_sad_epu8(blankLanes, _mm_setzero_si128());
  scan.blanks = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  if (lastBlankBlock >= 0) scan.lastBlank = lastBlankBlock + 31 - __builtin_clz(lastBlankMask);
  if (controlFound) {
    scan.taken = n;
    return scan;
  }
#endif
  for (; n < limit; ++n) {
    uint8_t byte = from[n];
    if (byte < kSpace) break;
    if (byte == kSpace) {
      ++scan.blanks;
      scan.lastBlank = n;
    }
    to[n] = static_cast<char>(byte);
  }
  scan.taken = n;
  return scan;
}

// Takes the plain bytes, blanks and tabs that follow in the window while
// none of the special rules can apply: no wrapped-away tail pending, no
// column range, no truncated remainder, no compression, no blank to drop at
// the start of a continuation, and room in the segment and its width. Each
// byte gets exactly what takeOther, takeBlank or takeTab would give it. The
// state is worked on in locals and stored once at the end.
void takeRunOfText(size_t reserve) {
  const PrintSettings& s = settings;
  if (c.tailPos < c.tailFill || c.segmentEnded || s.compressText ||
      s.rangeFirst[kRangeColumns] != 0 || (engine.wrapped && s.truncateLongLines)) {
    return;
  }
  if (engine.wrapped && c.nonBlanksInSegment == 0) return;
  const int32_t tabWidth = s.tabWidth > 0 ? s.tabWidth : 1;
  const bool expandTabs = s.expandTabsOn != 0;
  // Tab stops at a power of two (the usual 8) need no division.
  const bool tabPowerOfTwo = (tabWidth & (tabWidth - 1)) == 0;
  const uint8_t* window = reinterpret_cast<const uint8_t*>(engine.textBuffer);
  char* const line = engine.lineBuffer;
  const int32_t maxColumn = c.maxSegmentColumns;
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
  c.nonBlanksInSegment = static_cast<int16_t>(c.nonBlanksInSegment + nonBlanks);
  c.blanksInSegment = static_cast<int16_t>(c.blanksInSegment + blanks);
  if (lastBlankFill >= 0) {
    c.lastBlankFill = static_cast<uint16_t>(lastBlankFill);
    c.lastBlankColumn = static_cast<int16_t>(lastBlankColumn);
  }
  c.previousByte = static_cast<uint8_t>(previous);
  c.continuationEmpty = false;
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
      return !stopped() && c.tailPos >= c.tailFill &&
             engine.readPos < static_cast<uint16_t>(engine.windowFill) &&
             window[engine.readPos] == byte && engine.lineFill + reserve <= engine.segmentCapacity;
    };
    if (c.segmentEnded) return;
    if (nextIs(kCarriageReturn)) {
      if (c.lineEnds == Composer::LineEnds::Unknown) c.lineEnds = Composer::LineEnds::Dos;
      ++engine.readPos;
    } else if (c.lineEnds != Composer::LineEnds::Dos && !c.pendingLineFeed && nextIs(kLineFeed) &&
               lineFeedStandsForCrLf()) {
      // A bare LF of Unix text: its CR now, the LF itself below.
      c.pendingLineFeed = true;
    } else {
      return;
    }
    takeCarriageReturn();
    if (!nextIs(kLineFeed)) return;
    if (c.segmentEnded && engine.wrapped && !s.truncateLongLines) startContinuation();
    c.segmentEnded = false;
    ++engine.readPos;
    c.pendingLineFeed = false;
    takeLineFeed();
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

bool textRunsInBulk = true;

void resetTextLines() { c = Composer(); }

void composeFile() {
  const PrintSettings& s = settings;
  c = Composer();
  c.maxSegmentColumns = segmentWidth();
  engine.readPos = 0;
  engine.windowFill = 0;
  engine.lineFill = 0;
  engine.segmentColumn = 0;
  engine.wrapped = 0;
  engine.fileLineNumber = 0;
  engine.stoppedByPageRange = 0;
  if (engine.textBuffer == nullptr || engine.lineBuffer == nullptr) return;
  if (!reader.open(s.inputHandle, findSymbolSet(symbolSetValue(s.fontSymbolSet)), false)) return;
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
    if (c.segmentEnded && engine.wrapped && !s.truncateLongLines) startContinuation();
    c.segmentEnded = false;
    takeByte(byte);
    if (textRunsInBulk) takeRun(reserve);
  }
  if (engine.lineFill > 0 && !stopped() && !emptyContinuation()) emitLine();
  engine.lineFill = 0;
  if (engine.fileStarted) endFile();
}
