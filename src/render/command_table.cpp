// PCL interpreter: the command table, from (parameterised character, group
// character, parameter letter) to the handler that changes the page model
// or the macro store.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/interpreter.h"

namespace {

using State = PclInterpreter::State;
using Parameter = PclParameter;

// Cursor ---------------------------------------------------------------------------

constexpr double kMoveLimit = 1e8;

// A signed parameter ("+" or "-") moves from the current x; an unsigned one is absolute. Either
// way the result is clamped to ±1e8. For example, with x at 100, "+50" gives 150 and "50" gives
// 50.
void moveX(State& s, const Parameter& p, double units) {
  double x = p.hasSign ? s.page.x + units : units;
  s.page.x = std::clamp(x, -kMoveLimit, kMoveLimit);
}

// An absolute vertical position is measured from `origin`: the top margin for dots and decipoints,
// and the first line's place for rows.
void moveY(State& s, const Parameter& p, double units, double origin) {
  double y = p.hasSign ? s.page.y + units : origin + units;
  s.page.y = std::clamp(y, -kMoveLimit, kMoveLimit);
}

void dotX(State& s, const Parameter& p) { moveX(s, p, p.value * kDot); }
void dotY(State& s, const Parameter& p) { moveY(s, p, p.value * kDot, s.page.env.topMargin); }
void columnX(State& s, const Parameter& p) { moveX(s, p, p.value * s.page.env.hmi); }
// A decipoint is 10 units, 720 to the inch.
void decipointX(State& s, const Parameter& p) { moveX(s, p, p.value * 10); }
void decipointY(State& s, const Parameter& p) { moveY(s, p, p.value * 10, s.page.env.topMargin); }
void rowY(State& s, const Parameter& p) {
  const Environment& env = s.page.env;
  // An absolute row is counted from the top margin plus 0.75 VMI. With margin 0 and VMI 1200, row
  // 0 gives 900 and row 2 gives 3300.
  moveY(s, p, p.value * env.vmi, env.topMargin + 0.75 * env.vmi);
}

// Horizontal margins: the left at column # and the right after column #,
// in the HMI in force at that moment.
void leftMargin(State& s, const Parameter& p) {
  Environment& env = s.page.env;
  // Ignored when negative or when the margin would reach the right margin; for example, column 10
  // at HMI 720 gives 7200.
  if (p.value >= 0 && p.value * env.hmi < env.rightMargin) env.leftMargin = p.value * env.hmi;
}

void rightMargin(State& s, const Parameter& p) {
  Environment& env = s.page.env;
  // The edge after column n is (n + 1) * HMI, capped at the logical width, and ignored unless it
  // stays right of the left margin. For example, column 79 at HMI 720 gives 57600.
  if (p.value >= 0 && (p.value + 1) * env.hmi > env.leftMargin) {
    env.rightMargin = std::min((p.value + 1) * env.hmi, s.page.logicalWidth());
  }
}

// Page format ----------------------------------------------------------------------

void paperSize(State& s, const Parameter& p) { s.page.setPaper(static_cast<int>(p.value)); }

void orientation(State& s, const Parameter& p) {
  // Values outside 0..3 are ignored.
  if (p.value >= 0 && p.value <= 3) s.page.setOrientation(static_cast<int>(p.value));
}

// Paper source and duplex: a marked page is ejected, the cursor homed.
void ejectAndHome(State& s, const Parameter&) {
  // Only a marked page is ejected, so a paper or duplex command does not emit a blank page.
  s.page.ejectIfMarked();
  s.page.home();
}

void topMargin(State& s, const Parameter& p) {
  Environment& env = s.page.env;
  // Ignored when the margin would reach the page height. Accepting a margin also resets the text
  // length to the default for it.
  if (p.value >= 0 && p.value * env.vmi < s.page.pageHeight()) {
    env.topMargin = p.value * env.vmi;
    env.textLength = s.page.defaultTextLength(env.topMargin);
  }
}

void textLength(State& s, const Parameter& p) {
  Environment& env = s.page.env;
  if (p.value == 0) {
    env.textLength = s.page.defaultTextLength(env.topMargin);
  } else if (p.value > 0 && env.topMargin + p.value * env.vmi <= s.page.pageHeight()) {
    env.textLength = p.value * env.vmi;
  }
}

void perforationSkip(State& s, const Parameter& p) {
  // Values other than 0 and 1 are ignored.
  if (p.value == 0 || p.value == 1) s.page.env.perforationSkip = p.value == 1;
}

void verticalMotionIndex(State& s, const Parameter& p) {
  // VMI is given in 1/48 inch, 150 units each; for example, 8 gives 1200, which is 6 lines per
  // inch. A value of 0 is accepted.
  if (p.value >= 0 && p.value * 150 <= s.page.pageHeight()) s.page.env.vmi = p.value * 150;
}

void linesPerInch(State& s, const Parameter& p) {
  // For example, 8 lines per inch gives a VMI of 900.
  if (p.value > 0) s.page.env.vmi = kUnitsPerInch / p.value;
}

void horizontalMotionIndex(State& s, const Parameter& p) {
  // HMI is given in 1/120 inch, 60 units each; for example, 12 gives 720, which is 10 characters
  // per inch.
  if (p.value >= 0 && p.value * 60 <= s.page.pageWidth()) s.page.env.hmi = p.value * 60;
}

// Font -----------------------------------------------------------------------------

void symbolSet(State& s, const Parameter& p) {
  // The set's number is value * 32 + (letter - 64), with letters @ through ^ giving 0 to 30; for
  // example, "10U" gives 10 * 32 + 21 = 341.
  if (p.letter >= '@' && p.letter <= '^' && p.value >= 0 && p.value <= 1023) {
    s.page.env.symbolSet = static_cast<uint16_t>(p.value * 32 + (p.letter - 64));
    s.page.fontChanged();
  }
}

// A font selection takes effect at the end of its sequence.
void fontSelected(State& s, const Parameter& p) {
  // Only the sequence's last parameter calls fontChanged, so several font parameters in one
  // sequence change the font once.
  if (p.last) s.page.fontChanged();
}

void pitch(State& s, const Parameter& p) {
  // An out-of-range value is dropped, but the call below still runs, so a sequence ending on it
  // still applies the parameters before.
  if (p.value > 0 && p.value <= 1000) s.page.env.font.pitch = p.value;
  fontSelected(s, p);
}

void height(State& s, const Parameter& p) {
  if (p.value > 0 && p.value <= 1000) s.page.env.font.height = p.value;
  fontSelected(s, p);
}

void style(State& s, const Parameter& p) {
  // The style and the weight (next) are stored as given, with no range check.
  s.page.env.font.style = static_cast<int>(p.value);
  fontSelected(s, p);
}

void strokeWeight(State& s, const Parameter& p) {
  s.page.env.font.weight = static_cast<int>(p.value);
  fontSelected(s, p);
}

// Text colour (PCL 5c): three components, assigned to a palette index,
// then selected as the colour the text is drawn in.
void colourComponent(State& s, const Parameter& p) {
  // Letters A, B and C fill components 0, 1 and 2, each clamped to 0..255.
  s.page.env.colourComponents[p.letter - 'A'] = std::clamp(p.value, 0.0, 255.0);
}

void assignColour(State& s, const Parameter& p) {
  Environment& env = s.page.env;
  // An index outside the palette is ignored.
  if (p.value < 0 || p.value >= static_cast<double>(std::size(env.palette))) return;
  uint32_t rgb = 0;
  // The components are packed as 0xRRGGBB in A, B, C order, with fractions cut off; for example,
  // 255, 128, 0 gives 0xFF8000.
  for (double component : env.colourComponents) rgb = rgb << 8 | static_cast<uint32_t>(component);
  env.palette[static_cast<int>(p.value)] = rgb;
}

void foregroundColour(State& s, const Parameter& p) {
  Environment& env = s.page.env;
  if (p.value < 0 || p.value >= static_cast<double>(std::size(env.palette))) return;
  // The entry is copied, so assigning to the index later does not change a colour already
  // selected.
  env.font.colour = env.palette[static_cast<int>(p.value)];
}

// Rectangles -----------------------------------------------------------------------

void rectangleWidthDots(State& s, const Parameter& p) {
  // Negative sizes count as 0.
  s.page.env.rectWidth = std::max(0.0, p.value) * kDot;
}
void rectangleHeightDots(State& s, const Parameter& p) {
  s.page.env.rectHeight = std::max(0.0, p.value) * kDot;
}
void rectangleWidthDecipoints(State& s, const Parameter& p) {
  s.page.env.rectWidth = std::max(0.0, p.value) * 10;
}
void rectangleHeightDecipoints(State& s, const Parameter& p) {
  s.page.env.rectHeight = std::max(0.0, p.value) * 10;
}
void shadingLevel(State& s, const Parameter& p) { s.page.env.shading = std::max(0.0, p.value); }

void fillRectangle(State& s, const Parameter& p) {
  // Negative types count as 0 (black); type 4 and types above 5 draw nothing.
  switch (static_cast<int>(std::max(0.0, p.value))) {
    case 0:  // black
    case 5:  // the current pattern: drawn black
      s.page.rectangle(1);
      break;
    case 1:  // white: erases
      s.page.rectangle(0);
      break;
    case 2:
      // The ink comes from the current shading level through shadingInk.
      s.page.rectangle(shadingInk(s.page.env.shading));
      break;
    case 3:  // cross-hatch, drawn as its average grey
      s.page.rectangle(0.25);
      break;
    default:
      break;
  }
}

// Macros and the cursor stack ------------------------------------------------------

void macroId(State& s, const Parameter& p) {
  // An ID outside 0..32767 leaves the current one in place.
  if (p.value >= 0 && p.value <= 32767) s.macros.macroId = static_cast<int>(p.value);
}

void cursorStack(State& s, const Parameter& p) {
  if (p.value == 0) s.page.pushCursor();
  // Any value other than 0 or 1 is ignored.
  if (p.value == 1) s.page.popCursor();
}

void macroControl(State& s, const Parameter& p) {
  MacroStore& macros = s.macros;
  int id = macros.macroId;
  switch (static_cast<int>(p.value)) {
    case 0:  // start a definition; replayed from a macro, its own start does nothing
      if (!macros.replaying()) macros.startDefinition();
      break;
    case 2:  // execute
    case 3:  // call
      // Execute (2) and call (3) differ only in the flag passed to runMacro.
      s.runMacro(id, p.value == 3);
      break;
    case 4:
      // Only a macro that exists becomes the overlay.
      if (macros.has(id)) macros.overlayId = id;
      break;
    case 5:
      macros.overlayId = -1;
      break;
    case 6:
      macros.removeAll();
      break;
    case 7:
      macros.removeTemporary();
      break;
    case 8:
      macros.remove(id);
      break;
    case 9:
    case 10:
      // 10 makes the macro permanent and 9 temporary.
      macros.setPermanent(id, p.value == 10);
      break;
    default:  // 1, the end of a definition, outside one
      break;
  }
}

struct Row {
  char prefix;
  char group;
  char letter;  // 0: any letter not named in a row before
  PclCommandHandler handler;
};

// The first matching row wins, so a row with letter 0 must come after the named letters of its
// prefix and group, as "(s" does after H, V, S and B. The '(' row with group 0 takes every symbol
// set letter.
constexpr Row kCommands[] = {
    {'*', 'p', 'X', dotX},
    {'*', 'p', 'Y', dotY},
    {'&', 'a', 'R', rowY},
    {'&', 'a', 'C', columnX},
    {'&', 'a', 'H', decipointX},
    {'&', 'a', 'V', decipointY},
    {'&', 'a', 'L', leftMargin},
    {'&', 'a', 'M', rightMargin},
    {'&', 'l', 'A', paperSize},
    {'&', 'l', 'O', orientation},
    {'&', 'l', 'H', ejectAndHome},
    {'&', 'l', 'S', ejectAndHome},
    {'&', 'l', 'E', topMargin},
    {'&', 'l', 'F', textLength},
    {'&', 'l', 'L', perforationSkip},
    {'&', 'l', 'C', verticalMotionIndex},
    {'&', 'l', 'D', linesPerInch},
    {'&', 'k', 'H', horizontalMotionIndex},
    {'(', 0, 0, symbolSet},
    {'(', 's', 'H', pitch},
    {'(', 's', 'V', height},
    {'(', 's', 'S', style},
    {'(', 's', 'B', strokeWeight},
    {'(', 's', 0, fontSelected},
    {'*', 'v', 'A', colourComponent},
    {'*', 'v', 'B', colourComponent},
    {'*', 'v', 'C', colourComponent},
    {'*', 'v', 'I', assignColour},
    {'*', 'v', 'S', foregroundColour},
    {'*', 'c', 'A', rectangleWidthDots},
    {'*', 'c', 'B', rectangleHeightDots},
    {'*', 'c', 'H', rectangleWidthDecipoints},
    {'*', 'c', 'V', rectangleHeightDecipoints},
    {'*', 'c', 'G', shadingLevel},
    {'*', 'c', 'P', fillRectangle},
    {'&', 'f', 'Y', macroId},
    {'&', 'f', 'S', cursorStack},
    {'&', 'f', 'X', macroControl},
};

}  // namespace

// A linear scan of the table; the group must match exactly, and a letter of 0 in a row matches any
// letter. Null is returned for a command that has no row.
PclCommandHandler findPclCommand(const PclParameter& parameter) {
  for (const Row& row : kCommands) {
    if (row.prefix == parameter.prefix && row.group == parameter.group &&
        (row.letter == parameter.letter || row.letter == 0)) {
      return row.handler;
    }
  }
  return nullptr;
}
