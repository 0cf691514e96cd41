// Print styles: which face, and for colour output which colour, each
// semantic style of a language definition prints in. The choice is ours,
// by meaning, and never a theme's colours: listings print on black and
// white lasers.

#include "highlight/highlight.h"

namespace {

// Comments, and what a definition marks inside them: documentation tags
// (@param), the names they mention, notes and region markers.
bool isCommentStyle(SyntaxStyle style) {
  switch (style) {
    case SyntaxStyle::Comment:
    case SyntaxStyle::Documentation:
    case SyntaxStyle::Annotation:
    case SyntaxStyle::CommentVar:
    case SyntaxStyle::RegionMarker:
    case SyntaxStyle::Information:
    case SyntaxStyle::Warning:
      return true;
    default:
      return false;
  }
}

}  // namespace

uint8_t faceOf(SyntaxStyle style) {
  if (isCommentStyle(style)) return kStyleItalic;
  switch (style) {
    case SyntaxStyle::Keyword:
    case SyntaxStyle::ControlFlow:
    case SyntaxStyle::Preprocessor:
    case SyntaxStyle::Import:
    case SyntaxStyle::DataType:
      return kStyleBold;
    case SyntaxStyle::Alert:  // TODO, FIXME, XXX
      return kStyleBoldItalic;
    default:
      return kStylePlain;
  }
}

uint8_t colourOf(SyntaxStyle style) {
  if (isCommentStyle(style)) return 4;
  switch (style) {
    case SyntaxStyle::Keyword:
    case SyntaxStyle::ControlFlow:
    case SyntaxStyle::Import:
      return 1;
    case SyntaxStyle::DataType:
      return 2;
    case SyntaxStyle::Preprocessor:
      return 3;
    case SyntaxStyle::Char:
    case SyntaxStyle::SpecialChar:
    case SyntaxStyle::String:
    case SyntaxStyle::VerbatimString:
    case SyntaxStyle::SpecialString:
      return 5;
    case SyntaxStyle::DecVal:
    case SyntaxStyle::BaseN:
    case SyntaxStyle::Float:
    case SyntaxStyle::Constant:
      return 6;
    case SyntaxStyle::Alert:
    case SyntaxStyle::Error:
      return 7;
    default:
      return 0;
  }
}

uint32_t highlightColourRgb(uint8_t colourClass) {
  // Each has a luminance of at most about a third of white's, so that a
  // grey printer renders it as a dark grey, never a faint one.
  static const uint32_t kColours[8] = {
      0x000000,  // black
      0x1F3F9F,  // keywords: dark blue
      0x006060,  // types: dark teal
      0x7A1F7A,  // preprocessor: dark magenta
      0x2F6F2F,  // comments: dark green
      0x9A2A1A,  // strings: dark red
      0x8A4A00,  // numbers and constants: dark brown
      0xB00020,  // alerts and errors: crimson
  };
  return colourClass < 8 ? kColours[colourClass] : 0;
}

void printStyleTable(bool colour, uint8_t table[kSyntaxStyleCount]) {
  for (int i = 0; i < kSyntaxStyleCount; ++i) {
    const SyntaxStyle style = static_cast<SyntaxStyle>(i);
    table[i] =
        static_cast<uint8_t>(faceOf(style) | (colour ? colourOf(style) << kStyleColourShift : 0));
  }
}
