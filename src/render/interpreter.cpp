// PCL interpreter: the printer's page model (logical page, margins, cursor,
// fonts), text, rectangles and macros, drawn on a PageSink.

#include <algorithm>
#include <cmath>
#include <map>

#include "charset/charset.h"
#include "render/render.h"

namespace {

constexpr double kDot = kUnitsPerDot;
constexpr double kHalfInch = kUnitsPerInch / 2;
constexpr int kStackDepth = 20;
constexpr int kMacroNesting = 2;
constexpr uint16_t kRoman8 = 277;

// Paper sizes in dots at 300 dpi: portrait width and length, the PCL size
// code, and the logical page's side offsets.
struct Paper {
  int code;
  int width;
  int length;
  int offsetPortrait;
  int offsetLandscape;
};
constexpr Paper kPapers[] = {
    {2, 2550, 3300, 75, 60},   // Letter
    {3, 2550, 4200, 75, 60},   // Legal
    {26, 2480, 3507, 71, 59},  // A4
};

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

}  // namespace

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
  bool stopDefining = false;  // the stop came; record to the sequence end
  std::vector<PclParameter> afterStop;  // chained behind the stop
  int overlayId = -1;         // the automatic overlay, -1 none
  int nesting = 0;
  bool inOverlay = false;
  uint64_t replayed = 0;

  bool stopped = false;
  bool inputFailed = false;
  std::string error;

  State(PageSink* s, const RenderLimits& l) : sink(s), limits(l) { reset(); }

  // Failures ------------------------------------------------------------------

  void fail(bool badInput, const std::string& text) {
    if (stopped) return;
    stopped = true;
    inputFailed = badInput;
    error = text;
  }

  // Page model ----------------------------------------------------------------

  void setPage() {
    bool landscape = orientation == 1 || orientation == 3;
    double width = paper->width * kDot, length = paper->length * kDot;
    pageWidth = landscape ? length : width;
    pageHeight = landscape ? width : length;
    logicalOffset = (landscape ? paper->offsetLandscape : paper->offsetPortrait) * kDot;
    logicalWidth = pageWidth - 2 * logicalOffset;
  }

  double defaultTextLength(double top) const { return std::max(0.0, pageHeight - top - kHalfInch); }

  // The page-format defaults: margins, text length, cursor home.
  void resetMargins() {
    env.topMargin = kHalfInch;
    env.textLength = defaultTextLength(env.topMargin);
    env.leftMargin = 0;
    env.rightMargin = logicalWidth;
    home();
  }

  void home() {
    x = env.leftMargin;
    y = env.topMargin + 0.75 * env.vmi;
  }

  void reset() {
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

  bool beginPage() {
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
  void eject() {
    if (inOverlay || stopped) return;
    if (overlayId >= 0) runOverlay();
    if (!beginPage()) return;
    if (!sink->endPage()) fail(false, sink->error());
    pageBegun = false;
    ++sides;
    home();
  }

  void ejectIfMarked() {
    if (pageBegun) eject();
  }

  // Moves the cursor down by `distance`; past the bottom of the text area
  // the page is ejected.
  void moveDown(double distance) {
    y += distance;
    double bottom = env.perforationSkip ? env.topMargin + env.textLength : pageHeight;
    if (y > bottom + 0.01) eject();
  }

  // Drawing -------------------------------------------------------------------

  void rectangle(double ink) {
    double left = std::max(x, 0.0), top = std::max(y, 0.0);
    double right = std::min(x + env.rectWidth, logicalWidth);
    double bottom = std::min(y + env.rectHeight, pageHeight);
    if (right <= left || bottom <= top || !beginPage()) return;
    sink->fillRect(left + logicalOffset, top, right - left, bottom - top, ink);
  }

  void glyph(char32_t character) {
    if (x >= 0 && x + env.hmi <= logicalWidth + 0.5 && y >= 0 && y <= pageHeight && beginPage()) {
      env.font.cell = env.hmi;
      sink->drawGlyph(x + logicalOffset, y, character, env.font);
    }
    x += env.hmi;
    lastAdvance = env.hmi;
  }

  char32_t printable(unsigned char byte) const {
    if (symbols != nullptr) return symbolSetChar(symbols, byte);
    return byte >= 32 && byte < 127 ? byte : 0;
  }

  // While a macro is recorded: false once it has grown past its limit.
  bool definitionFits() {
    if (definition.size() <= limits.maxMacroBytes) return true;
    active->setCapture(nullptr);
    fail(true, "macro " + std::to_string(macroId) + " is larger than " +
                   std::to_string(limits.maxMacroBytes >> 20) + " MiB");
    return false;
  }

  void text(const unsigned char* bytes, size_t count) override {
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
          if (tab > 0)
            x = env.leftMargin + (std::floor((x - env.leftMargin) / tab + 1e-6) + 1) * tab;
          continue;
        }
        default:
          break;
      }
      char32_t character = printable(c);
      if (character != 0) glyph(character);
      if (stopped) return;
    }
  }

  void data(const PclParameter& p, const unsigned char* bytes, size_t count) override {
    if (defining) definitionFits();
    if (defining || stopped || p.prefix != '&' || p.group != 'p' || p.letter != 'X') return;
    // Transparent print: every byte is a glyph, control codes included.
    for (size_t i = 0; i < count && !stopped; ++i) {
      char32_t character = symbolSetGlyph(symbols, bytes[i]);
      if (character < 0x20 || (character >= 0x7f && character < 0xa0)) {
        character = printable(bytes[i]);
      }
      if (character != 0) glyph(character);
    }
  }

  void shortEscape(char code) override {
    if (defining || stopped) return;
    switch (code) {
      case 'E':
        ejectIfMarked();
        reset();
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

  void sequenceEnd() override;
  void parameter(const PclParameter& p) override;
  void fontChanged();
  void cursorCommand(const PclParameter& p);
  void pageCommand(const PclParameter& p);
  void macroCommand(const PclParameter& p);
  void runMacro(int id, bool call);
  void runOverlay();
};

// Commands ----------------------------------------------------------------------

void PclInterpreter::State::fontChanged() {
  symbols = findSymbolSet(env.symbolSet);
  // A fixed-pitch font sets the HMI to its pitch, in whole dots.
  if (env.font.pitch > 0) env.hmi = std::max(1.0, std::round(300 / env.font.pitch)) * kDot;
}

void PclInterpreter::State::cursorCommand(const PclParameter& p) {
  double v = p.value;
  auto moveX = [&](double units) { x = std::clamp(p.hasSign ? x + units : units, -1e8, 1e8); };
  auto moveY = [&](double units, double origin) {
    y = std::clamp(p.hasSign ? y + units : origin + units, -1e8, 1e8);
  };
  if (p.prefix == '*') {  // ESC * p: dots
    if (p.letter == 'X') moveX(v * kDot);
    if (p.letter == 'Y') moveY(v * kDot, env.topMargin);
    return;
  }
  switch (p.letter) {  // ESC & a
    case 'R':
      moveY(v * env.vmi, env.topMargin + 0.75 * env.vmi);
      break;
    case 'C':
      moveX(v * env.hmi);
      break;
    case 'H':
      moveX(v * 10);
      break;
    case 'V':
      moveY(v * 10, env.topMargin);
      break;
    case 'L':
      if (v >= 0 && v * env.hmi < env.rightMargin) env.leftMargin = v * env.hmi;
      break;
    case 'M':
      if (v >= 0 && (v + 1) * env.hmi > env.leftMargin) {
        env.rightMargin = std::min((v + 1) * env.hmi, logicalWidth);
      }
      break;
    default:
      break;
  }
}

void PclInterpreter::State::pageCommand(const PclParameter& p) {
  double v = p.value;
  switch (p.letter) {
    case 'A':
      for (const Paper& candidate : kPapers) {
        if (candidate.code != static_cast<int>(v)) continue;
        ejectIfMarked();
        paper = &candidate;
        setPage();
        resetMargins();
      }
      break;
    case 'O':
      if (v >= 0 && v <= 3) {
        ejectIfMarked();
        orientation = static_cast<int>(v);
        setPage();
        resetMargins();
      }
      break;
    case 'H':
    case 'S':
      ejectIfMarked();
      home();
      break;
    case 'E':
      if (v >= 0 && v * env.vmi < pageHeight) {
        env.topMargin = v * env.vmi;
        env.textLength = defaultTextLength(env.topMargin);
      }
      break;
    case 'F':
      if (v == 0) {
        env.textLength = defaultTextLength(env.topMargin);
      } else if (v > 0 && env.topMargin + v * env.vmi <= pageHeight) {
        env.textLength = v * env.vmi;
      }
      break;
    case 'L':
      if (v == 0 || v == 1) env.perforationSkip = v == 1;
      break;
    case 'C':
      if (v >= 0 && v * 150 <= pageHeight) env.vmi = v * 150;
      break;
    case 'D':
      if (v > 0) env.vmi = kUnitsPerInch / v;
      break;
    default:
      break;
  }
}

void PclInterpreter::State::macroCommand(const PclParameter& p) {
  if (p.letter == 'Y') {
    if (p.value >= 0 && p.value <= 32767) macroId = static_cast<int>(p.value);
    return;
  }
  if (p.letter == 'S') {
    if (p.value == 0 && stack.size() < kStackDepth) stack.push_back({x, y});
    if (p.value == 1 && !stack.empty()) {
      x = stack.back().x;
      y = stack.back().y;
      stack.pop_back();
    }
    return;
  }
  if (p.letter != 'X') return;
  int operation = static_cast<int>(p.value);
  auto drop = [&](int id) {
    auto found = macros.find(id);
    if (found == macros.end()) return;
    macroStore -= found->second.size();
    macros.erase(found);
    permanent.erase(id);
    if (overlayId == id) overlayId = -1;
  };
  switch (operation) {
    case 0:  // start a definition (not inside a macro)
      if (nesting > 0) break;
      defining = true;
      definition.clear();
      // Parameters chained behind the start belong to the macro.
      if (!p.last) definition = std::string("\x1b") + p.prefix + p.group;
      active->setCapture(&definition);
      break;
    case 2:
    case 3:
      runMacro(macroId, operation == 3);
      break;
    case 4:
      if (macros.count(macroId) != 0) overlayId = macroId;
      break;
    case 5:
      overlayId = -1;
      break;
    case 6:
      macros.clear();
      permanent.clear();
      macroStore = 0;
      overlayId = -1;
      break;
    case 7:
      for (auto it = macros.begin(); it != macros.end();) {
        int id = it->first;
        ++it;
        if (!permanent[id]) drop(id);
      }
      break;
    case 8:
      drop(macroId);
      break;
    case 9:
    case 10:
      if (macros.count(macroId) != 0) permanent[macroId] = operation == 10;
      break;
    default:
      break;
  }
}

void PclInterpreter::State::parameter(const PclParameter& p) {
  if (stopped) return;
  if (defining) {
    // While a macro is defined only its stop counts; the rest is recorded.
    if (!definitionFits()) return;
    if (p.prefix == '&' && p.group == 'f' && p.letter == 'X' && p.value == 1 && !stopDefining) {
      stopDefining = true;
    } else if (stopDefining && p.prefix == '&' && p.group == 'f') {
      afterStop.push_back(p);  // chained behind the stop: runs once the macro is stored
    }
    return;
  }
  if (p.prefix == '&' && p.group == 'f') {
    // Replayed from a macro, its own start and stop do nothing.
    if (nesting > 0 && p.letter == 'X' && (p.value == 0 || p.value == 1)) return;
    macroCommand(p);
  } else if ((p.prefix == '*' && p.group == 'p') || (p.prefix == '&' && p.group == 'a')) {
    cursorCommand(p);
  } else if (p.prefix == '&' && p.group == 'l') {
    pageCommand(p);
  } else if (p.prefix == '&' && p.group == 'k' && p.letter == 'H') {
    if (p.value >= 0 && p.value * 60 <= pageWidth) env.hmi = p.value * 60;
  } else if (p.prefix == '(' && p.group == 0) {
    if (p.letter >= '@' && p.letter <= '^' && p.value >= 0 && p.value <= 1023) {
      env.symbolSet = static_cast<uint16_t>(p.value * 32 + (p.letter - 64));
      fontChanged();
    }
  } else if (p.prefix == '(' && p.group == 's') {
    if (p.letter == 'H' && p.value > 0 && p.value <= 1000) env.font.pitch = p.value;
    if (p.letter == 'V' && p.value > 0 && p.value <= 1000) env.font.height = p.value;
    if (p.letter == 'S') env.font.style = static_cast<int>(p.value);
    if (p.letter == 'B') env.font.weight = static_cast<int>(p.value);
    if (p.last) fontChanged();
  } else if (p.prefix == '*' && p.group == 'c') {
    double v = std::max(0.0, p.value);
    if (p.letter == 'A') env.rectWidth = v * kDot;
    if (p.letter == 'B') env.rectHeight = v * kDot;
    if (p.letter == 'H') env.rectWidth = v * 10;
    if (p.letter == 'V') env.rectHeight = v * 10;
    if (p.letter == 'G') env.shading = v;
    if (p.letter == 'P') {
      int fill = static_cast<int>(v);
      if (fill == 0 || fill == 5) rectangle(1);
      if (fill == 1) rectangle(0);
      if (fill == 2) rectangle(shadingInk(env.shading));
      if (fill == 3) rectangle(0.25);  // cross-hatch, drawn as its average grey
    }
  }
}

void PclInterpreter::State::sequenceEnd() {
  if (!stopDefining) return;
  active->setCapture(nullptr);
  defining = stopDefining = false;
  if (!definitionFits()) return;
  if (macroStore + definition.size() > limits.maxMacroStore) {
    fail(true, "macros take more than " + std::to_string(limits.maxMacroStore >> 20) + " MiB");
    return;
  }
  auto found = macros.find(macroId);
  if (found != macros.end()) macroStore -= found->second.size();
  macroStore += definition.size();
  macros[macroId] = std::move(definition);
  definition.clear();
  std::vector<PclParameter> chained;
  chained.swap(afterStop);
  for (const PclParameter& p : chained) macroCommand(p);
}

void PclInterpreter::State::runMacro(int id, bool call) {
  auto found = macros.find(id);
  if (found == macros.end() || nesting >= kMacroNesting || stopped) return;
  replayed += found->second.size();
  if (replayed > limits.maxReplayBytes) {
    fail(true, "macros replay more than " + std::to_string(limits.maxReplayBytes >> 20) + " MiB");
    return;
  }
  std::string body = found->second;  // the macro may delete itself
  Environment saved = env;
  int savedId = macroId;
  ++nesting;
  PclTokenizer replay(this);
  PclTokenizer* outer = active;
  active = &replay;
  replay.feed(reinterpret_cast<const unsigned char*>(body.data()), body.size());
  active = outer;
  --nesting;
  if (call) {
    env = saved;
    symbols = findSymbolSet(env.symbolSet);
  }
  macroId = savedId;
}

void PclInterpreter::State::runOverlay() {
  Environment saved = env;
  Position cursor{x, y};
  env.vmi = 1200;
  env.hmi = std::max(1.0, std::round(300 / env.font.pitch)) * kDot;
  resetMargins();
  inOverlay = true;
  runMacro(overlayId, true);
  inOverlay = false;
  env = saved;
  symbols = findSymbolSet(env.symbolSet);
  x = cursor.x;
  y = cursor.y;
}

// The interpreter ---------------------------------------------------------------

PclInterpreter::PclInterpreter(PageSink* sink, const RenderLimits& limits)
    : state_(std::make_unique<State>(sink, limits)) {}

PclInterpreter::~PclInterpreter() = default;

bool PclInterpreter::feed(const char* bytes, size_t count) {
  if (!state_->stopped) {
    state_->tokenizer.feed(reinterpret_cast<const unsigned char*>(bytes), count);
  }
  return !state_->stopped;
}

bool PclInterpreter::finish() {
  State& s = *state_;
  // The end of the job prints a page with marks on it, like a reset.
  if (!s.stopped && !s.defining) s.ejectIfMarked();
  if (s.pageBegun && !s.sink->endPage() && !s.stopped) s.fail(false, s.sink->error());
  s.pageBegun = false;
  bool finished = s.sink->finish();
  if (!finished && !s.stopped) s.fail(false, s.sink->error());
  return !s.stopped;
}

int32_t PclInterpreter::sides() const { return state_->sides; }
bool PclInterpreter::inputFailed() const { return state_->inputFailed; }
const std::string& PclInterpreter::error() const { return state_->error; }
