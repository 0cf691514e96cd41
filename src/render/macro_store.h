// PCL interpreter: the macro store. Definitions are recorded as the
// tokens the tokenizer handed on (not as bytes: the tokenizer only lexes),
// kept by id with their permanence, replayed to a handler, and bounded in
// size and in replay. Shared between the interpreter's topic files only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/page_model.h"
#include "render/render.h"

class MacroStore {
 public:
  MacroStore(const RenderLimits& limits, RenderFailure* failure);

  int macroId = 0;     // the id the next macro command applies to
  int overlayId = -1;  // the automatic overlay, -1 none

  // Recording ----------------------------------------------------------------
  // Starts recording a definition of `macroId`: the tokens from the next
  // one on (parameters chained behind the start belong to the macro).
  void startDefinition();
  bool recording() const { return recording_; }
  // The tokens of a definition. The parameter "&f1X" marks its end: the
  // definition is stored when that sequence ends; the "&f" parameters
  // chained behind it are given back by endSequence() to be run then.
  // A definition past its size limit stops the interpretation.
  void recordText(const unsigned char* bytes, size_t count);
  void recordShortEscape(char code);
  void recordParameter(const PclParameter& parameter);
  void recordData(const PclParameter& parameter, const unsigned char* bytes, size_t count);
  // Returns true when the definition was stored (or refused) with this
  // sequence end, with the parameters chained behind the stop in `*after`.
  bool recordSequenceEnd(std::vector<PclParameter>* after);

  // Replay -------------------------------------------------------------------
  // Hands the tokens of macro `id` to `handler`. Nothing happens for an
  // unknown id, beyond the nesting depth (two levels), or once stopped;
  // the replay limit stops the interpretation.
  void replay(int id, PclHandler* handler);
  bool replaying() const { return nesting_ > 0; }

  // Keeping ------------------------------------------------------------------
  bool has(int id) const { return macros_.count(id) != 0; }
  void remove(int id);
  void removeTemporary();
  void removeAll();
  void setPermanent(int id, bool permanent);
  // The printer reset: temporary macros deleted, no overlay, id 0.
  void resetForJob();

 private:
  struct Macro {
    std::shared_ptr<const std::string> tokens;  // a replay keeps its own reference
    bool permanent = false;
  };

  void append(char kind, const void* bytes, size_t count);
  void appendParameter(char kind, const PclParameter& parameter);
  bool fits();

  RenderLimits limits_;
  RenderFailure* failure_;
  std::map<int, Macro> macros_;
  size_t stored_ = 0;  // bytes of all macros
  bool recording_ = false;
  bool stopSeen_ = false;  // the stop came: record to the sequence end
  std::string definition_;
  size_t lastText_ = std::string::npos;  // where the count of the last text token is
  std::vector<PclParameter> afterStop_;
  int nesting_ = 0;
  uint64_t replayed_ = 0;
};
