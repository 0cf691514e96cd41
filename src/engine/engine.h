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
  size_t lineCapacity = 0;     // bytes lineBuffer holds: never less than kScratchSize,
                               // so any line built in scratchBuffer fits
  size_t segmentCapacity = 0;  // bytes a text segment may take (5 x the widest segment
                               // plus room for the indent and a tab); a segment that
                               // would grow past it ends there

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
  uint32_t pageShown = 0;          // the page the console counter shows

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

// Allocates the read window (tabWidth x 2048 + 2 bytes), the line buffer
// (sized from charsPerColumn, the character-column range, wrapIndent and
// tabWidth, as fixed by the reconciliation) and the engine's two work areas
// of the same size. Returns false, with nothing allocated, when any
// allocation fails. Call once per run, after the reconciliation.
bool allocateEngineBuffers();

// Releases the buffers and the work areas.
void releaseEngineBuffers();

// Text lines ----------------------------------------------------------------

// Composes the whole open file settings.inputHandle, one read per 2048-byte
// window, until its end or until the line or page range has run out. Any
// bytes are taken: no input overruns a buffer, loops or grows memory. An
// empty file writes nothing (no startFile, no endFile).
void composeFile();

// A segment is complete in lineBuffer: count it, apply the line range,
// change or start the column as needed, and write it.
void emitLine();

// Writes the left indent and the line-number prefix (one write) and the
// segment bytes (one write; escape bytes as transparent print data, in
// pieces when long) to the output unless the output filter drops them,
// then empties the line. Also used for header lines (any lineFill up to
// lineCapacity).
void writeSegment();

// Writes "\r\n" through the output filter.
void endPrintedLine();

// Columns and pages ---------------------------------------------------------

// One printed line further down the column; marks the column full after
// its last line.
void advanceLine();

// Moves to the next column (ejecting the side after its last column); in
// column format a new page.
void nextColumn();

// Before a file is opened for composing, empty or not: page 1, no lines
// counted, no column started, the first column of a side unless /K, and
// the page range state for page 1. The run driver calls it for each file.
void beginFile();

// Before the first byte of a non-empty file (after beginFile): a blank back
// is ejected when a file without /K would start on a back; first line.
void startFile();

// After the last byte: places held columns, moves on (/K in column format)
// or ejects the side.
void endFile();

// Page rendering ------------------------------------------------------------

// Starts a column: spool rule, furniture, header lines, text position.
// Returns nonzero when it placed a held column instead (call again).
int16_t startColumn();
void drawFrame();

// The positions and sizes of the furniture of the column being started
// (PCL dots unless noted), from the settings and the run state.
struct ColumnGeometry {
  int16_t vOffset = 0;  // binder offset, lines
  int16_t topRow = 0;   // first text row, lines (the text position's top margin)
  int16_t top = 0;      // frame's top edge
  int16_t frameHeight = 0;
  int16_t frameChars = 0;  // frame width in characters
  int16_t frameWidth = 0;
  int16_t leftChars = 0;  // frame's left edge in characters
  int16_t left = 0;       // frame's left edge
  int16_t headerHeight = 0;
  int16_t titleHeight = 0;
  int16_t bandTop = 0;     // title band's top edge
  bool bandAbove = false;  // the title band lies above the frame
  int16_t textLeft = 0;    // the text position's left margin, character columns
};
ColumnGeometry columnGeometry();

// The hole-punch markers, three a quarter inch square, are centred on the
// paper's logical page: the long-edge ones (at y 80, 1275 dots apart) start
// at this x, 275 on Letter; the short-edge ones (825 dots apart, 125 dots
// left of the frame) start at this y, 413 on Letter.
int16_t longEdgeMarkerX();
int16_t shortEdgeMarkerY();

// Sides ---------------------------------------------------------------------

// Ends the current side: "\f", counts it, turns it in duplex, counts a new
// page in page format, prompts for the back in one-pass manual duplex.
void ejectSide();

// Like ejectSide, for the eject at the end of a file: no new page is
// counted in page format.
void ejectSideAtFileEnd();

// Next page number, or stops the engine when the page range has run out.
// The console counter shows it once a column is started on it
// (showPageCounter), so that a page a form feed opened at the end of a
// file is never shown.
void nextPage();

// Shows pageNumber on the console counter unless it shows it already.
void showPageCounter();

// Sets pageRangeState for pageNumber. Returns -1 when the page has just
// passed the page range, else 0.
int16_t checkPageRange();

// Unless a dry run: the back-side prompt and one key.
void promptBackSide();
