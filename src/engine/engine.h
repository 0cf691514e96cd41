// Page composition engine: turns the bytes of one text file into printed
// lines, places them in columns and sides, draws the page furniture in PCL
// and sequences front and back sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SymbolSet;

constexpr int kWindowSize = 2048;

// The engine's module-level state, one instance.
struct EngineState {
  // Buffers, allocated once per run by the run driver.
  char* textBuffer = nullptr;  // the first 2048 bytes are the read window
  char* lineBuffer = nullptr;  // the segment being built
  size_t lineCapacity = 0;     // bytes of a printed line (lineBuffer holds one more);
                               // never less than kScratchSize, longer than any header
                               // line (header lines are cut to it)
  size_t segmentCapacity = 0;  // bytes a text segment may take (5 x the widest segment
                               // plus room for the indent and a tab); a segment that
                               // would grow past it ends there
  // The print style of each byte (highlight/highlight.h), beside the read
  // window and the line buffer; null when the run does not highlight.
  uint8_t* windowStyle = nullptr;
  uint8_t* lineStyle = nullptr;
  uint8_t fileHighlighted = 0;  // the file being composed has a language: the styles count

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

  // Held columns of short-edge duplex (held_columns.cpp; the part files
  // themselves belong to the output module).
  uint8_t spoolWriting = 0;   // the column being started is held for the back
  uint8_t spoolReading = 0;   // the column being started places a held one
  uint8_t spoolFlushing = 0;  // spoolFlush is placing the held columns
  int16_t heldColumns = 0;    // columns held, 0..columnsPerPage - 1
  // Per back position 1..5: the parts written for its held column (bit 0
  // title, 1 header, 2 text), which must then be there to be placed.
  uint8_t partsWritten[6] = {};
  // Per back position 1..5: the column held for it lay before the page
  // range, so its placement prints nothing either.
  uint8_t heldBeforeRange[6] = {};
  // columnsPrinted when the held columns were last placed: the sheet after
  // them starts afresh, its first column on the front. A full sheet takes
  // an even number of columns, so with files kept together every other
  // column is held counted from here.
  int32_t columnsBeforeSheet = 0;

  // Where files land on the paper, for the counting pass: the sides ejected
  // while the page range had not begun (the output filter drops them), and
  // the printed side the file being composed began on (1 for the first
  // printed side of the run, 0 while none of it is printed), and the page
  // of its last column started (its pages; 0 for none).
  uint32_t sidesSkipped = 0;
  uint32_t fileFirstSide = 0;
  uint32_t fileLastPage = 0;
  // Per back position 1..5: the name of the page of a file whose first
  // column is held there, given to the page it is placed on.
  std::string heldDestination[6];
};

// Written by the engine alone (beginFile makes the per-file resets); the
// run driver reads heldColumns at the end of a pass.
extern EngineState engine;

// Back to the initial state, without line marks; the buffers are forgotten,
// not freed.
void resetEngine();

// Allocates the read window (tabWidth x 2048 + 2 bytes), the line buffer
// (sized from charsPerColumn, the character-column range, wrapIndent and
// tabWidth, as fixed by the reconciliation) and the engine's word-wrap work
// area sized with it. Returns false, with nothing allocated, when any
// allocation fails. Call once per run, after the reconciliation.
bool allocateEngineBuffers();

// Releases the buffers and the work area.
void releaseEngineBuffers();

// Syntax highlighting ---------------------------------------------------------

// The language a file is highlighted in under settings.highlightMode: the
// /Y language; else the library's for the host name `fileName` (no
// directory); else, when `handle` is an open file (at its start, where it
// is left), the language its first line names. "" when none (or
// highlighting is off).
std::string chooseFileLanguage(const char* fileName, int16_t handle);

// The language of the file composeFile composes next ("" for none: the
// file is read and printed as without highlighting). The run driver sets
// it for each file.
void setFileLanguage(const std::string& language);

// Frees the highlighted reader's buffers (end of the run).
void releaseHighlightedText();

// Text lines ----------------------------------------------------------------

// Composes the whole open file settings.inputHandle, one read per 2048-byte
// window, until its end, until the line or page range has run out, or until
// a part file of a held column has failed (spoolFailed: the run ends). Any
// bytes are taken: no input overruns a buffer, loops or grows memory. An
// empty file writes nothing (no startFile, no endFile).
//
// Plain bytes (printable ones and blanks that need none of the special
// rules) are taken in runs, sixteen at a time where the processor can;
// TextTaking::ByteByByte takes every byte on its own, the reference the
// tests and the fuzz targets compare the runs with: the paper and the
// counts are the same byte for byte.
enum class TextTaking : uint8_t { InRuns, ByteByByte };
void composeFile(TextTaking taking = TextTaking::InRuns);

// A segment is complete in lineBuffer: count it, apply the line range,
// change or start the column as needed, and write it.
void emitLine();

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

// Line marks ------------------------------------------------------------------

// One line of the file whose change mark is not "unchanged".
struct ChangedLine {
  uint32_t line = 0;  // 1 for the first; lines end at a line feed
  uint8_t flags = 0;  // kLineChanged and/or kDeletedBefore
};
constexpr uint8_t kLineChanged = 1;    // added or changed: a bar beside it
constexpr uint8_t kDeletedBefore = 2;  // lines deleted right before it (the
                                       // line count + 1: after the last one)

// Where the marks of a file's lines come from while they are still being
// found (a comparison beside the printing).
class LineChangeFeed {
 public:
  virtual ~LineChangeFeed() = default;
  // Waits until the marks of every line up to `line` are final, appends
  // those not yet handed over to *lines (ascending) and returns the last
  // line whose marks are final (UINT32_MAX: all of them).
  virtual uint32_t waitThrough(uint32_t line, std::vector<ChangedLine>* lines) = 0;
};

// Which lines of a file changed: all of them, or those listed (ascending).
// With a feed the list grows as the lines are printed: every line up to
// knownThrough is in it.
struct LineChangeMap {
  bool allNew = false;
  std::vector<ChangedLine> lines;
  LineChangeFeed* feed = nullptr;  // not owned; null once every line is known
  uint32_t knownThrough = UINT32_MAX;
};

// The marks beside the printed lines of the file being composed; set by the
// run driver before each file.
struct LineMarks {
  // The byte that marks a continuation (wrapMarkByte), 0 for none. It goes
  // into the continuation's indent, or, without one, into the gutter a
  // character left of the text (unless line numbers mark it: "   -> ").
  uint8_t wrapMark = 0;
  // Change bars: a solid bar in the gutter beside every printed row of a
  // changed line, a short mark on the upper edge of a line before which
  // lines were deleted. Null for none. Not owned.
  LineChangeMap* changes = nullptr;
  // Navigation of a PDF output: the name given to the page the file's
  // first printed column stands on (empty: none); before the first row of
  // line n of the file, a link to rowLinks[n] (empty: none) `linkColumns`
  // characters wide. Not owned.
  std::string destination;
  const std::vector<std::string>* rowLinks = nullptr;
  double linkColumns = 0;
};
extern LineMarks lineMarks;

// The continuation mark of symbol set `set`: its arrow (0x1A in 10U and
// 12U), else its right guillemet, else ">".
uint8_t wrapMarkByte(const SymbolSet* set);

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

// The words of the back-side prompt: FOLIAN.EXE's ("  Press Any Key When
// Ready To Print Back Side ") unless a front end gives its own.
void setBackSidePrompt(const std::string& text);

// Held columns --------------------------------------------------------------

// The spool rule, at each column start: in short-edge duplex in column
// format a front column of an even page (with /K: an even column count) is
// held for the back (spoolWriting), and a back column after the first
// places the held column of its position (spoolReading). Tells the output
// filter whether the column placed lay before the page range.
void applySpoolRule();

// Switches the output for part `kind` ('T', 'H' or 'X') of the column being
// started: a held column's part goes into its part file (position
// columnsPerPage - heldColumns); a placed column's part is copied from the
// part file of its position, and deleted with `removeAfterCopy`; the 'X'
// part of a placed column then moves on to the next column. Returns 1 when
// a part of a held column was placed, else 0 (also once a part file failed).
int16_t spoolSwitch(char kind, bool removeAfterCopy);

// Places every held column on the back side: the front is ejected, back
// positions without a held column stay empty, the held ones are placed in
// mirror order and the back is ejected. Does nothing after a failed part
// file.
void spoolFlush();

// The next column begins a new sheet (the run driver ended the sheet
// itself, after the contents sheet): with files kept together the columns
// held for the back are counted from here.
void sheetBegins();
