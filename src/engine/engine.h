// Page composition engine: turns the bytes of one text file into printed
// lines, places them in columns and sides, draws the page furniture in PCL
// and sequences front and back sides.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kWindowSize = 2048;

// The engine's module-level state, one instance.
struct EngineState {
  // Buffers, allocated once per run by the run driver.
  char* textBuffer = nullptr;  // the first 2048 bytes are the read window
  char* lineBuffer = nullptr;  // the segment being built
  size_t lineCapacity = 0;     // bytes lineBuffer holds

  // Text line processing.
  int16_t windowFill = 0;
  uint16_t readPos = 0;
  uint16_t lineFill = 0;
  int16_t segmentColumn = 0;
  uint8_t wrapped = 0;
  uint8_t continuation = 0;
  uint32_t lineCounter = 0;
  uint32_t fileLineNumber = 0;

  // Column and page layout.
  int16_t lineInColumn = 1;
  uint8_t columnFull = 0;
  uint8_t columnStarted = 0;
  uint8_t fileStarted = 0;
  uint8_t stoppedByPageRange = 0;  // the page range, not the line range, stopped the file

  // Duplex spooling (the spool files belong to the output module).
  uint8_t spoolWriting = 0;
  uint8_t spoolReading = 0;
  uint8_t spoolFlushing = 0;
};

// Read and written by the engine, the run driver (per-file resets), the
// title renderer (header lines) and the spool files.
extern EngineState engine;

// Back to the initial state; the buffers are forgotten, not freed.
void resetEngine();

// Allocates the read window (tabWidth x 2048 + 2 bytes) and the line buffer
// (sized from charsPerColumn). Returns false, with nothing allocated, when
// either allocation fails.
bool allocateEngineBuffers();

// Releases both buffers.
void releaseEngineBuffers();

// Text lines ----------------------------------------------------------------

// Composes the whole open file settings.inputHandle.
void composeFile();

// A segment is complete in lineBuffer: count it, apply the line range,
// change or start the column as needed, and write it.
void emitLine();

// Writes the left indent, the line-number prefix and the segment bytes to
// the output (unless the output filter drops them), then empties the line.
void writeSegment();

// Writes "\r\n" through the output filter.
void endPrintedLine();

// Columns and pages ---------------------------------------------------------

void advanceLine();
void nextColumn();
void startFile();
void endFile();

// Page rendering ------------------------------------------------------------

// Starts a column: spool rule, furniture, header lines, text position.
// Returns nonzero when it placed a held column instead (call again).
int16_t startColumn();
void drawFrame();

// Sides ---------------------------------------------------------------------

void ejectSide();

// Like ejectSide, for the eject at the end of a file: no new page is
// counted in page format.
void ejectSideAtFileEnd();

void nextPage();
int16_t checkPageRange();
void promptBackSide();
