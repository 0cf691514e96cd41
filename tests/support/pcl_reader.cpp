// Test reader of the PCL stream.

#include "support/pcl_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// One parameter of a parameterized escape sequence: its value text and
// its (upper-cased) parameter letter.
struct Parameter {
  std::string value;
  char letter = 0;
  // A value with a leading sign moves the cursor from where it is instead of setting it.
  bool relative() const { return !value.empty() && (value[0] == '+' || value[0] == '-'); }
  // atoi stops at a '.', so "12.5" gives 12; an empty value gives 0.
  int number() const { return value.empty() ? 0 : std::atoi(value.c_str()); }
};

struct Reader {
  PclDocument doc;
  PclSide side;
  // Set by anything written, drawn or called; a reset ends the side only when it is set, while a
  // form feed always ends one.
  bool sideHasContent = false;
  // Cursor and text area.
  int y = 0, x = 0;
  // topMargin comes from ESC&lE, leftMargin from ESC&aL, and row counts line feeds since the last
  // form feed, reset or ESC&aR.
  int topMargin = 0, leftMargin = 0, row = 0;
  bool dotMode = false;  // text goes to a dot position (title)
  PclTextLine* currentLine = nullptr;
  PclDotText* currentDotText = nullptr;
  // Rectangle size and shading.
  int rectWidth = 0, rectHeight = 0, shade = 0;
  int macroId = 0;
  int weight = 0, style = 0;  // the font's stroke weight and style
  // While set, only the &f commands take effect, so a macro's body adds no text, rows, rectangles
  // or content.
  bool inMacro = false;
  size_t macroStart = 0;
  // The cursor stack (ESC&f0S saves, ESC&f1S restores) and the text row
  // the marks drawn meanwhile are placed from.
  struct Saved {
    int y, x, row;
    bool dotMode;
    long line, dotText;  // indices of the current line and dot text, -1 none
    PclAnchor anchor;
  };
  std::vector<Saved> stack;
  PclAnchor anchor;

  void push() {
    // Indices rather than pointers are saved, since later pushes to side.lines or side.dotTexts
    // can reallocate and move the elements.
    long line = currentLine ? static_cast<long>(currentLine - side.lines.data()) : -1;
    long dot = currentDotText ? static_cast<long>(currentDotText - side.dotTexts.data()) : -1;
    stack.push_back({y, x, row, dotMode, line, dot, anchor});
    // Saved on a text row, the anchor becomes that row and y and x restart at 0, so dot moves
    // until the restore count from the row's cursor; in dot mode anchor and position stay as they
    // are.
    if (!dotMode) {
      anchor = {true, topMargin, leftMargin, row};
      y = x = 0;
    }
  }

  void pop() {
    // A restore without a matching save is ignored.
    if (stack.empty()) return;
    const Saved s = stack.back();
    stack.pop_back();
    y = s.y;
    x = s.x;
    row = s.row;
    dotMode = s.dotMode;
    anchor = s.anchor;
    // Each index is checked against the current size, since a form feed may have started a new
    // side with shorter vectors while the stack was kept.
    currentLine = s.line >= 0 && static_cast<size_t>(s.line) < side.lines.size()
                      ? &side.lines[static_cast<size_t>(s.line)]
                      : nullptr;
    currentDotText = s.dotText >= 0 && static_cast<size_t>(s.dotText) < side.dotTexts.size()
                         ? &side.dotTexts[static_cast<size_t>(s.dotText)]
                         : nullptr;
  }

  void carriageReturn() {
    // Outside an anchored row a carriage return leaves x alone.
    if (anchor.onRow) x = 0;
  }

  void endSide(bool ejected) {
    side.ejected = ejected;
    // The finished side is copied into the document, and the text pointers are cleared because
    // they pointed into the old side.
    doc.sides.push_back(side);
    side = PclSide();
    sideHasContent = false;
    currentLine = nullptr;
    currentDotText = nullptr;
  }

  void text(const std::string& t) {
    if (inMacro) return;
    sideHasContent = true;
    if (dotMode) {
      if (currentDotText == nullptr) {
        // Runs written in dot mode join one dot text until the cursor is moved again.
        side.dotTexts.push_back({y, x, "", anchor});
        currentDotText = &side.dotTexts.back();
      }
      currentDotText->text += t;
      return;
    }
    if (currentLine == nullptr) {
      // The line keeps the margins and row in force when its first text arrives.
      side.lines.push_back({topMargin, leftMargin, row, "", ""});
      currentLine = &side.lines.back();
    }
    currentLine->text += t;
    // Weight 3 or more sets bit 0 and style 1 sets bit 1: weight 3 with style 1 gives index 3,
    // 'x'; weight 0 with style 0 gives '.'.
    const char face = ".bix"[(weight >= 3 ? 1 : 0) | (style == 1 ? 2 : 0)];
    currentLine->faces.append(t.size(), face);
  }

  void lineFeed() {
    if (inMacro) return;
    ++row;
    // The next text, even at the same margins, starts a new PclTextLine.
    currentLine = nullptr;
  }

  void escape(char prefix, char group, const std::vector<Parameter>& params) {
    // A combined sequence such as ESC*p155y40X applies its parameters in order, y 155 and then x
    // 40.
    for (const Parameter& p : params) apply(prefix, group, p);
  }

  void apply(char prefix, char group, const Parameter& p) {
    if (prefix == '&' && group == 'f') {
      // Cursor saves and restores count only outside a macro definition.
      if (p.letter == 'S' && !inMacro) {
        if (p.number() == 0) push();
        if (p.number() == 1) pop();
      }
      if (p.letter == 'Y') macroId = p.number();
      if (p.letter == 'X') {
        int op = p.number();
        if (op == 0) {
          inMacro = true;
          // The start escape is already the last recorded command, since readPcl records a
          // sequence before applying it.
          macroStart = doc.commands.size() - 1;
        } else if (op == 1) {
          inMacro = false;
          doc.macroDefinition.clear();
          // The loop stops before the last command, the stop escape itself, so the definition
          // holds only the bytes strictly between start and stop; a later definition replaces an
          // earlier one.
          for (size_t i = macroStart + 1; i + 1 < doc.commands.size(); ++i) {
            doc.macroDefinition += doc.commands[i].bytes;
          }
        } else if ((op == 2 || op == 3) && !inMacro) {
          side.macroCalls.push_back({macroId, y, x});
          sideHasContent = true;
        }
      }
      return;
    }
    // Every other command inside a macro definition is dropped.
    if (inMacro) return;
    if (prefix == '*' && group == 'p') {
      if (p.letter == 'X') x = p.relative() ? x + p.number() : p.number();
      if (p.letter == 'Y') y = p.relative() ? y + p.number() : p.number();
      // Any position move switches to dot mode and ends the current line and dot text, so the next
      // text starts a new entry.
      dotMode = true;
      currentDotText = nullptr;
      currentLine = nullptr;
      return;
    }
    if (prefix == '*' && group == 'c') {
      if (p.letter == 'A') rectWidth = p.number();
      if (p.letter == 'B') rectHeight = p.number();
      if (p.letter == 'G') shade = p.number();
      if (p.letter == 'P') {
        side.rects.push_back(
            {y, x, rectWidth, rectHeight, p.number(), p.number() == 2 ? shade : 0, anchor});
        sideHasContent = true;
      }
      return;
    }
    if (prefix == '(' && group == 's') {
      if (p.letter == 'B') weight = p.number();
      if (p.letter == 'S') style = p.number();
      return;
    }
    if (prefix == '&' && group == 'l' && p.letter == 'E') {
      topMargin = p.number();
      return;
    }
    if (prefix == '&' && group == 'a') {
      if (p.letter == 'L') leftMargin = p.number();
      if (p.letter == 'R') {
        row = p.number();
        // A row position returns to text mode, and the next text starts a new line at that row.
        dotMode = false;
        currentLine = nullptr;
      }
    }
  }
};

}  // namespace

std::vector<std::string> PclSide::column(int margin) const {
  std::vector<const PclTextLine*> picked;
  for (const PclTextLine& l : lines) {
    if (l.leftMargin == margin) picked.push_back(&l);
  }
  // stable_sort keeps stream order among lines on the same row, such as runs split by a cursor
  // move.
  std::stable_sort(picked.begin(), picked.end(),
                   [](const PclTextLine* a, const PclTextLine* b) { return a->row < b->row; });
  std::vector<std::string> out;
  for (const PclTextLine* l : picked) out.push_back(l->text);
  return out;
}

std::vector<int> PclSide::leftMargins() const {
  std::set<int> margins;
  for (const PclTextLine& l : lines) margins.insert(l.leftMargin);
  return {margins.begin(), margins.end()};
}

PclDocument readPcl(const std::string& bytes) {
  Reader r;
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      size_t start = i++;
      // A lone ESC at the end of the stream is dropped without a command.
      if (i >= n) break;
      char prefix = bytes[i++];
      // A character outside '!'..'/' after ESC makes a two-character sequence; 'E' among them is
      // the reset.
      if (prefix < 0x21 || prefix > 0x2f) {
        // Two-character sequence: reset, clear margins, half line feed ...
        r.doc.commands.push_back({PclCommand::Escape, bytes.substr(start, i - start)});
        if (prefix == 'E') {
          // A reset at the very start or right after a form feed opens no blank side.
          if (r.sideHasContent) r.endSide(false);
          r.topMargin = r.leftMargin = r.row = 0;
          r.stack.clear();
          r.anchor = PclAnchor();
          r.weight = r.style = 0;
        }
        continue;
      }
      char group = 0;
      // The group character is optional and taken only from 0x60..0x7e.
      if (i < n && bytes[i] >= 0x60 && bytes[i] <= 0x7e) group = bytes[i++];
      std::vector<Parameter> params;
      bool done = false;
      while (i < n && !done) {
        Parameter p;
        while (i < n && (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == '+' ||
                         bytes[i] == '-' || bytes[i] == '.')) {
          p.value += bytes[i++];
        }
        // When the stream ends inside a parameter, that parameter is dropped and the sequence is
        // recorded as far as it goes.
        if (i >= n) break;
        char letter = bytes[i++];
        // A letter below 0x40 or above 0x5e, as a lower-case one, chains another parameter, and
        // one in 0x40..0x5e ends the sequence; letters are upper-cased so that apply tests a
        // single case.
        done = letter >= 0x40 && letter <= 0x5e;
        p.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        params.push_back(p);
      }
      r.doc.commands.push_back({PclCommand::Escape, bytes.substr(start, i - start)});
      // Transparent print data: the count of bytes that follow are text.
      if (prefix == '&' && group == 'p' && !params.empty() && params.back().letter == 'X') {
        // The count is clamped to the bytes left; these bytes may hold ESC and are never parsed as
        // commands, and the &p parameters themselves are not applied.
        size_t count = static_cast<size_t>(params.back().number());
        count = std::min(count, n - i);
        r.doc.commands.push_back({PclCommand::Text, bytes.substr(i, count)});
        r.text(bytes.substr(i, count));
        i += count;
        continue;
      }
      r.escape(prefix, group, params);
      continue;
    }
    if (b == '\r') {
      r.doc.commands.push_back({PclCommand::CarriageReturn, "\r"});
      r.carriageReturn();
      ++i;
      continue;
    }
    if (b == '\n') {
      r.doc.commands.push_back({PclCommand::LineFeed, "\n"});
      r.lineFeed();
      ++i;
      continue;
    }
    if (b == '\f') {
      r.doc.commands.push_back({PclCommand::FormFeed, "\f"});
      // Every form feed ends a side, even a blank one, and restarts the rows at 0.
      ++r.doc.formFeeds;
      r.endSide(true);
      r.row = 0;
      ++i;
      continue;
    }
    size_t start = i;
    // Plain text runs up to the next ESC, CR, LF or FF.
    while (i < n && bytes[i] != 0x1b && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\f')
      ++i;
    r.doc.commands.push_back({PclCommand::Text, bytes.substr(start, i - start)});
    r.text(bytes.substr(start, i - start));
  }
  // A last side without content is not added.
  if (r.sideHasContent) r.endSide(false);
  return r.doc;
}

std::string markedText(const PclTextLine& line) {
  std::string out;
  char open = '.';
  auto close = [&] {
    if (open != '.') out += std::string("</") + open + ">";
    open = '.';
  };
  for (size_t i = 0; i < line.text.size(); ++i) {
    const char c = line.text[i];
    // Bytes beyond the end of faces count as medium upright.
    const char face = i < line.faces.size() ? line.faces[i] : '.';
    if (c == ' ') {
      // Inside the run only when the next printing character goes on in it.
      size_t next = line.text.find_first_not_of(' ', i);
      if (next == std::string::npos || next >= line.faces.size() || line.faces[next] != open) {
        close();
      }
    } else if (face != open) {
      close();
      if (face != '.') out += std::string("<") + face + ">";
      open = face;
    }
    out += c;
  }
  close();
  return out;
}

std::string showPcl(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b == 0x1b) {
      out += "\\e";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\f') {
      out += "\\f";
    } else if (b < 32 || b > 126) {
      char hex[8];
      // Other control and non-ASCII bytes are shown as "\x" with two lower-case hex digits, 0x07
      // as "\x07".
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}
