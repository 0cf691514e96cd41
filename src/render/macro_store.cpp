// PCL macros: definitions recorded as tokens, replay (two levels deep),
// permanence and deletion; bounded in size and in replay.
//
// A definition is one string of tokens, each a kind byte and its payload:
// 'T' text (count, bytes), 'S' a two-character escape (code), 'P' a
// parameter, 'D' data (its parameter, count, bytes), 'E' a sequence end.
// Text that came in several pieces is joined, so a definition does not
// depend on how the stream was cut.

#include "render/macro_store.h"

#include <cstring>

namespace {

// A replay at depth 2 is refused, so a macro run from a macro still plays, but a third level never
// does.
constexpr int kMacroNesting = 2;
// Bytes 0 to 2 hold the prefix, group and letter, byte 3 holds the flags, and the double follows
// in native byte order.
constexpr size_t kParameterSize = 4 + sizeof(double);

// A parameter in kParameterSize bytes, and back.
void packParameter(const PclParameter& p, char* out) {
  out[0] = p.prefix;
  out[1] = p.group;
  out[2] = p.letter;
  // Bit 0 holds last, bit 1 hasSign and bit 2 hasValue.
  out[3] = static_cast<char>((p.last ? 1 : 0) | (p.hasSign ? 2 : 0) | (p.hasValue ? 4 : 0));
  std::memcpy(out + 4, &p.value, sizeof(double));
}

PclParameter unpackParameter(const char* in) {
  PclParameter p;
  p.prefix = in[0];
  p.group = in[1];
  p.letter = in[2];
  p.last = (in[3] & 1) != 0;
  p.hasSign = (in[3] & 2) != 0;
  p.hasValue = (in[3] & 4) != 0;
  std::memcpy(&p.value, in + 4, sizeof(double));
  return p;
}

uint32_t readCount(const char* in) {
  uint32_t count;
  // memcpy reads the count because it sits at an unaligned offset inside the string.
  std::memcpy(&count, in, sizeof count);
  return count;
}

}  // namespace

MacroStore::MacroStore(const RenderLimits& limits, RenderFailure* failure)
    : limits_(limits), failure_(failure) {}

// Recording ------------------------------------------------------------------------

void MacroStore::startDefinition() {
  recording_ = true;
  stopSeen_ = false;
  definition_.clear();
  // No earlier text token may be joined into the new definition.
  lastText_ = std::string::npos;
  afterStop_.clear();
}

void MacroStore::append(char kind, const void* bytes, size_t count) {
  definition_.push_back(kind);
  definition_.append(static_cast<const char*>(bytes), count);
  // Any token appended here ends text joining, so only directly consecutive text pieces are
  // merged.
  lastText_ = std::string::npos;
}

void MacroStore::appendParameter(char kind, const PclParameter& parameter) {
  char packed[kParameterSize];
  packParameter(parameter, packed);
  append(kind, packed, sizeof packed);
}

bool MacroStore::fits() {
  // The limit is checked after every token; going over it stops the interpretation through the
  // failure record. The MiB figure in the message is rounded down.
  if (definition_.size() <= limits_.maxMacroBytes) return true;
  failure_->fail(true, "macro " + std::to_string(macroId) + " is larger than " +
                           std::to_string(limits_.maxMacroBytes >> 20) + " MiB");
  return false;
}

void MacroStore::recordText(const unsigned char* bytes, size_t count) {
  // A piece is joined onto the previous text token while the summed count still fits in 32 bits:
  // "ab" then "cd" becomes one 'T' token with count 4 and bytes "abcd".
  if (lastText_ != std::string::npos &&
      static_cast<uint64_t>(readCount(definition_.data() + lastText_)) + count <= UINT32_MAX) {
    uint32_t joined = readCount(definition_.data() + lastText_) + static_cast<uint32_t>(count);
    std::memcpy(definition_.data() + lastText_, &joined, sizeof joined);
    definition_.append(reinterpret_cast<const char*>(bytes), count);
  } else {
    uint32_t n = static_cast<uint32_t>(count);
    append('T', &n, sizeof n);
    // The position of the new count field is kept so that the next piece can grow it.
    lastText_ = definition_.size() - sizeof n;
    definition_.append(reinterpret_cast<const char*>(bytes), count);
  }
  fits();
}

void MacroStore::recordShortEscape(char code) {
  append('S', &code, 1);
  fits();
}

void MacroStore::recordParameter(const PclParameter& parameter) {
  appendParameter('P', parameter);
  bool macroControl = parameter.prefix == '&' && parameter.group == 'f';
  // Only the first &f1X counts as the stop; it is recorded in the definition like any other
  // parameter.
  if (macroControl && parameter.letter == 'X' && parameter.value == 1 && !stopSeen_) {
    stopSeen_ = true;
  } else if (stopSeen_ && macroControl) {
    // After the stop, only &f parameters are kept to run later; every other token is only
    // recorded.
    afterStop_.push_back(parameter);  // chained behind the stop: runs once the macro is stored
  }
  fits();
}

void MacroStore::recordData(const PclParameter& parameter, const unsigned char* bytes,
                            size_t count) {
  // Data comes in pieces of at most what one feed holds.
  uint32_t n = static_cast<uint32_t>(count);
  // Each data piece becomes its own 'D' token (packed parameter, count, bytes) and is never
  // joined.
  appendParameter('D', parameter);
  definition_.append(reinterpret_cast<const char*>(&n), sizeof n);
  definition_.append(reinterpret_cast<const char*>(bytes), count);
  fits();
}

bool MacroStore::recordSequenceEnd(std::vector<PclParameter>* after) {
  append('E', nullptr, 0);
  // Without a stop the sequence end is just one more token, and recording goes on.
  if (!stopSeen_) {
    fits();
    return false;
  }
  // Recording ends here even if the definition is then refused.
  recording_ = stopSeen_ = false;
  if (!fits()) return true;
  auto found = macros_.find(macroId);
  size_t replaced = found != macros_.end() ? found->second.tokens->size() : 0;
  // The size of a definition being replaced is taken off first. With a 10 MiB limit, 9 MiB stored
  // and a 2 MiB macro replaced by 3 MiB, 9 − 2 + 3 = 10 is allowed.
  if (stored_ - replaced + definition_.size() > limits_.maxMacroStore) {
    failure_->fail(true,
                   "macros take more than " + std::to_string(limits_.maxMacroStore >> 20) + " MiB");
    return true;
  }
  stored_ = stored_ - replaced + definition_.size();
  Macro& macro = macros_[macroId];
  // A const shared string lets a running replay keep the old tokens alive when the macro is
  // replaced or deleted during that replay.
  macro.tokens = std::make_shared<const std::string>(std::move(definition_));
  definition_.clear();
  // Hands the chained parameters to the caller; on either refusal path above, `*after` is left
  // untouched.
  after->swap(afterStop_);
  afterStop_.clear();
  return true;
}

// Replay ---------------------------------------------------------------------------

void MacroStore::replay(int id, PclHandler* handler) {
  auto found = macros_.find(id);
  if (found == macros_.end() || nesting_ >= kMacroNesting || failure_->stopped) return;
  // A local reference keeps the tokens alive even if the macro deletes or replaces itself during
  // the replay.
  std::shared_ptr<const std::string> tokens = found->second.tokens;  // it may delete itself
  // The count adds up over every replay and is charged before playing, so a replay that would pass
  // the limit plays none of its tokens.
  replayed_ += tokens->size();
  if (replayed_ > limits_.maxReplayBytes) {
    failure_->fail(
        true, "macros replay more than " + std::to_string(limits_.maxReplayBytes >> 20) + " MiB");
    return;
  }
  ++nesting_;
  const char* at = tokens->data();
  const char* end = at + tokens->size();
  // A failure stops the replay in the middle of a macro.
  while (at < end && !failure_->stopped) {
    char kind = *at++;
    switch (kind) {
      case 'T': {
        uint32_t count = readCount(at);
        handler->text(reinterpret_cast<const unsigned char*>(at + 4), count);
        at += 4 + count;
        break;
      }
      case 'S':
        handler->shortEscape(*at++);
        break;
      case 'P':
        handler->parameter(unpackParameter(at));
        at += kParameterSize;
        break;
      case 'D': {
        PclParameter parameter = unpackParameter(at);
        uint32_t count = readCount(at + kParameterSize);
        handler->data(parameter, reinterpret_cast<const unsigned char*>(at + kParameterSize + 4),
                      count);
        at += kParameterSize + 4 + count;
        break;
      }
      // Besides T, S, P and D, the only kind ever written is 'E'.
      default:  // 'E'
        handler->sequenceEnd();
        break;
    }
  }
  --nesting_;
}

// Keeping --------------------------------------------------------------------------

void MacroStore::remove(int id) {
  auto found = macros_.find(id);
  if (found == macros_.end()) return;
  stored_ -= found->second.tokens->size();
  macros_.erase(found);
  // Deleting the overlay macro also turns the overlay off.
  if (overlayId == id) overlayId = -1;
}

void MacroStore::removeTemporary() {
  for (auto it = macros_.begin(); it != macros_.end();) {
    if (it->second.permanent) {
      ++it;
      continue;
    }
    stored_ -= it->second.tokens->size();
    if (overlayId == it->first) overlayId = -1;
    // erase returns the next entry, which keeps the loop valid.
    it = macros_.erase(it);
  }
}

void MacroStore::removeAll() {
  macros_.clear();
  stored_ = 0;
  overlayId = -1;
}

void MacroStore::setPermanent(int id, bool permanent) {
  auto found = macros_.find(id);
  // An unknown id is ignored.
  if (found != macros_.end()) found->second.permanent = permanent;
}

void MacroStore::resetForJob() {
  removeTemporary();
  overlayId = -1;
  // Permanent macros survive, but the overlay and the macro id do not.
  macroId = 0;
}
