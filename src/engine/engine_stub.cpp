// Stand-in of the page engine: reads the file and prints nothing, until
// the text, layout, rendering and side Parts replace it.

#include <cstdlib>

#include "dos/dos.h"
#include "engine/engine.h"
#include "settings/settings.h"

EngineState engine;

void resetEngine() { engine = EngineState(); }
// Both buffers are sized from the current settings, so call this after the settings are final; if
// either allocation fails, both are freed and false is returned.
bool allocateEngineBuffers() {
  engine.textBuffer = static_cast<char*>(std::malloc(settings.tabWidth * kWindowSize + 2));
  engine.lineCapacity = static_cast<size_t>(settings.charsPerColumn) * 5;
  engine.lineBuffer = static_cast<char*>(std::malloc(engine.lineCapacity + 1));
  if (!engine.textBuffer || !engine.lineBuffer) {
    releaseEngineBuffers();
    return false;
  }
  return true;
}
// The pointers are set to null afterwards, so a second release or a later failed allocation does
// not free them twice.
void releaseEngineBuffers() {
  std::free(engine.textBuffer);
  std::free(engine.lineBuffer);
  engine.textBuffer = engine.lineBuffer = nullptr;
}
void composeFile() {
  // Reads the input window by window and discards it until a read returns zero or less; textBuffer
  // must already be allocated.
  while (dosRead(settings.inputHandle, engine.textBuffer, kWindowSize) > 0) {
  }
}
void emitLine() {}
void writeSegment() { engine.lineFill = 0; }
void endPrintedLine() {}
void advanceLine() {}
void nextColumn() {}
void startFile() {}
void endFile() {}
int16_t startColumn() { return 0; }
void drawFrame() {}
void ejectSide() {}
void ejectSideAtFileEnd() {}
void nextPage() {}
int16_t checkPageRange() {
  // Only the page-range state is set here, before or none by the pages switch; 0 is always
  // returned.
  settings.pageRangeState = settings.rangeOn[kRangePages] ? kBeforeRange : kNoRange;
  return 0;
}
void promptBackSide() {}
