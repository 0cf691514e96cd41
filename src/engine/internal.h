// Page composition engine, shared between its topic files only (not a
// public header: other folders include engine/engine.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Work areas allocated with the line buffer (buffers.cpp).
// Bytes moved back by word wrap, read again ahead of the window; room for
// two segments.
char* wrapTail();
size_t wrapTailCapacity();
// The print styles of the wrapped-away bytes, when the run highlights.
uint8_t* wrapTailStyle();

// What a scan of plain text found: bytes taken, blanks among them and the
// offset of the last blank (-1 for none).
struct RunScan {
  int32_t taken = 0;
  int32_t blanks = 0;
  int32_t lastBlank = -1;
};

// Copies bytes from `from` to `to` while they are printable or blanks (all
// bytes from 32 up: none of them is a control byte the engine interprets),
// at most `limit` of them (0 to a window's 2048), counting the blanks.
// Sixteen bytes are looked at together where the processor can; the copy
// may write up to 15 bytes past the last byte taken, inside `limit`
// (scan_plain.cpp).
RunScan scanPlain(const uint8_t* from, char* to, int32_t limit);

// The highlighted reader (highlight_text.cpp): reads the file through
// `reader` and gives each byte its print style in the file's language.
// Returns false when the file has no language (it is read as it is) or
// the reader's buffers cannot be had.
class HostTextReader;
bool beginHighlightedFile(HostTextReader* reader);
// Up to `count` bytes into `out` and their styles into `styles`; as a DOS
// read, fewer only at the end of the file.
int32_t readHighlighted(char* out, uint8_t* styles, size_t count);

// Forgets the per-file state of the text line processing (text_lines.cpp).
void resetTextLines();

// emitLine, telling whether the segment was written (true) or discarded by
// the line range or because the engine has stopped (false). With
// `withLineEnd` a written segment is followed by the line end, as
// endPrintedLine would write it, in the same write.
bool emitSegment(bool withLineEnd);

// Writes the segment in lineBuffer as a printed line (writePrintedLine, with
// the line-number prefix when lineNumbersOn), the line end behind the text
// when `withLineEnd`, then empties the line.
void writeSegmentLine(bool withLineEnd);

// Writes one printed line through the output filter (nothing when it drops
// the line): the left indent, with `numbered` the line-number prefix of
// the current line (its number, blanks, or "   -> " for a continuation),
// then `length` bytes of `text`, each escape byte sent as transparent
// print data (one that begins a Universal Exit Language command prints as
// "?"), then with `withLineEnd` "\r\n". `text` holds `room` bytes; the line
// end may be put in them behind the text.
// With `styles` (one per byte of `text`), the text prints in their faces
// (stroke weight and posture; the motion index sent again where the font
// change would round it; with colour output the colour), back in the plain
// face at its end.
void writePrintedLine(char* text, size_t length, size_t room, bool numbered, bool withLineEnd,
                      const uint8_t* styles = nullptr);

// The column start inside emitLine: counts the column and calls
// startColumn until it returns 0 (layout.cpp).
void startColumnLoop();

// Writes a PCL command through the output filter, its "%d" fields filled
// with the int arguments (the only conversion it knows) (render.cpp).
[[gnu::format(printf, 1, 2)]] void writeFilteredFormat(const char* format, ...);

// Line marks (line_marks.cpp) ---------------------------------------------------

// Before the first byte of a file: its first line, the change map from its
// start.
void startLineMarks();

// The line of the file the text being taken belongs to: 1 + the line
// feeds taken so far (lines as a version control system counts them).
extern uint32_t sourceLine;

// A line feed of the file was taken: the next line of the file begins.
// Inline: the plain path takes it for every line.
inline void noteLineFeed() { ++sourceLine; }

// Puts the wrap mark into a continuation's indent of `length` blanks.
void placeWrapMark(char* indent, int16_t length);

// Before a text segment is written (its column started): the change bar of
// its line, the deletion mark before the line's first segment, and a
// continuation's mark in the gutter. Nothing when the filter drops output.
void writeLineMarksOfRow();
inline void writeLineMarks() {
  // Without links, change bars or a continuation to mark, nothing to do.
  if (lineMarks.rowLinks == nullptr && lineMarks.changes == nullptr &&
      (lineMarks.wrapMark == 0 || !engine.continuation)) {
    return;
  }
  writeLineMarksOfRow();
}

// A file's first printed column starts: its page is named `destination`
// (none when empty), for a PDF output.
void writeFileStartMarks(const std::string& destination);

// At the end of a file: the mark of lines deleted after its last line,
// under that line (`lineEnded`: the file ended with a line end, so the
// cursor is on the row below it).
void writeEndOfFileMarks(bool lineEnded);

// At each column start, after the spool rule: notes the printed side the
// file began on and the page the column is on (layout.cpp).
void noteColumnStart();
