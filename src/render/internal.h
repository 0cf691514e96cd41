// PCL interpreter, shared between its topic files only (not a public
// header: other folders include render/render.h).
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "render/render.h"

inline constexpr double kDot = kUnitsPerDot;
inline constexpr double kHalfInch = kUnitsPerInch / 2;
inline constexpr int kStackDepth = 20;
inline constexpr int kMacroNesting = 2;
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
};

struct PclInterpreter::State : PclHandler {
  PageSink* sink;
  RenderLimits limits;
  PclTokenizer tokenizer{this};
  PclTokenizer* active = &tokenizer;  // the one reading now (a macro's while it runs)

  // Page.
  const Paper* paper = &kPapers[0];
  int orientation = 0;
  double pageWidth = 0, pageHeight = 0;  // physical, as oriented
  double logicalWidth = 0, logicalOffset = 0;
  bool pageBegun = false;
  int32_t sides = 0;

  Environment env;
  const SymbolSet* symbols = nullptr;
  double x = 0, y = 0;  // cursor: x from the logical page's left edge, y from its top
  double lastAdvance = 0;
  struct Position {
    double x, y;
  };
  std::vector<Position> stack;

  // Macros.
  std::map<int, std::string> macros;
  std::map<int, bool> permanent;
  size_t macroStore = 0;
  int macroId = 0;
  std::string definition;
  bool defining = false;
  bool stopDefining = false;            // the stop came; record to the sequence end
  std::vector<PclParameter> afterStop;  // chained behind the stop
  int overlayId = -1;                   // the automatic overlay, -1 none
  int nesting = 0;
  bool inOverlay = false;
  uint64_t replayed = 0;

  bool stopped = false;
  bool inputFailed = false;
  std::string error;

  State(PageSink* s, const RenderLimits& l) : sink(s), limits(l) { reset(); }

  // Failures ------------------------------------------------------------------
  void fail(bool badInput, const std::string& text);

  // Page model ----------------------------------------------------------------
  // The page size and logical page of the paper and orientation in force.
  void setPage();
  double defaultTextLength(double top) const { return std::max(0.0, pageHeight - top - kHalfInch); }
  // The page-format defaults: margins, text length, cursor home.
  void resetMargins();
  void home();
  void reset();
  // Starts the page on the sink when it is not started yet. False once the
  // page limit is passed or the sink fails (the interpretation stops).
  bool beginPage();
  // Prints the page (after the overlay) and homes the cursor.
  void eject();
  // Ejects a page with marks on it. False when the page stays (the overlay
  // cannot eject its own page): then paper, orientation and reset, which
  // would change the page under the marks, are ignored.
  bool ejectIfMarked();
  // Moves the cursor down by `distance`; past the bottom of the text area
  // the page is ejected.
  void moveDown(double distance);

  // Drawing -------------------------------------------------------------------
  // The rectangle of the current size at the cursor, clipped to the
  // logical page.
  void rectangle(double ink);
  // Draws `count` characters from the cursor on, one HMI apart (those
  // whose cells lie off the logical page are not drawn), and moves the
  // cursor past them.
  void glyphs(const char32_t* characters, size_t count);
  // What `byte` prints in the symbol set in force; 0 for a control code.
  char32_t printable(unsigned char byte) const;
  // While a macro is recorded: false once it has grown past its limit.
  bool definitionFits();

  // Handler of the tokenizer.
  void text(const unsigned char* bytes, size_t count) override;
  void data(const PclParameter& p, const unsigned char* bytes, size_t count) override;
  void shortEscape(char code) override;
  void sequenceEnd() override;
  void parameter(const PclParameter& p) override;

  // Commands and macros.
  void fontChanged();
  void cursorCommand(const PclParameter& p);
  void pageCommand(const PclParameter& p);
  void macroCommand(const PclParameter& p);
  // Replays macro `id`; a call restores the environment afterwards.
  void runMacro(int id, bool call);
  // The automatic overlay at a page end, from the overlay defaults.
  void runOverlay();
};
