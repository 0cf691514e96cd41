// The engine's state and its buffers: the read window, the line buffer and
// the word-wrap tail sized with it, allocated once per run.

#include <cstdlib>

#include "engine/engine.h"
#include "engine/internal.h"
#include "settings/settings.h"

EngineState engine;

namespace {

char* tailArea = nullptr;
size_t tailAreaCapacity = 0;
uint8_t* tailStyle = nullptr;  // the styles of the tail, when the run highlights

// Columns the widest segment can take: a column's width, or the width of
// a closed character-column range, whichever is larger (the reconciliation
// keeps the range within the column, but nothing here relies on it).
size_t widestSegmentColumns() {
  const PrintSettings& s = settings;
  long columns = s.charsPerColumn + 1L;
  if (s.rangeFirst[kRangeColumns] != 0 && s.rangeLast[kRangeColumns] != kRangeToEnd &&
      s.rangeLast[kRangeColumns] >= s.rangeFirst[kRangeColumns]) {
    long range = static_cast<long>(s.rangeLast[kRangeColumns]) - s.rangeFirst[kRangeColumns] + 1;
    if (range > columns) columns = range;
  }
  return columns < 1 ? 1 : static_cast<size_t>(columns);
}

}  // namespace

void resetEngine() {
  engine = EngineState();
  lineMarks = LineMarks();
  tailArea = nullptr;
  tailAreaCapacity = 0;
  tailStyle = nullptr;
  resetTextLines();
}

bool allocateEngineBuffers() {
  const PrintSettings& s = settings;
  releaseEngineBuffers();
  // Five bytes per column hold a character struck three times; the slack
  // covers the indent of a continuation, the widest tab and a line feed.
  // Backspace runs can still need more: a segment ends at this capacity.
  size_t indent = s.wrapIndent > 0 ? static_cast<size_t>(s.wrapIndent) : 0;
  size_t tab = s.tabWidth > 0 ? static_cast<size_t>(s.tabWidth) : 1;
  size_t segment = 5 * widestSegmentColumns() + indent + 2 * tab + 16;
  if (segment > 60000) segment = 60000;  // lineFill is 16 bits
  // The line capacity also cuts header lines: at kScratchSize or more it
  // cuts none of them.
  size_t line = segment < kScratchSize ? kScratchSize : segment;

  size_t window = static_cast<size_t>(tab) * kWindowSize + 2;
  if (window < kWindowSize) window = kWindowSize;
  engine.textBuffer = static_cast<char*>(std::malloc(window));
  engine.lineBuffer = static_cast<char*>(std::malloc(line + 1));
  tailArea = static_cast<char*>(std::malloc(2 * segment));
  bool styled = true;
  if (s.highlightMode != kHighlightOff) {
    // A style beside every byte of the window, the line and the tail.
    engine.windowStyle = static_cast<uint8_t*>(std::malloc(kWindowSize));
    engine.lineStyle = static_cast<uint8_t*>(std::malloc(line + 1));
    tailStyle = static_cast<uint8_t*>(std::malloc(2 * segment));
    styled = engine.windowStyle && engine.lineStyle && tailStyle;
  }
  if (!engine.textBuffer || !engine.lineBuffer || !tailArea || !styled) {
    releaseEngineBuffers();
    return false;
  }
  engine.lineCapacity = line;
  engine.segmentCapacity = segment;
  tailAreaCapacity = 2 * segment;
  return true;
}

void releaseEngineBuffers() {
  std::free(engine.textBuffer);
  std::free(engine.lineBuffer);
  std::free(tailArea);
  std::free(engine.windowStyle);
  std::free(engine.lineStyle);
  std::free(tailStyle);
  engine.textBuffer = engine.lineBuffer = nullptr;
  tailArea = nullptr;
  engine.windowStyle = engine.lineStyle = tailStyle = nullptr;
  engine.lineCapacity = engine.segmentCapacity = 0;
  tailAreaCapacity = 0;
}

char* wrapTail() { return tailArea; }
size_t wrapTailCapacity() { return tailAreaCapacity; }
uint8_t* wrapTailStyle() { return tailStyle; }
