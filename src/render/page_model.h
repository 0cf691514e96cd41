// PCL interpreter: the page model. The page (paper, orientation, logical
// page), the cursor and its stack, the state a macro call saves, and the
// ejects; the only code that draws on the sink. Shared between the
// interpreter's topic files only (other folders include render/render.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "render/render.h"

inline constexpr double kDot = kUnitsPerDot;
inline constexpr double kHalfInch = kUnitsPerInch / 2;
inline constexpr uint16_t kRoman8 = 277;

// Paper sizes in dots at 300 dpi: portrait width and length, the PCL size
// code, and the logical page's side offsets.
struct Paper {
  int code;
  int width;
  int length;
  int offsetPortrait;
  int offsetLandscape;
};
inline constexpr Paper kPapers[] = {
    {2, 2550, 3300, 75, 60},   // Letter
    {3, 2550, 4200, 75, 60},   // Legal
    {26, 2480, 3507, 71, 59},  // A4
};

// Ink coverage of a shading level (percent) as the printer lays it down.
double shadingInk(double level);

// The first failure of an interpretation; later ones are dropped.
struct RenderFailure {
  bool stopped = false;
  bool inputFailed = false;  // a limit was passed (bad input), not the sink
  std::string error;
  void fail(bool badInput, const std::string& text);
};

// What a macro call saves and restores, and what a reset sets: everything
// but the cursor, its stack and the page.
struct Environment {
  double vmi = 1200;  // 8/48 inch
  double hmi = 720;   // the 10-pitch default font
  double topMargin = kHalfInch;
  double textLength = 0;  // set from the page length
  double leftMargin = 0;
  double rightMargin = 0;  // set from the page width
  bool perforationSkip = true;
  uint16_t symbolSet = kRoman8;
  FontSpec font;
  double rectWidth = 0;
  double rectHeight = 0;
  double shading = 0;
  // The text colours a job may define (ESC*v#a#b#c#I, 0xRRGGBB each) and
  // the components of the next one; every index black until defined.
  uint32_t palette[8] = {};
  double colourComponents[3] = {};
};

// Told when a page is about to be printed (the automatic overlay runs then).
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  virtual void pageEnding() = 0;
};

class PageModel {
 public:
  // Draws on `sink` (not owned) and stops `failure` when the sink fails
  // or more than `maxSides` pages would be drawn.
  PageModel(PageSink* sink, int32_t maxSides, RenderFailure* failure);
  void setEvents(PageEvents* events) { events_ = events; }

  Environment env;
  double x = 0, y = 0;  // cursor: x from the logical page's left edge, y from its top

  // Page ---------------------------------------------------------------------
  // Selects the paper of PCL size `code` and the orientation 0..3, ejecting
  // a marked page first; ignored for an unknown code, or when the page
  // cannot be ejected (inside the overlay).
  void setPaper(int code);
  void setOrientation(int orientation);
  // The printer reset: ejects a marked page, then sets the page, the
  // environment, the cursor and its stack to the defaults. False (nothing
  // changed) when the page cannot be ejected.
  bool reset();
  double pageWidth() const { return pageWidth_; }
  double pageHeight() const { return pageHeight_; }
  double logicalWidth() const { return logicalWidth_; }
  double defaultTextLength(double top) const {
    return std::max(0.0, pageHeight_ - top - kHalfInch);
  }
  // The page-format defaults: margins, text length, cursor home.
  void resetMargins();
  void home();
  // Prints the page (after the overlay) and homes the cursor; a blank page
  // is printed too. Nothing happens inside the overlay or once stopped.
  void eject();
  // Ejects a page with marks on it. False when the page stays (the overlay
  // cannot eject its own page).
  bool ejectIfMarked();
  // Ends a begun page without counting it, then finishes the sink.
  bool finish();
  int32_t sides() const { return sides_; }

  // Cursor -------------------------------------------------------------------
  void pushCursor();
  void popCursor();
  // Moves the cursor down by `distance`; past the bottom of the text area
  // the page is ejected.
  void moveDown(double distance);

  // Drawing ------------------------------------------------------------------
  // Text and control codes in the symbol set in force.
  void text(const unsigned char* bytes, size_t count);
  // Transparent print: every byte is a glyph, control codes included.
  void transparent(const unsigned char* bytes, size_t count);
  // The rectangle of the current size at the cursor, clipped to the
  // logical page.
  void rectangle(double ink);
  // Navigation (PageSink): the page being drawn, or the next, named
  // `name`; an outline entry; a link to `name` over `width` units of the
  // row whose baseline the cursor is on, from the cursor (the page begun
  // here when need be).
  void nameDestination(const std::string& name);
  void addOutlineEntry(const std::string& title, const std::string& name);
  void linkRow(double width, const std::string& name);

  // After a change of symbol set or font: the symbol table and the HMI
  // of a fixed-pitch font (its pitch in whole dots).
  void fontChanged();
  // The symbol table again after the environment was restored.
  void environmentRestored();
  // The HMI of the font in force, as a font selection sets it.
  double fontHmi() const;

 private:
  static constexpr size_t kStackDepth = 20;
  struct Position {
    double x, y;
  };

  void setPage();
  bool beginPage();
  void glyphs(const char32_t* characters, size_t count);
  // Looks the symbol set in force up, and what each byte prints in it.
  void selectSymbols();

  PageSink* sink_;
  int32_t maxSides_;
  RenderFailure* failure_;
  PageEvents* events_ = nullptr;
  const Paper* paper_ = &kPapers[0];
  int orientation_ = 0;
  double pageWidth_ = 0, pageHeight_ = 0;  // physical, as oriented
  double logicalWidth_ = 0, logicalOffset_ = 0;
  bool pageBegun_ = false;
  bool inOverlay_ = false;
  int32_t sides_ = 0;
  const SymbolSet* symbols_ = nullptr;
  char32_t printable_[256] = {};  // by byte in the symbol set in force; 0 a control code
  bool printableReady_ = false;
  double lastAdvance_ = 0;
  std::vector<Position> stack_;
};
