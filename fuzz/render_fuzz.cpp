// Fuzz target: the PCL reader and interpreter of the renderer. The input is
// a PCL stream; it is drawn on a checking page sink twice, in one piece and
// in pieces whose sizes the first byte chooses. Both must draw the same,
// every page must begin and end in turn, and everything drawn must be
// finite and on its page.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/render.h"

namespace {

// Keeps a trace of what is drawn and checks it as it comes.
class CheckingSink : public PageSink {
 public:
  std::string trace;

  bool beginPage(double width, double height) override {
    check(!open_ && width > 0 && height > 0, "page begun twice or empty");
    open_ = true;
    width_ = width;
    height_ = height;
    note('B', width, height);
    return true;
  }
  void fillRect(double x, double y, double width, double height, double ink) override {
    check(open_, "rectangle outside a page");
    check(std::isfinite(x + y + width + height) && width > 0 && height > 0, "bad rectangle");
    check(x >= 0 && y >= 0 && x + width <= width_ + 1e-6 && y + height <= height_ + 1e-6,
          "rectangle off the page");
    check(ink >= 0 && ink <= 1, "bad ink");
    note('R', x, y);
  }
  void drawText(double x, double y, const char32_t* characters, size_t count,
                const FontSpec& font) override {
    check(open_ && count > 0, "text outside a page, or none");
    double end = x + static_cast<double>(count) * font.cell;
    check(std::isfinite(x) && std::isfinite(y) && x >= 0 && end <= width_ + 1 && y >= 0 &&
              y <= height_,
          "text off the page");
    check(font.pitch > 0 && font.height > 0 && font.cell >= 0, "bad font");
    // Pieces of the input may split a run of text: the trace keeps glyphs.
    for (size_t i = 0; i < count; ++i) {
      check(characters[i] != 0, "no character");
      note('G', x + static_cast<double>(i) * font.cell, y);
    }
  }
  bool endPage() override {
    check(open_, "page ended twice");
    open_ = false;
    trace += 'E';
    return true;
  }
  bool finish() override {
    check(!open_, "finished inside a page");
    return true;
  }
  const std::string& error() const override { return error_; }

 private:
  static void check(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "render_fuzz: %s\n", what);
    abort();
  }
  void note(char kind, double a, double b) {
    char text[64];
    snprintf(text, sizeof text, "%c%.3f,%.3f;", kind, a, b);
    trace += text;
  }

  bool open_ = false;
  double width_ = 0, height_ = 0;
  std::string error_;
};

std::string draw(const uint8_t* data, size_t size, size_t piece) {
  RenderLimits limits;
  limits.maxSides = 200;
  limits.maxReplayBytes = 4u << 20;
  limits.maxMacroBytes = 64u << 10;
  limits.maxMacroStore = 256u << 10;
  CheckingSink sink;
  PclInterpreter interpreter(&sink, limits);
  for (size_t at = 0; at < size; at += piece) {
    size_t n = std::min(piece, size - at);
    interpreter.feed(reinterpret_cast<const char*>(data + at), n);
  }
  interpreter.finish();
  return sink.trace + "|" + std::to_string(interpreter.sides()) + interpreter.error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t piece = data[0] % 7 + 1;
  std::string whole = draw(data + 1, size - 1, size);
  std::string pieces = draw(data + 1, size - 1, piece);
  if (whole != pieces) {
    fprintf(stderr, "render_fuzz: pieces of %zu bytes draw differently\n", piece);
    abort();
  }
  return 0;
}
