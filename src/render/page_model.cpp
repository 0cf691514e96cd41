// PCL interpreter: the page model (logical page, margins, cursor, ejects)
// and what is drawn on the page: text, transparent data, rectangles.

#include "render/page_model.h"

#include <cmath>
#include <iterator>

// Each level takes the step at or above it: 15 gives 0.125 and 50 gives 0.438. Anything over 99 is
// solid, and zero or below lays no ink.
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

// Only the first failure is kept. badInput separates a passed limit from a failing sink.
void RenderFailure::fail(bool badInput, const std::string& text) {
  if (stopped) return;
  stopped = true;
  inputFailed = badInput;
  error = text;
}

// setPage must run before resetMargins, because the right margin and the text length come from the
// page size it computes.
PageModel::PageModel(PageSink* sink, int32_t maxSides, RenderFailure* failure)
    : sink_(sink), maxSides_(maxSides), failure_(failure) {
  setPage();
  resetMargins();
  selectSymbols();
}

// Page -------------------------------------------------------------------------

void PageModel::setPage() {
  // Orientations 1 and 3 turn the paper. Letter in landscape is 3300 dots wide with offset 60, so
  // its logical width is 3300 - 120 = 3180 dots (times kDot).
  bool landscape = orientation_ == 1 || orientation_ == 3;
  double width = paper_->width * kDot, length = paper_->length * kDot;
  pageWidth_ = landscape ? length : width;
  pageHeight_ = landscape ? width : length;
  logicalOffset_ = (landscape ? paper_->offsetLandscape : paper_->offsetPortrait) * kDot;
  logicalWidth_ = pageWidth_ - 2 * logicalOffset_;
}

void PageModel::setPaper(int code) {
  for (const Paper& candidate : kPapers) {
    // An entry is taken only once any marked page has been ejected. A code not in kPapers changes
    // nothing.
    if (candidate.code != code || !ejectIfMarked()) continue;
    paper_ = &candidate;
    setPage();
    resetMargins();
  }
}

void PageModel::setOrientation(int orientation) {
  if (orientation < 0 || orientation > 3 || !ejectIfMarked()) return;
  orientation_ = orientation;
  setPage();
  resetMargins();
}

bool PageModel::reset() {
  if (!ejectIfMarked()) return false;
  setPage();
  // env is reset before resetMargins, which writes the margins back into it.
  env = Environment();
  resetMargins();
  selectSymbols();
  stack_.clear();
  return true;
}

void PageModel::resetMargins() {
  env.topMargin = kHalfInch;
  env.textLength = defaultTextLength(env.topMargin);
  env.leftMargin = 0;
  env.rightMargin = logicalWidth_;
  home();
}

void PageModel::home() {
  x = env.leftMargin;
  y = env.topMargin + 0.75 * env.vmi;
}

bool PageModel::beginPage() {
  // A page is begun lazily, at its first mark. Later calls only report whether the run has
  // stopped. Because sides_ counts printed pages, the page after maxSides_ fails as bad input.
  if (pageBegun_ || failure_->stopped) return !failure_->stopped;
  if (sides_ >= maxSides_) {
    failure_->fail(true, "more than " + std::to_string(maxSides_) + " pages");
    return false;
  }
  if (!sink_->beginPage(pageWidth_, pageHeight_)) {
    failure_->fail(false, sink_->error());
    return false;
  }
  pageBegun_ = true;
  return true;
}

void PageModel::eject() {
  if (inOverlay_ || failure_->stopped) return;
  if (events_ != nullptr) {
    // While the overlay draws, inOverlay_ makes eject return at once, so the overlay cannot eject
    // the page it is drawing on.
    inOverlay_ = true;
    events_->pageEnding();
    inOverlay_ = false;
  }
  // A page with no marks is begun here so that it is still printed.
  if (!beginPage()) return;
  if (!sink_->endPage()) failure_->fail(false, sink_->error());
  pageBegun_ = false;
  ++sides_;
  home();
}

void PageModel::nameDestination(const std::string& name) {
  if (!failure_->stopped) sink_->nameDestination(name);
}

void PageModel::addOutlineEntry(const std::string& title, const std::string& name) {
  if (!failure_->stopped) sink_->addOutlineEntry(title, name);
}

void PageModel::linkRow(double width, const std::string& name) {
  if (inOverlay_ || !beginPage()) return;
  // The row's cell: from three quarters of a line above the baseline to a
  // quarter below it.
  sink_->addLink(logicalOffset_ + x, y - 0.75 * env.vmi, width, env.vmi, name);
}

bool PageModel::ejectIfMarked() {
  if (pageBegun_) eject();
  return !pageBegun_;
}

bool PageModel::finish() {
  // A begun page is ended but sides_ is not incremented for it.
  if (pageBegun_ && !sink_->endPage()) failure_->fail(false, sink_->error());
  pageBegun_ = false;
  if (!sink_->finish()) failure_->fail(false, sink_->error());
  return !failure_->stopped;
}

// Cursor -----------------------------------------------------------------------

void PageModel::pushCursor() {
  // Pushes beyond kStackDepth (20) are dropped without notice. A pop on an empty stack leaves the
  // cursor where it is.
  if (stack_.size() < kStackDepth) stack_.push_back({x, y});
}

void PageModel::popCursor() {
  if (stack_.empty()) return;
  x = stack_.back().x;
  y = stack_.back().y;
  stack_.pop_back();
}

void PageModel::moveDown(double distance) {
  y += distance;
  double bottom = env.perforationSkip ? env.topMargin + env.textLength : pageHeight_;
  // The 0.01 margin keeps a line that lands exactly on the bottom, after rounding in the moves,
  // from ejecting the page.
  if (y > bottom + 0.01) eject();
}

// Drawing ----------------------------------------------------------------------

void PageModel::fontChanged() {
  selectSymbols();
  // A pitch of zero or below leaves the HMI unchanged.
  if (env.font.pitch > 0) env.hmi = fontHmi();
}

void PageModel::environmentRestored() { selectSymbols(); }

void PageModel::selectSymbols() {
  const SymbolSet* symbols = findSymbolSet(env.symbolSet);
  // The 256-entry table is rebuilt only when the symbol set really changed.
  if (symbols == symbols_ && printableReady_) return;
  symbols_ = symbols;
  printableReady_ = true;
  for (int byte = 0; byte < 256; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    printable_[byte] = symbols != nullptr ? symbolSetChar(symbols, b) : b >= 32 && b < 127 ? b : 0;
  }
}

// The pitch becomes whole dots at 300 dpi, with at least one dot: 10 pitch gives 30 dots, 12 gives
// 25, and 16.67 gives 18.
double PageModel::fontHmi() const { return std::max(1.0, std::round(300 / env.font.pitch)) * kDot; }

void PageModel::rectangle(double ink) {
  double left = std::max(x, 0.0), top = std::max(y, 0.0);
  double right = std::min(x + env.rectWidth, logicalWidth_);
  double bottom = std::min(y + env.rectHeight, pageHeight_);
  if (right <= left || bottom <= top || !beginPage()) return;
  sink_->fillRect(left + logicalOffset_, top, right - left, bottom - top, ink);
}

void PageModel::glyphs(const char32_t* characters, size_t count) {
  // Glyphs are drawn where their cells lie on the logical page; the cursor
  // moves on over the rest.
  size_t first = 0, end = 0;
  // Cells that start left of the page (with 0.5 tolerance) are skipped, and drawing stops at the
  // first cell that ends past logicalWidth_. With hmi 720 and x -1000, cells 0 and 1 are skipped,
  // and cell 2 starts at 440.
  if (y >= 0 && y <= pageHeight_ && env.hmi > 0) {
    while (first < count && x + static_cast<double>(first) * env.hmi < -0.5) ++first;
    end = first;
    while (end < count && x + static_cast<double>(end + 1) * env.hmi <= logicalWidth_ + 0.5) ++end;
  } else if (y >= 0 && y <= pageHeight_ && x >= 0 && x <= logicalWidth_) {
    // This branch is reached when the HMI is zero or negative.
    end = count;  // no advance: every glyph on the same cell
  }
  if (end > first && beginPage()) {
    env.font.cell = env.hmi;
    sink_->drawText(x + static_cast<double>(first) * env.hmi + logicalOffset_, y,
                    characters + first, end - first, env.font);
  }
  // The cursor moves over every character, including the clipped ones.
  x += env.hmi * static_cast<double>(count);
  lastAdvance_ = env.hmi;
}

void PageModel::text(const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count && !failure_->stopped; ++i) {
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
        // Backspace steps back by the last advance, but not past the left margin unless the cursor
        // was already left of it.
        x = std::max(x - lastAdvance_, std::min(x, env.leftMargin));
        continue;
      case '\t': {
        double tab = 8 * env.hmi;
        // Tab stops fall every 8 cells from the left margin. The 1e-6 sends a cursor sitting on a
        // stop to the next one: with tab 5760 and x 5760 past the margin, x becomes 11520.
        if (tab > 0) x = env.leftMargin + (std::floor((x - env.leftMargin) / tab + 1e-6) + 1) * tab;
        continue;
      }
      default:
        break;
    }
    // A run of printable bytes goes to the sink in one piece.
    char32_t run[256];
    size_t n = 0;
    // A run is capped at 256 characters, and the outer loop goes on with the rest.
    for (; i < count && n < std::size(run); ++i) {
      char32_t character = printable_[bytes[i]];
      if (character == 0) break;
      run[n++] = character;
    }
    if (n > 0) {
      glyphs(run, n);
      // This undoes the outer loop's ++i, which would otherwise skip that byte or the first byte
      // after a full run.
      --i;  // the byte that ended the run is looked at next
    }
  }
}

void PageModel::transparent(const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count && !failure_->stopped; ++i) {
    char32_t character = symbolSetGlyph(symbols_, bytes[i]);
    // A glyph in a control range is replaced by the byte's table entry, and a zero entry draws
    // nothing.
    if (character < 0x20 || (character >= 0x7f && character < 0xa0)) {
      character = printable_[bytes[i]];
    }
    if (character != 0) glyphs(&character, 1);
  }
}
