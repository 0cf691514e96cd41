// Printed lines: counting and numbering a finished segment, the line
// range, and writing every printed line (text segments and header lines)
// with its indent, its line-number prefix and its text.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/internal.h"
#include "highlight/highlight.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

constexpr char kTransparentEscape[] = "\x1b&p1X\x1b";  // prints the escape glyph
constexpr size_t kTransparentSize = sizeof kTransparentEscape - 1;
// What follows the escape of the Universal Exit Language command. Printers
// look for the whole command in the byte stream below the PCL level, where
// transparent print does not hide it: that escape is printed as "?".
constexpr char kExitLanguageTail[] = "%-12345X";
constexpr size_t kExitLanguageTailSize = sizeof kExitLanguageTail - 1;
constexpr char kBlanks[] = "                                                                ";

// The escape expansion is built here, piece by piece, so that no line can
// overrun it.
char expansion[kScratchSize];

void discardSegment() {
  engine.lineFill = 0;
  engine.segmentColumn = 0;
}

// The segment bytes, each escape byte sent as transparent print data but
// the one that begins a Universal Exit Language command, which prints as
// "?". A command cut by the end of the segment is no threat: the line end
// or the position of the next segment comes between its parts.
void writeSegmentText(const char* text, size_t length) {
  if (length == 0) return;
  if (settings.escapeSubstitute != 27 || std::memchr(text, 27, length) == nullptr) {
    writeOutput(text, length);
    return;
  }
  size_t fill = 0;
  for (size_t i = 0; i < length; ++i) {
    if (fill + kTransparentSize > sizeof expansion) {
      writeOutput(expansion, fill);
      fill = 0;
    }
    if (text[i] == 27 && length - i > kExitLanguageTailSize &&
        std::memcmp(text + i + 1, kExitLanguageTail, kExitLanguageTailSize) == 0) {
      expansion[fill++] = '?';
    } else if (text[i] == 27) {
      std::memcpy(expansion + fill, kTransparentEscape, kTransparentSize);
      fill += kTransparentSize;
    } else {
      expansion[fill++] = text[i];
    }
  }
  writeOutput(expansion, fill);
}

// The face commands of the current font, made again when its pitch or
// motion index changes.
struct FaceCommands {
  double pitch = -1;
  double hmi = -1;
  char text[4][48] = {};
  size_t length[4] = {};
};
FaceCommands commands;

// After a change of stroke weight or posture the printer selects the font
// again, which sets the motion index to the font's pitch in whole dots.
// When that is not the motion index the job header set, it is set again,
// so that every character keeps its cell.
const FaceCommands& faceCommands() {
  const PrintSettings& s = settings;
  FaceCommands& f = commands;
  if (f.pitch == s.fontPitch && f.hmi == s.hmi) return f;
  f.pitch = s.fontPitch;
  f.hmi = s.hmi;
  char hmi[24];
  std::snprintf(hmi, sizeof hmi, "%2.4f", s.hmi);
  const double headerUnits = std::atof(hmi) * 60;  // 1/7200 inch, as the header sets it
  const double fontUnits = s.fontPitch > 0 ? std::round(300 / s.fontPitch) * 24 : 0;
  const bool resend = std::fabs(headerUnits - fontUnits) > 1e-6;
  for (int face = 0; face < 4; ++face) {
    int n = std::snprintf(f.text[face], sizeof f.text[face], "\x1b(s%db%dS%s%s",
                          (face & kStyleBold) ? 3 : 0, (face & kStyleItalic) ? 1 : 0,
                          resend ? "\x1b&k" : "", resend ? hmi : "");
    if (resend && n > 0 && static_cast<size_t>(n) + 1 < sizeof f.text[face]) {
      f.text[face][n++] = 'H';
      f.text[face][n] = '\0';
    }
    f.length[face] = n > 0 ? static_cast<size_t>(n) : 0;
  }
  return f;
}

// A blank, a backspace or a line feed moves the cursor the same in every
// face: its face never matters.
bool printsNothing(char c) { return c == ' ' || c == '\b' || c == '\n'; }

// Whether a byte of the text prints in a face (or a colour) other than the
// plain one.
bool hasFace(const char* text, const uint8_t* styles, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (styles[i] != kStylePlain && !printsNothing(text[i])) return true;
  }
  return false;
}

// Selects the colour of class 0 to 7, defined in the job header, when the
// styles carry colours (colour output).
constexpr char kColourSelect[8][8] = {"\x1b*v0S", "\x1b*v1S", "\x1b*v2S", "\x1b*v3S",
                                      "\x1b*v4S", "\x1b*v5S", "\x1b*v6S", "\x1b*v7S"};
constexpr size_t kColourSelectSize = 5;

// The segment bytes as writeSegmentText writes them, each run of a face
// behind the command that selects it, and the plain face at the end.
// Blanks (and the other bytes that print nothing) go on in the face before
// them, so that a face changes only where a printing character asks for it.
void writeStyledText(const char* text, const uint8_t* styles, size_t length) {
  const bool transparent = settings.escapeSubstitute == 27;
  const bool colour = settings.highlightColour != 0;
  const FaceCommands& f = faceCommands();
  size_t fill = 0;
  uint8_t current = kStylePlain;
  auto select = [&](uint8_t style) {
    const uint8_t face = style & kStyleFaceMask;
    std::memcpy(expansion + fill, f.text[face], f.length[face]);
    fill += f.length[face];
    if (colour) {
      std::memcpy(expansion + fill, kColourSelect[(style >> kStyleColourShift) & 7],
                  kColourSelectSize);
      fill += kColourSelectSize;
    }
    current = style;
  };
  for (size_t i = 0; i < length; ++i) {
    if (fill + 2 * (sizeof f.text[0] + kColourSelectSize) + kTransparentSize > sizeof expansion) {
      writeOutput(expansion, fill);
      fill = 0;
    }
    const uint8_t style = styles[i];
    if (style != current && !printsNothing(text[i])) select(style);
    if (transparent && text[i] == 27 && length - i > kExitLanguageTailSize &&
        std::memcmp(text + i + 1, kExitLanguageTail, kExitLanguageTailSize) == 0) {
      expansion[fill++] = '?';
    } else if (transparent && text[i] == 27) {
      std::memcpy(expansion + fill, kTransparentEscape, kTransparentSize);
      fill += kTransparentSize;
    } else {
      expansion[fill++] = text[i];
    }
  }
  if (current != kStylePlain) select(kStylePlain);
  writeOutput(expansion, fill);
}

}  // namespace

bool emitSegment(bool withLineEnd) {
  PrintSettings& s = settings;
  if (!engine.continuation) {
    ++s.linesOfText;
    ++engine.fileLineNumber;
  }
  if (s.rangeFirst[kRangeLines] != 0) {
    // Whole 32-bit line numbers: a long file neither wraps around to the
    // range again nor stops at line 65521 when the range runs to the end.
    if (engine.fileLineNumber < s.rangeFirst[kRangeLines]) {
      discardSegment();
      return false;
    }
    if (s.rangeLast[kRangeLines] != kRangeToEnd &&
        engine.fileLineNumber > s.rangeLast[kRangeLines]) {
      s.pageRangeState = kPastRange;
      engine.stoppedByPageRange = 0;
      discardSegment();
      return false;
    }
  }
  if (engine.columnFull) nextColumn();
  // The column change may have run past the page range: that page is not
  // printed, not even its first line.
  if (s.pageRangeState == kPastRange) {
    discardSegment();
    return false;
  }
  if (s.lineNumberRestart) engine.lineCounter = 0;
  if (!engine.continuation) ++engine.lineCounter;
  if (!engine.columnStarted) startColumnLoop();
  writeLineMarks();
  writeSegmentLine(withLineEnd);
  return true;
}

void emitLine() { emitSegment(false); }

void writeSegmentLine(bool withLineEnd) {
  writePrintedLine(engine.lineBuffer, engine.lineFill, engine.lineCapacity,
                   settings.lineNumbersOn != 0, withLineEnd,
                   engine.fileHighlighted ? engine.lineStyle : nullptr);
  engine.lineFill = 0;
}

void writePrintedLine(char* text, size_t length, size_t room, bool numbered, bool withLineEnd,
                      const uint8_t* styles) {
  const PrintSettings& s = settings;
  if (!outputPasses()) return;
  // The indent and the line-number prefix are assembled here; with the
  // text behind them they leave in one write when they fit, as they do but
  // for the longest indents and lines.
  char line[sizeof kBlanks + 32 + 512];
  size_t fill = 0;
  for (int32_t indent = s.leftIndent; indent > 0;) {
    size_t n = indent > 64 ? 64 : static_cast<size_t>(indent);
    if (fill + n > sizeof kBlanks) {
      writeOutput(line, fill);
      fill = 0;
    }
    std::memcpy(line + fill, kBlanks, n);
    fill += n;
    indent -= static_cast<int32_t>(n);
  }
  if (numbered) {
    int32_t every = s.lineNumberEvery > 0 ? s.lineNumberEvery : 1;
    if (engine.continuation) {
      std::memcpy(line + fill, "   -> ", 6);
      fill += 6;
    } else if (engine.lineCounter % static_cast<uint32_t>(every) == 0) {
      int n =
          std::snprintf(line + fill, 32, "%5lu ", static_cast<unsigned long>(engine.lineCounter));
      if (n > 0) fill += static_cast<size_t>(n < 32 ? n : 31);
    } else {
      std::memcpy(line + fill, kBlanks, 6);
      fill += 6;
    }
  }
  if (styles != nullptr && hasFace(text, styles, length)) {
    // The prefix and the line end stay in the plain face.
    if (fill > 0) writeOutput(line, fill);
    writeStyledText(text, styles, length);
    if (withLineEnd) writeOutput("\r\n", 2);
    return;
  }
  bool plain = settings.escapeSubstitute != 27 || std::memchr(text, 27, length) == nullptr;
  if (plain && fill == 0 && length + 2 <= room) {
    // The text alone: its line end goes behind it in the text's spare
    // room, and the text is written as it is.
    if (withLineEnd) {
      text[length++] = '\r';
      text[length++] = '\n';
    }
    writeOutput(text, length);
  } else if (plain && fill + length + 2 <= sizeof line) {
    std::memcpy(line + fill, text, length);
    fill += length;
    if (withLineEnd) {
      line[fill++] = '\r';
      line[fill++] = '\n';
    }
    writeOutput(line, fill);
  } else {
    if (fill > 0) writeOutput(line, fill);
    writeSegmentText(text, length);
    if (withLineEnd) writeOutput("\r\n", 2);
  }
}

void endPrintedLine() {
  if (outputPasses()) writeOutput("\r\n", 2);
}
