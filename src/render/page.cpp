// PCL interpreter: the page model (logical page, margins, cursor, ejects)
// and what is drawn on the page: text, transparent data, rectangles.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/internal.h"

// Ink coverage of a shading level (percent) as the printer lays it down.
double shadingInk(double level) {
  if (level <= 0) return 0;
  if (level <= 2) return 0.016;
  if (level <= 10) return 0.031;
  if (level <= 20) return 0.125;
  if (level <= 35) return 0.25;
  if (level <= 55) return 0.438;
  if (level <= 80) return 0.656;
  if (level <= 99) return 0.844;
  return 1;
}

// Failures ------------------------------------------------------------------

void PclInterpreter::State::fail(bool badInput, const std::string& text) {
  if (stopped) return;
  stopped = true;
  inputFailed = badInput;
  error = text;
}

// Page model ----------------------------------------------------------------

void PclInterpreter::State::setPage() {
  bool landscape = orientation == 1 || orientation == 3;
  double width = paper->width * kDot, length = paper->length * kDot;
  pageWidth = landscape ? length : width;
  pageHeight = landscape ? width : length;
  logicalOffset = (landscape ? paper->offsetLandscape : paper->offsetPortrait) * kDot;
  logicalWidth = pageWidth - 2 * logicalOffset;
}

// The page-format defaults: margins, text length, cursor home.
void PclInterpreter::State::resetMargins() {
  env.topMargin = kHalfInch;
  env.textLength = defaultTextLength(env.topMargin);
  env.leftMargin = 0;
  env.rightMargin = logicalWidth;
  home();
}

void PclInterpreter::State::home() {
  x = env.leftMargin;
  y = env.topMargin + 0.75 * env.vmi;
}

void PclInterpreter::State::reset() {
  setPage();
  env = Environment();
  resetMargins();
  symbols = findSymbolSet(env.symbolSet);
  stack.clear();
  for (auto it = macros.begin(); it != macros.end();) {
    if (permanent[it->first]) {
      ++it;
    } else {
      macroStore -= it->second.size();
      permanent.erase(it->first);
      it = macros.erase(it);
    }
  }
  overlayId = -1;
  macroId = 0;
}

bool PclInterpreter::State::beginPage() {
  if (pageBegun || stopped) return !stopped;
  if (sides >= limits.maxSides) {
    fail(true, "more than " + std::to_string(limits.maxSides) + " pages");
    return false;
  }
  if (!sink->beginPage(pageWidth, pageHeight)) {
    fail(false, sink->error());
    return false;
  }
  pageBegun = true;
  return true;
}

// Prints the page (after the overlay) and homes the cursor.
void PclInterpreter::State::eject() {
  if (inOverlay || stopped) return;
  if (overlayId >= 0) runOverlay();
  if (!beginPage()) return;
  if (!sink->endPage()) fail(false, sink->error());
  pageBegun = false;
  ++sides;
  home();
}

bool PclInterpreter::State::ejectIfMarked() {
  if (pageBegun) eject();
  return !pageBegun;
}

// Moves the cursor down by `distance`; past the bottom of the text area
// the page is ejected.
void PclInterpreter::State::moveDown(double distance) {
  y += distance;
  double bottom = env.perforationSkip ? env.topMargin + env.textLength : pageHeight;
  if (y > bottom + 0.01) eject();
}

// Drawing -------------------------------------------------------------------

void PclInterpreter::State::rectangle(double ink) {
  double left = std::max(x, 0.0), top = std::max(y, 0.0);
  double right = std::min(x + env.rectWidth, logicalWidth);
  double bottom = std::min(y + env.rectHeight, pageHeight);
  if (right <= left || bottom <= top || !beginPage()) return;
  sink->fillRect(left + logicalOffset, top, right - left, bottom - top, ink);
}

void PclInterpreter::State::glyphs(const char32_t* characters, size_t count) {
  // Glyphs are drawn where their cells lie on the logical page; the cursor
  // moves on over the rest.
  size_t first = 0, end = 0;
  if (y >= 0 && y <= pageHeight && env.hmi > 0) {
    while (first < count && x + static_cast<double>(first) * env.hmi < -0.5) ++first;
    end = first;
    while (end < count && x + static_cast<double>(end + 1) * env.hmi <= logicalWidth + 0.5) ++end;
  } else if (y >= 0 && y <= pageHeight && x >= 0 && x <= logicalWidth) {
    end = count;  // no advance: every glyph on the same cell
  }
  if (end > first && beginPage()) {
    env.font.cell = env.hmi;
    sink->drawText(x + static_cast<double>(first) * env.hmi + logicalOffset, y,
                   characters + first, end - first, env.font);
  }
  x += env.hmi * static_cast<double>(count);
  lastAdvance = env.hmi;
}

char32_t PclInterpreter::State::printable(unsigned char byte) const {
  if (symbols != nullptr) return symbolSetChar(symbols, byte);
  return byte >= 32 && byte < 127 ? byte : 0;
}

// While a macro is recorded: false once it has grown past its limit.
bool PclInterpreter::State::definitionFits() {
  if (definition.size() <= limits.maxMacroBytes) return true;
  active->setCapture(nullptr);
  fail(true, "macro " + std::to_string(macroId) + " is larger than " +
                 std::to_string(limits.maxMacroBytes >> 20) + " MiB");
  return false;
}

void PclInterpreter::State::text(const unsigned char* bytes, size_t count) {
  if (defining) definitionFits();
  if (defining || stopped) return;
  for (size_t i = 0; i < count; ++i) {
    unsigned char c = bytes[i];
    switch (c) {
      case '\r':
        x = env.leftMargin;
        continue;
      case '\n':
        moveDown(env.vmi);
        continue;
      case '\f':
        eject();
        continue;
      case '\b':
        x = std::max(x - lastAdvance, std::min(x, env.leftMargin));
        continue;
      case '\t': {
        double tab = 8 * env.hmi;
        if (tab > 0) x = env.leftMargin + (std::floor((x - env.leftMargin) / tab + 1e-6) + 1) * tab;
        continue;
      }
      default:
        break;
    }
    // A run of printable bytes goes to the sink in one piece.
    char32_t run[256];
    size_t n = 0;
    for (; i < count && n < std::size(run); ++i) {
      char32_t character = printable(bytes[i]);
      if (character == 0) break;
      run[n++] = character;
    }
    if (n > 0) {
      glyphs(run, n);
      --i;  // the byte that ended the run is looked at next
    }
    if (stopped) return;
  }
}

void PclInterpreter::State::data(const PclParameter& p, const unsigned char* bytes, size_t count) {
  if (defining) definitionFits();
  if (defining || stopped || p.prefix != '&' || p.group != 'p' || p.letter != 'X') return;
  // Transparent print: every byte is a glyph, control codes included.
  for (size_t i = 0; i < count && !stopped; ++i) {
    char32_t character = symbolSetGlyph(symbols, bytes[i]);
    if (character < 0x20 || (character >= 0x7f && character < 0xa0)) {
      character = printable(bytes[i]);
    }
    if (character != 0) glyphs(&character, 1);
  }
}

void PclInterpreter::State::shortEscape(char code) {
  if (defining || stopped) return;
  switch (code) {
    case 'E':
      if (ejectIfMarked()) reset();
      break;
    case '9':
      env.leftMargin = 0;
      env.rightMargin = logicalWidth;
      break;
    case '=':
      moveDown(env.vmi / 2);
      break;
    default:
      break;  // display functions and the like: nothing on paper
  }
}
