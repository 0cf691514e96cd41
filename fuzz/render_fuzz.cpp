// Fuzz target: the renderer. The input is a PCL stream; it is drawn on a
// checking page sink twice, in one piece and in pieces whose sizes the
// first byte chooses. Both must draw the same, every page must begin and
// end in turn, and everything drawn must be finite and on its page. Then
// the same stream is drawn as a PDF and as PNG pictures, in memory: the
// PDF must end in an index its startxref points at, and each picture must
// be a PNG file.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

RenderLimits fuzzLimits() {
  RenderLimits limits;
  limits.maxSides = 200;
  limits.maxReplayBytes = 4u << 20;
  limits.maxMacroBytes = 64u << 10;
  limits.maxMacroStore = 256u << 10;
  return limits;
}

// Draws the stream on `sink` in pieces of `piece` bytes; the sides drawn
// and the error, if any.
std::string drawOn(PageSink* sink, const uint8_t* data, size_t size, size_t piece) {
  PclInterpreter interpreter(sink, fuzzLimits());
  for (size_t at = 0; at < size; at += piece) {
    size_t n = std::min(piece, size - at);
    interpreter.feed(reinterpret_cast<const char*>(data + at), n);
  }
  interpreter.finish();
  return std::to_string(interpreter.sides()) + interpreter.error();
}

std::string draw(const uint8_t* data, size_t size, size_t piece) {
  CheckingSink sink;
  std::string result = drawOn(&sink, data, size, piece);
  return sink.trace + "|" + result;
}

void fail(const char* what) {
  fprintf(stderr, "render_fuzz: %s\n", what);
  abort();
}

// The PDF and PNG writers, in memory.
void drawFiles(const uint8_t* data, size_t size) {
  std::string error, pdf;
  std::unique_ptr<PageSink> writer = makePdfSinkInMemory(&pdf, {"fuzz", "FOLIAN"}, &error);
  if (writer == nullptr) fail(error.c_str());
  drawOn(writer.get(), data, size, size);
  size_t at = pdf.rfind("startxref\n");
  if (pdf.compare(0, 8, "%PDF-1.6") != 0 || at == std::string::npos ||
      pdf.compare(pdf.size() - 6, 6, "%%EOF\n") != 0) {
    fail("the PDF has no header or trailer");
  }
  size_t index = strtoull(pdf.c_str() + at + 10, nullptr, 10);
  if (index >= at || pdf.find(" 0 obj\n<</Type/XRef", index) != pdf.find(' ', index)) {
    fail("startxref does not point at the index");
  }
  std::vector<std::string> pictures;
  // A low resolution: the pictures' drawing, not their size, is under test.
  std::unique_ptr<PageSink> painter = makePngSinkInMemory(&pictures, 10, &error);
  if (painter == nullptr) fail(error.c_str());
  drawOn(painter.get(), data, size, size);
  for (const std::string& picture : pictures) {
    if (picture.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) fail("a picture is not a PNG file");
  }
}

}  // namespace

// fontconfig and cairo keep caches of their own for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libfreetype.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t piece = data[0] % 7 + 1;
  std::string whole = draw(data + 1, size - 1, size);
  std::string pieces = draw(data + 1, size - 1, piece);
  if (whole != pieces) {
    fprintf(stderr, "render_fuzz: pieces of %zu bytes draw differently\n", piece);
    abort();
  }
  drawFiles(data + 1, size - 1);
  return 0;
}
