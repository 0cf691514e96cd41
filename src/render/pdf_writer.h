// The PDF writer's parts, shared between its topic files and its tests
// only (other folders include render/render.h): where the bytes go, how
// streams are compressed, and the page content a page's drawing calls make.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/render.h"

// Where the PDF's bytes go, in order.
class PdfOutput {
 public:
  virtual ~PdfOutput() = default;
  // False when the bytes cannot be written.
  virtual bool write(const char* bytes, size_t count) = 0;
  // Flushes and, when the output owns its file, closes it. False when
  // the last bytes cannot be written.
  virtual bool close() = 0;
};

// A stdio stream; closed at the end when `owned`, flushed otherwise.
std::unique_ptr<PdfOutput> pdfOutputOnFile(FILE* file, bool owned);

// Compresses `data` for a stream with /FlateDecode into `*packed`. False
// (and nothing usable in `*packed`) when it cannot.
using PdfCompressor = bool (*)(const std::string& data, std::string* packed);
bool deflateForPdf(const std::string& data, std::string* packed);

// The objects a document writes while its pages come, in order: streams
// compressed by worker threads while the pages after them are drawn, and
// handed back in the order they were queued, so the file is the same
// whatever the threads do. Memory holds a few pages' streams at most.
class PdfStreamQueue {
 public:
  struct Object {
    int number = 0;
    std::string dictionary;  // entries of a stream (not /Length, /Filter)
    std::string data;        // the stream's bytes
    std::string packed;      // compressed
    bool ok = true;          // compressed without failure
  };

  // `workers` threads (none: each object is compressed when it is queued).
  PdfStreamQueue(PdfCompressor compress, int workers);
  ~PdfStreamQueue();
  PdfStreamQueue(const PdfStreamQueue&) = delete;
  PdfStreamQueue& operator=(const PdfStreamQueue&) = delete;

  void push(Object object);
  // True when the writer should wait for the oldest object before it
  // queues more (memory stays bounded).
  bool full() const;
  // The oldest object once it is compressed (waiting for it when `wait`);
  // false when none is queued, or when it is not compressed yet and
  // `wait` is false.
  bool pop(Object* object, bool wait);
  // Ends the workers once they have compressed what is queued; objects
  // queued after that are compressed when they are queued.
  void stop();

 private:
  struct Entry {
    Object object;
    bool started = false;
    bool done = false;
  };
  static void* work(void* queue);

  PdfCompressor compress_;
  int threads_ = 0;
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

// Worker threads for a document's streams on this machine: two, or none
// on a single core.
int pdfCompressionThreads();

// A PDF document written to `output` as the pages come (see makePdfSink).
// `name` is the output's name in error texts. `threads` compress streams
// (pdfCompressionThreads()); the bytes written do not depend on them.
std::unique_ptr<PageSink> makePdfWriter(std::unique_ptr<PdfOutput> output, const std::string& name,
                                        const PdfDocumentInfo& info,
                                        PdfCompressor compress = deflateForPdf, int threads = 0);

// The text string of a document information entry: printable ASCII as a
// literal string (with "(", ")" and "\" escaped), anything else as UTF-16BE
// in hex with its byte order mark. `utf8` may hold malformed bytes: each
// shows as U+FFFD.
std::string pdfTextString(const std::string& utf8);

// A page's content stream. Coordinates are units from the page's top-left
// corner, as the sink gets them; the content is in PDF points from the
// bottom-left. Text is shown in strings of one-byte codes: runs of lines in
// one text object, the first placed by the text matrix, each next one
// relative to the one before (to a hundred-thousandth of a point, so that
// the positions do not drift), and a line one leading below the last by
// the next-line operator alone.
class PdfContent {
 public:
  // Starts an empty page `height` units high.
  void begin(double height);
  // A filled rectangle: `ink` 1 black, 0 white, in between a grey laid
  // over what is there (multiply).
  void rectangle(double x, double y, double width, double height, double ink);
  // Starts a string at (x, y) in font resource "/F<face>s<slot>" with
  // `font`'s height; `scale` is the width of the glyphs' em in units (the
  // stretch that makes each glyph fill its cell).
  void startString(double x, double y, int face, int slot, const FontSpec& font, double scale);
  // Adds one code to the string started last.
  void addCode(unsigned char code) { content_.push_back(static_cast<char>(code)); }
  // The whole content; the page is closed.
  const std::string& finish();

 private:
  void endString();
  void endText();

  std::string content_;
  double height_ = 0;
  bool inString_ = false;
  bool inText_ = false;
  // The fill colour set in the content (0xRRGGBB; kFillNotText after a
  // white or grey rectangle): text sets its own colour when it differs.
  static constexpr uint32_t kFillNotText = 0xFFFFFFFF;
  uint32_t fill_ = 0;
  int face_ = -1, slot_ = -1;
  bool matrixSet_ = false;         // in this text object
  int64_t a_ = 0, d_ = 0;          // the text matrix's scale, thousandths of a point
  int64_t lineX_ = 0, lineY_ = 0;  // the current line's start, 1/100000 point
  int64_t leading_ = 0;            // the text state's leading, 1/100000 point
  bool nextLine_ = false;          // the string is shown on the next line (')
};

// The fonts --------------------------------------------------------------------

// One variant of Nimbus Mono PS as the PDF embeds it (an OpenType file found
// by name through fontconfig, read with FreeType).
struct PdfFont;

// Variant 0 regular, 1 bold, 2 italic, 3 bold italic; looked up once. Null
// with the reason in `*error` when fontconfig has no such font file.
PdfFont* openPdfFont(int variant, std::string* error);
// The glyph number of `character` (0 when the font lacks it).
uint16_t pdfFontGlyph(PdfFont* font, char32_t character);
// The advance of every glyph, per 1000 em.
int pdfFontAdvance(const PdfFont* font);

// A font cut down to the glyphs a document shows.
struct PdfFontProgram {
  std::string bytes;             // the font file
  bool cff = true;               // OpenType with CFF outlines; else TrueType
  std::string name;              // the PostScript name behind a subset tag
  std::vector<uint16_t> glyphs;  // the new number of each glyph asked for
};

// Cuts `font` down to `glyphs` (glyph 0 is always kept). False with the
// reason in `*error` when the font cannot be read or cut.
bool pdfFontSubset(const PdfFont* font, const std::vector<uint16_t>& glyphs,
                   PdfFontProgram* program, std::string* error);
// The FontDescriptor dictionary of `font` named `name`, its font file
// being object `fileObject`.
std::string pdfFontDescriptor(const PdfFont* font, const std::string& name, int fileObject);

// The glyphs a document shows -----------------------------------------------------

// Where the font objects go: a table of numbered objects.
class PdfObjectWriter {
 public:
  virtual ~PdfObjectWriter() = default;
  // A new object number.
  virtual int reserveObject() = 0;
  // Object `number`: a dictionary or another object that is not a stream.
  virtual void object(int number, const std::string& text) = 0;
  // A new stream object with `dictionary`'s entries, compressed; returns
  // its number.
  virtual int stream(const std::string& data, const std::string& dictionary) = 0;
  // The document cannot be finished.
  virtual void fail(const std::string& reason) = 0;
};

// The faces a document draws with and the codes its strings show them by.
// Each face is a font file embedded once, whichever variants draw with it
// (a missing variant draws with the regular face). Glyphs are shown by
// one-byte codes: a face has slots of up to 252 codes (never a byte a PDF
// string would need escaped), each slot a font of its own in the PDF,
// mapped to the glyphs by a CMap and to the characters by a ToUnicode map.
class PdfGlyphs {
 public:
  // The face that draws `variant` (0 regular, 1 bold, 2 italic, 3 bold
  // italic); -1 when there is no font at all.
  int faceOf(int variant);
  // The slot and code (slot << 8 | code) that show `character` in `face`.
  int32_t codeOf(int face, char32_t character) {
    if (character < 0x10000) {
      const int32_t* block = faces_[static_cast<size_t>(face)].codes[character >> 8].get();
      if (block != nullptr && block[character & 0xFF] >= 0) return block[character & 0xFF];
    }
    return newCode(face, character);
  }
  // The advance of every glyph of `face`, per 1000 em.
  int advance(int face) const;
  // Writes each face's font, cut down to the glyphs shown, and its slots'
  // fonts; returns their resource entries (" /F0s0 12 0 R ...").
  std::string write(PdfObjectWriter* out);

 private:
  struct Slot {
    std::vector<uint16_t> glyphs;      // by code
    std::vector<char32_t> characters;  // by code; 0 for a code not used
  };
  struct Face {
    PdfFont* font = nullptr;
    std::vector<Slot> slots;
    // The codes of characters below 0x10000, in blocks of 256 made when a
    // character of the block comes; -1 none yet.
    std::unique_ptr<int32_t[]> codes[256];
  };
  // codeOf for a character not coded yet.
  int32_t newCode(int face, char32_t character);
  void writeFace(size_t index, PdfObjectWriter* out, std::string* entries);

  std::vector<Face> faces_;
  int variantFaces_[4] = {-1, -1, -1, -1};
};

// Appends `value` rounded to thousandths, without trailing zeros.
void appendPdfNumber(std::string* out, double value);
