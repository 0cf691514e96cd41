// PCL interpreter: where the tokens go (the macro being recorded, the page
// model, the command table), macro replay and the overlay, and the
// interpreter's public face.

#include "render/interpreter.h"

PclInterpreter::State::State(PageSink* sink, const RenderLimits& limits)
    : page(sink, limits.maxSides, &failure), macros(limits, &failure) {
  // Registers this object so that the page model calls pageEnding before each page ends.
  page.setEvents(this);
}

// Tokens ---------------------------------------------------------------------------

void PclInterpreter::State::text(const unsigned char* bytes, size_t count) {
  // Once any part has failed, every later token is dropped.
  if (failure.stopped) return;
  // While a definition is being recorded, every token kind goes to the macro store instead of the
  // page.
  if (macros.recording()) {
    macros.recordText(bytes, count);
  } else {
    page.text(bytes, count);
  }
}

void PclInterpreter::State::shortEscape(char code) {
  if (failure.stopped) return;
  if (macros.recording()) {
    macros.recordShortEscape(code);
    return;
  }
  switch (code) {
    case 'E':
      // Job state in the macro store is reset only when page.reset() reports that the reset took
      // effect.
      if (page.reset()) macros.resetForJob();
      break;
    case '9':
      // Esc 9 clears the margins to the full logical page width.
      page.env.leftMargin = 0;
      page.env.rightMargin = page.logicalWidth();
      break;
    case '=':
      // Half a line down, which can eject the page when it passes the bottom of the text area.
      page.moveDown(page.env.vmi / 2);
      break;
    default:
      break;  // display functions and the like: nothing on paper
  }
}

void PclInterpreter::State::parameter(const PclParameter& p) {
  if (failure.stopped) return;
  if (macros.recording()) {
    macros.recordParameter(p);
    return;
  }
  PclCommandHandler handler = findPclCommand(p);
  // Commands with no table row are ignored.
  if (handler != nullptr) handler(*this, p);
}

void PclInterpreter::State::data(const PclParameter& p, const unsigned char* bytes, size_t count) {
  if (failure.stopped) return;
  if (macros.recording()) {
    macros.recordData(p, bytes, count);
  } else if (p.prefix == '&' && p.group == 'p' && p.letter == 'X') {
    page.transparent(bytes, count);
  }
}

void PclInterpreter::State::sequenceEnd() {
  if (failure.stopped || !macros.recording()) return;
  std::vector<PclParameter> chained;
  // A false return means the definition is still being recorded.
  if (!macros.recordSequenceEnd(&chained)) return;
  // The macro commands chained behind the stop ("&f1s30y1X": a pop, an id)
  // run once the macro is stored.
  for (const PclParameter& p : chained) {
    PclCommandHandler handler = findPclCommand(p);
    // The stop check runs before each chained handler, since an earlier one may have stopped the
    // interpretation.
    if (handler != nullptr && !failure.stopped) handler(*this, p);
  }
}

// Macros ---------------------------------------------------------------------------

void PclInterpreter::State::runMacro(int id, bool call) {
  // The environment is restored only for a call, but the macro id is restored after both a call
  // and an execute.
  Environment saved = page.env;
  int savedId = macros.macroId;
  macros.replay(id, this);
  if (call) {
    page.env = saved;
    // The environment was replaced wholesale, so the page model is told so.
    page.environmentRestored();
  }
  macros.macroId = savedId;
}

void PclInterpreter::State::pageEnding() {
  // The overlay runs with VMI 1200, HMI from the font and default margins. The call's own restore
  // brings back these defaults, so the outer restore and the saved cursor are what return the page
  // to its own state.
  if (macros.overlayId < 0) return;
  Environment saved = page.env;
  double x = page.x, y = page.y;
  page.env.vmi = 1200;
  page.env.hmi = page.fontHmi();
  page.resetMargins();
  runMacro(macros.overlayId, true);
  page.env = saved;
  page.environmentRestored();
  page.x = x;
  page.y = y;
}

// The interpreter ------------------------------------------------------------------

PclInterpreter::PclInterpreter(PageSink* sink, const RenderLimits& limits)
    : state_(std::make_unique<State>(sink, limits)) {}

PclInterpreter::~PclInterpreter() = default;

bool PclInterpreter::feed(const char* bytes, size_t count) {
  if (!state_->failure.stopped) {
    state_->tokenizer.feed(reinterpret_cast<const unsigned char*>(bytes), count);
  }
  // Returns false from the feed that stops the interpretation and from every feed after it.
  return !state_->failure.stopped;
}

bool PclInterpreter::finish() {
  State& s = *state_;
  // The end of the job prints a page with marks on it, like a reset.
  if (!s.failure.stopped && !s.macros.recording()) s.page.ejectIfMarked();
  return s.page.finish();
}

int32_t PclInterpreter::sides() const { return state_->page.sides(); }
bool PclInterpreter::inputFailed() const { return state_->failure.inputFailed; }
const std::string& PclInterpreter::error() const { return state_->failure.error; }

void PclInterpreter::nameDestination(const std::string& name) {
  state_->page.nameDestination(name);
}

void PclInterpreter::addOutlineEntry(const std::string& title, const std::string& name) {
  state_->page.addOutlineEntry(title, name);
}

void PclInterpreter::linkRow(double columns, const std::string& name) {
  // Columns are scaled by the HMI in force into page units.
  if (!state_->failure.stopped) state_->page.linkRow(columns * state_->page.env.hmi, name);
}
