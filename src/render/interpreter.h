// PCL interpreter: the tokenizer, the page model and the macro store put
// together; tokens go to the macro being recorded or to the command table.
// Shared between the interpreter's topic files only.
#pragma once

#include <vector>

#include "render/macro_store.h"
#include "render/page_model.h"
#include "render/render.h"

struct PclInterpreter::State : PclHandler, PageEvents {
  State(PageSink* sink, const RenderLimits& limits);

  RenderFailure failure;
  PageModel page;
  MacroStore macros;
  PclTokenizer tokenizer{this};

  // Replays macro `id`; a call (not an execute) restores the environment
  // afterwards. The macro id in force is kept either way.
  void runMacro(int id, bool call);

  // The tokens, from the stream or from a macro.
  void text(const unsigned char* bytes, size_t count) override;
  void shortEscape(char code) override;
  void parameter(const PclParameter& p) override;
  void data(const PclParameter& p, const unsigned char* bytes, size_t count) override;
  void sequenceEnd() override;

  // The automatic overlay at a page end, from the overlay defaults.
  void pageEnding() override;
};

// The command table: one row per command (parameterised character, group
// character, parameter letter) and its handler. A row whose letter is 0
// takes every letter of its group that no row before it names.
using PclCommandHandler = void (*)(PclInterpreter::State& state, const PclParameter& parameter);

// The handler of `parameter`'s command; null for a command the renderer
// does not draw (it is skipped with its data).
PclCommandHandler findPclCommand(const PclParameter& parameter);
