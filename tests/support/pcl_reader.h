// Test reader of FOLIAN's PCL stream: splits it into commands and sides,
// follows the cursor and the margins, and tells what a person would see on
// each side: which text lines landed in which column at which row, the
// rectangles drawn and the macro calls (hole-punch markers).
#pragma once

#include <string>
#include <vector>

struct PclCommand {
  enum Kind { Escape, Text, CarriageReturn, LineFeed, FormFeed };
  Kind kind = Text;
  std::string bytes;  // the command's bytes as they stand in the stream
};

// A line of text in the text area: the top and left margins of the text
// position in force, and the row below the top margin (0 first).
struct PclTextLine {
  int topMargin = 0;   // lines
  int leftMargin = 0;  // character columns
  int row = 0;
  std::string text;  // text runs of the row; a transparent escape is 0x1b
  // The face of each byte of text, by the stroke weight (3 and up bold)
  // and style (1 italic) in force: '.' medium upright, 'b' bold, 'i'
  // italic, 'x' bold italic.
  std::string faces;
};

// Where a mark drawn beside a line of text lies: when the cursor was saved
// (ESC&f0S) on a text row, what follows until it is restored is placed
// relative to that row's cursor (y, x then count from it, in dots; a
// carriage return takes x back to the left margin, 0).
struct PclAnchor {
  bool onRow = false;  // placed relative to a text row
  int topMargin = 0;   // the row's text position
  int leftMargin = 0;
  int row = 0;
};

// Text placed by a dot position (the title prints).
struct PclDotText {
  int y = 0;
  int x = 0;
  std::string text;
  PclAnchor anchor;
};

struct PclRect {
  int y = 0;
  int x = 0;
  int width = 0;
  int height = 0;
  int fill = 0;   // 0 solid, 2 shading
  int shade = 0;  // shading level when fill is 2
  PclAnchor anchor;
};

struct PclMacroCall {
  int macro = 0;
  int y = 0;
  int x = 0;
};

struct PclSide {
  std::vector<PclTextLine> lines;
  std::vector<PclDotText> dotTexts;
  std::vector<PclRect> rects;
  std::vector<PclMacroCall> macroCalls;
  bool ejected = false;  // ended by "\f" (else by a reset or the stream's end)

  // The lines whose left margin is `leftMargin`, in row order.
  std::vector<std::string> column(int leftMargin) const;
  // The distinct left margins of the side's text lines, ascending.
  std::vector<int> leftMargins() const;
  bool blank() const { return lines.empty() && dotTexts.empty() && rects.empty(); }
};

struct PclDocument {
  std::vector<PclCommand> commands;
  std::vector<PclSide> sides;   // every "\f" ends one; a reset ends one with content
  std::string macroDefinition;  // bytes between the last macro start and stop
  int formFeeds = 0;
};

PclDocument readPcl(const std::string& bytes);

// The text of a line with its faces marked: "<b>int</b> main(<b>void</b>)",
// "<i>...</i>" italic, "<x>...</x>" bold italic. A blank is inside a run
// when the characters on both sides of it are (a blank prints the same in
// every face).
std::string markedText(const PclTextLine& line);

// Printable form of PCL bytes for failure messages (ESC shown as "\e").
std::string showPcl(const std::string& bytes);
