// PCL interpreter: the commands that set the page, the cursor, the font and
// rectangles, and the interpreter's public face.

#include <algorithm>
#include <cmath>

#include "render/internal.h"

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
        if (candidate.code != static_cast<int>(v) || !ejectIfMarked()) continue;
        paper = &candidate;
        setPage();
        resetMargins();
      }
      break;
    case 'O':
      if (v >= 0 && v <= 3 && ejectIfMarked()) {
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
