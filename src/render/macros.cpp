// PCL macros: definition, execute and call (two levels deep), the
// automatic overlay at each page end, deletion; bounded in size and replay.

#include <algorithm>
#include <cmath>

#include "render/internal.h"

void PclInterpreter::State::macroCommand(const PclParameter& p) {
  if (p.letter == 'Y') {
    // Ids outside 0 to 32767 leave the current id unchanged.
    if (p.value >= 0 && p.value <= 32767) macroId = static_cast<int>(p.value);
    return;
  }
  if (p.letter == 'S') {
    // A push past 20 entries and a pop from an empty stack are both ignored.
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
  // Removes one macro while keeping the byte count, the permanence map and the overlay consistent.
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
      // A definition cannot be started while a macro is playing.
      if (nesting > 0) break;
      defining = true;
      definition.clear();
      // Parameters chained behind the start belong to the macro.
      if (!p.last) definition = std::string("\x1b") + p.prefix + p.group;
      active->setCapture(&definition);
      break;
    case 2:
    case 3:
      // 2 executes the macro and 3 calls it; only a call restores the environment.
      runMacro(macroId, operation == 3);
      break;
    case 4:
      // The overlay is set only for a macro that exists.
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
        // The iterator moves on before drop erases the current entry.
        ++it;
        // A macro with no permanence entry counts as temporary.
        if (!permanent[id]) drop(id);
      }
      break;
    case 8:
      drop(macroId);
      break;
    case 9:
    case 10:
      // 9 makes the macro temporary and 10 makes it permanent; unknown ids are ignored.
      if (macros.count(macroId) != 0) permanent[macroId] = operation == 10;
      break;
    default:
      break;
  }
}

void PclInterpreter::State::sequenceEnd() {
  if (!stopDefining) return;
  active->setCapture(nullptr);
  defining = stopDefining = false;
  // Capture has already ended, so a definition that is too large is simply lost.
  if (!definitionFits()) return;
  // This limit check counts the old definition of the same id as well as the new one.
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
  // The chained list is swapped out so that a chained command can open a new definition without
  // changing the list being walked.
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
  // The body is copied because the macro may delete itself while it runs.
  std::string body = found->second;  // the macro may delete itself
  Environment saved = env;
  int savedId = macroId;
  ++nesting;
  // Each replay gets its own tokenizer, and `active` points at it so that a capture started inside
  // the replay goes to the right tokenizer.
  PclTokenizer replay(this);
  PclTokenizer* outer = active;
  active = &replay;
  replay.feed(reinterpret_cast<const unsigned char*>(body.data()), body.size());
  active = outer;
  --nesting;
  if (call) {
    env = saved;
    // The symbol set is looked up again to match the restored environment.
    symbols = findSymbolSet(env.symbolSet);
  }
  macroId = savedId;
}

void PclInterpreter::State::runOverlay() {
  Environment saved = env;
  Position cursor{x, y};
  env.vmi = 1200;
  // HMI is 300/pitch dots, rounded and at least 1: pitch 10 gives 30 dots.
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
