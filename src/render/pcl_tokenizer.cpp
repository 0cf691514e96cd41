// PCL tokenizer: splits the byte stream into text, escape sequences and the
// data bytes some sequences carry, by the syntax rules alone.

#include <algorithm>

#include "render/render.h"

namespace {

constexpr unsigned char kEscape = 0x1b;
constexpr double kValueLimit = 1e9;

bool isParameterisedCharacter(unsigned char c) { return c >= '!' && c <= '/'; }
bool isGroupCharacter(unsigned char c) { return c >= '`' && c <= '~'; }
bool isLastLetter(unsigned char c) { return c >= '@' && c <= '^'; }
bool isValueCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Parameters followed by data bytes: every "W" (fonts, patterns, raster
// rows, strings) and transparent print data.
bool carriesData(const PclParameter& p) {
  return p.letter == 'W' || (p.prefix == '&' && p.group == 'p' && p.letter == 'X');
}

}  // namespace

void PclTokenizer::finishParameter(char letter) {
  current_.last = isLastLetter(static_cast<unsigned char>(letter));
  current_.letter = current_.last ? letter : static_cast<char>(letter - 32);
  if (negative_) current_.value = -current_.value;
  current_.value = std::clamp(current_.value, -kValueLimit, kValueLimit);
  handler_->parameter(current_);
  if (carriesData(current_) && current_.value >= 1) {
    dataLeft_ = static_cast<uint64_t>(current_.value);
    mode_ = Mode::Data;
    return;
  }
  if (current_.last) {
    mode_ = Mode::Text;
    handler_->sequenceEnd();
  }
  current_.value = 0;
  current_.hasSign = current_.hasValue = negative_ = false;
  fraction_ = 0;
}

void PclTokenizer::feed(const unsigned char* bytes, size_t count) {
  size_t i = 0;
  while (i < count) {
    if (mode_ == Mode::Text) {
      // A run of text up to the next escape.
      const unsigned char* end = std::find(bytes + i, bytes + count, kEscape);
      size_t run = static_cast<size_t>(end - (bytes + i));
      if (run > 0) {
        handler_->text(bytes + i, run);
        i += run;
        continue;
      }
    }
    if (mode_ == Mode::Data) {
      size_t run = static_cast<size_t>(std::min<uint64_t>(dataLeft_, count - i));
      handler_->data(current_, bytes + i, run);
      i += run;
      dataLeft_ -= run;
      if (dataLeft_ == 0) {
        // The sequence goes on after the data only when the letter chained.
        bool last = current_.last;
        mode_ = last ? Mode::Text : Mode::Value;
        current_.value = 0;
        current_.hasSign = current_.hasValue = negative_ = false;
        fraction_ = 0;
        if (last) handler_->sequenceEnd();
      }
      continue;
    }
    unsigned char c = bytes[i++];
    switch (mode_) {
      case Mode::Text:  // c is ESC
        mode_ = Mode::Escape;
        break;
      case Mode::Escape:
        if (isParameterisedCharacter(c)) {
          current_ = PclParameter();
          current_.prefix = static_cast<char>(c);
          negative_ = false;
          fraction_ = 0;
          mode_ = Mode::Group;
        } else if (c == kEscape) {
          // A second escape starts the sequence anew.
        } else {
          mode_ = Mode::Text;
          if (c >= '0' && c <= '~') handler_->shortEscape(static_cast<char>(c));
        }
        break;
      case Mode::Group:
        if (isGroupCharacter(c)) {
          current_.group = static_cast<char>(c);
          mode_ = Mode::Value;
          break;
        }
        mode_ = Mode::Value;  // no group character: "ESC ( 10U"
        [[fallthrough]];
      case Mode::Value:
        if (isValueCharacter(c)) {
          if (c == '+' || c == '-') {
            if (current_.hasValue || current_.hasSign) break;  // a sign inside a value: dropped
            current_.hasSign = true;
            negative_ = c == '-';
          } else if (c == '.') {
            if (fraction_ == 0) fraction_ = 0.1;
          } else if (fraction_ > 0) {
            current_.hasValue = true;
            current_.value += (c - '0') * fraction_;
            fraction_ /= 10;
          } else {
            current_.hasValue = true;
            if (current_.value < kValueLimit) current_.value = current_.value * 10 + (c - '0');
          }
        } else if (isGroupCharacter(c) || isLastLetter(c)) {
          finishParameter(static_cast<char>(c));
        } else {
          // Not PCL syntax: the sequence is abandoned and the byte taken
          // as it would be outside it.
          mode_ = c == kEscape ? Mode::Escape : Mode::Text;
          handler_->sequenceEnd();
          if (c != kEscape) handler_->text(&c, 1);
        }
        break;
      case Mode::Data:
        break;
    }
  }
}
